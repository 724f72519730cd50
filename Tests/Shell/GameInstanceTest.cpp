/*
 * Tests the server list, the saved sign-in and the picture cache of the game instance. The server
 * tests write ini files into a temporary home, reload the shared config cache and then ask the
 * static functions, so each answer comes from what is on disk. The picture test works on an
 * instance and points the content folder into its own home, where a file can first be missing and
 * then appear.
 */
#include <gtest/gtest.h>

#include "../Support/TestHome.h"
#include "Config/Config.h"
#include "Scene/Texture2D.h"
#include "Shell/LumivaleGameInstance.h"
#include "Slate/SlateBrush.h"

namespace {

class ServersTest : public ::testing::Test {
 protected:
  // Both files are written each time, so a choice from an earlier case cannot leak into the next.
  // Without the reload the cache would keep the old values.
  void Configure(const std::string& GameIni, const std::string& UserIni = "") {
    Home.Write("data/lumivale/Config/Game.ini", GameIni);
    Home.Write("data/lumivale/Config/GameUserSettings.ini", UserIni);
    FConfigCache::Get().Reload();
  }
  FTestHome Home;
};

TEST_F(ServersTest, ListKeepsOrderNormalisesAndLeavesOutEmptyAddresses) {
  // The test server comes first in the file, yet production is expected first: the order is fixed
  // by kind. Blanks and trailing slashes go, which turns " // " into nothing and drops that entry.
  Configure("[Lumivale]\nTestServer=https://test.example/\nServer=  https://prod.example// \nDevelopmentServer= // \n");
  EXPECT_EQ(ULumivaleGameInstance::ListServers(),
            (std::vector<FServerEntry>{{"production", "https://prod.example"}, {"test", "https://test.example"}}));
}

TEST_F(ServersTest, ChosenServerResolvesByNameOrAddressElseTheFirstListed) {
  const std::string Both = "[Lumivale]\nServer=https://prod.example\nDevelopmentServer=https://dev.example\n";
  const std::string ProductionOnly = "[Lumivale]\nServer=https://prod.example\n";
  struct FCase { std::string Game; std::string Chosen; std::string Current; };
  const FCase Cases[] = {
      {Both, "HTTPS://PROD.EXAMPLE/", "https://prod.example"},  // case and trailing "/"
      {Both, "development", "https://dev.example"},
      {ProductionOnly, "development", "https://prod.example"},  // not configured: the first listed
      {Both, "https://elsewhere.example", "https://prod.example"},
      {Both, "", "https://prod.example"},
      {"", "development", ""},                                    // nothing configured
  };
  for (const auto& Case : Cases) {
    // An empty choice writes an empty settings file, so that case covers a missing key, not a key
    // without a value.
    Configure(Case.Game, Case.Chosen.empty() ? "" : "[Lumivale]\nServer=" + Case.Chosen + "\n");
    EXPECT_EQ(ULumivaleGameInstance::CurrentServer(), Case.Current) << Case.Chosen;
  }
  Configure("");
  // With nothing configured the fallback is still an entry, named production with an empty
  // address.
  EXPECT_EQ(ULumivaleGameInstance::ServerOrDefault("x"), (FServerEntry{"production", ""}));
  Configure(Both);
  EXPECT_FALSE(ULumivaleGameInstance::IsKnownServer(""));
  // Trimmed of blanks and slashes this is empty, and an empty name is not known even though the
  // list has servers.
  EXPECT_FALSE(ULumivaleGameInstance::IsKnownServer(" / "));
  EXPECT_TRUE(ULumivaleGameInstance::IsKnownServer(" Development "));
}

TEST_F(ServersTest, SignInIsSavedToDiskAtOnce) {
  Configure("[Lumivale]\nServer=https://prod.example\nWebsite=https://maker.example\n"
            "[/Script/EngineSettings.GeneralProjectSettings]\nProjectVersion=3.4.5\n");
  ULumivaleGameInstance::SaveSignIn("https://prod.example", "ada@example.org");
  FConfigCache::Get().Reload();  // what a new run reads
  EXPECT_EQ(ULumivaleGameInstance::LoadLastEmail(), "ada@example.org");
  EXPECT_EQ(ULumivaleGameInstance::CurrentServer(), "https://prod.example");
  // The choice is stored as the text given, here a name that the configured list does not contain.
  ULumivaleGameInstance::SaveServerChoice("test");
  FConfigCache::Get().Reload();
  EXPECT_EQ(FConfigCache::Get().GetString(EConfigFile::GameUserSettings, "Lumivale", "Server"), "test");
  EXPECT_EQ(ULumivaleGameInstance::GetVersion(), "3.4.5");
  EXPECT_EQ(ULumivaleGameInstance::GetWebsite(), "https://maker.example");
}

TEST(GameInstancePicturesTest, CachedPictureIsARoundedPremultipliedBrushAndTheMarkIsRetried) {
  FTestHome Home;
  setenv("LUMIVALE_CONTENT_DIR", (Home.Path() + "/content").c_str(), 1);
  auto Instance = NewObject<ULumivaleGameInstance>(nullptr);
  // Without a texture there is no brush.
  EXPECT_EQ(Instance->CachePicture("a", nullptr), nullptr);
  // One half-transparent white pixel, BGRA.
  auto Texture = UTexture2D::CreateTransient(1, 1, {255, 255, 255, 128});
  ASSERT_TRUE(Texture);
  const auto Brush = Instance->CachePicture("Key", Texture);
  ASSERT_TRUE(Brush && Brush->Texture);
  EXPECT_EQ(Brush->DrawAs, ESlateBrushDrawType::RoundedBox);
  EXPECT_EQ(Brush->OutlineSettings.CornerRadii, FVector4(6, 6, 6, 6));
  EXPECT_EQ(Brush->ImageSize, FVector2D(1, 1));
  // Each colour is multiplied by alpha: 255 * 128 / 255 = 128. Alpha itself stays 128, so all four
  // bytes are equal.
  EXPECT_EQ(Brush->Texture->Pixels, (std::vector<uint8_t>{128, 128, 128, 128}));

  // The failed read must not be remembered, or the file written below would not be found.
  EXPECT_EQ(Instance->LoadBrandMark(), nullptr);  // no file yet
  // A 1 x 1 PNG appears: the next call reads it.
  const unsigned char Png[] = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44,
                               0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1f,
                               0x15, 0xc4, 0x89, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8,
                               0xcf, 0xc0, 0xf0, 0x1f, 0x00, 0x05, 0x00, 0x01, 0xff, 0x89, 0x99, 0x3d, 0x1d, 0x00, 0x00,
                               0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
  Home.Write("content/Platform/Brand/mark.png", std::string(reinterpret_cast<const char*>(Png), sizeof Png));
  const auto Mark = Instance->LoadBrandMark();
  ASSERT_NE(Mark, nullptr);
  EXPECT_EQ(Mark->ImageSize, FVector2D(1, 1));
  // The same pointer comes back: once loaded, the mark is kept and not built again.
  EXPECT_EQ(Instance->LoadBrandMark(), Mark);
  // The variable belongs to the whole process and would point later tests at this test's folder.
  unsetenv("LUMIVALE_CONTENT_DIR");
}

}  // namespace
