#include <gtest/gtest.h>

#include "../Support/TestHome.h"
#include "Config/Config.h"
#include "Shell/LumivaleGameInstance.h"

namespace {

class ServersTest : public ::testing::Test {
 protected:
  void Configure(const std::string& GameIni, const std::string& UserIni = "") {
    Home.Write("data/lumivale/Config/Game.ini", GameIni);
    Home.Write("data/lumivale/Config/GameUserSettings.ini", UserIni);
    FConfigCache::Get().Reload();
  }
  FTestHome Home;
};

TEST_F(ServersTest, ListKeepsOrderNormalisesAndLeavesOutEmptyAddresses) {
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
    Configure(Case.Game, Case.Chosen.empty() ? "" : "[Lumivale]\nServer=" + Case.Chosen + "\n");
    EXPECT_EQ(ULumivaleGameInstance::CurrentServer(), Case.Current) << Case.Chosen;
  }
  Configure("");
  EXPECT_EQ(ULumivaleGameInstance::ServerOrDefault("x"), (FServerEntry{"production", ""}));
  Configure(Both);
  EXPECT_FALSE(ULumivaleGameInstance::IsKnownServer(""));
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
  ULumivaleGameInstance::SaveServerChoice("test");
  FConfigCache::Get().Reload();
  EXPECT_EQ(FConfigCache::Get().GetString(EConfigFile::GameUserSettings, "Lumivale", "Server"), "test");
  EXPECT_EQ(ULumivaleGameInstance::GetVersion(), "3.4.5");
  EXPECT_EQ(ULumivaleGameInstance::GetWebsite(), "https://maker.example");
}

}  // namespace
