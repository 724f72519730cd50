// The sign-in road end to end: the application in this process against the test platform,
// driven through its screens as a person would.
#include <gtest/gtest.h>

#include "AppHarness.h"
#include "Platform/LumivalePlatform.h"
#include "Screens/LumivaleModelListScreen.h"
#include "Screens/LumivaleSignInScreen.h"
#include "Shell/LumivaleGameInstance.h"
#include "Shell/LumivaleGameMode.h"
#include "Shell/LumivaleStrings.h"
#include "Slate/Widgets/EditableTextBox.h"
#include "Toolkit/LumivaleLayers.h"

namespace {
bool OnSignIn(FAppHarness& App) { return App.Mode().GetSignInScreen() && App.Mode().GetLayers()->IsBase(App.Mode().GetSignInScreen()); }
bool OnModels(FAppHarness& App) { return App.Mode().GetModelsScreen() && App.Mode().GetLayers()->IsBase(App.Mode().GetModelsScreen()); }
bool FormReady(FAppHarness& App) { return OnSignIn(App) && !App.Mode().IsSignInBusy(); }

void SignInWithPassword(FAppHarness& App, const std::string& Email, const std::string& Password) {
  ASSERT_TRUE(App.Until([&] { return FormReady(App); }));
  const auto Screen = App.Mode().GetSignInScreen();
  App.Type(Screen->GetUserBox(), Email);
  App.Type(Screen->GetPasswordBox(), Password);
  App.ClickText(LocalText("signIn"));
}

std::vector<std::string> VerbsAndPaths(const std::vector<FRecordedRequest>& Requests) {
  std::vector<std::string> Out;
  for (const auto& R : Requests) Out.push_back(R.Method + " " + R.Path);
  return Out;
}
}  // namespace

TEST(SignInJourney, PasswordSignInShowsTheOrganisationsModels) {
  FAppHarness App;
  App.Start();
  SignInWithPassword(App, "  sample@lumivale.test ", "sample-password");
  ASSERT_TRUE(App.Until([&] { return OnModels(App) && App.IsShown("Garden chair"); })) << App.ShownTexts();
  EXPECT_TRUE(App.IsShown("Reading lamp"));
  EXPECT_TRUE(App.IsShown(LocalText("demoPavilion")));

  // What the platform heard: the token by password with the trimmed name, then the profile, the
  // organisation and the listing, each with the token and the organisation.
  const auto Token = App.Platform().RequestsTo("POST", "/api/auth/token");
  ASSERT_EQ(Token.size(), 1u);
  EXPECT_NE(Token[0].Body.find("\"grant_type\": \"password\""), std::string::npos) << Token[0].Body;
  EXPECT_NE(Token[0].Body.find("\"username\": \"sample@lumivale.test\""), std::string::npos) << Token[0].Body;
  const auto Listing = App.Platform().RequestsTo("GET", "/api/drive");
  ASSERT_FALSE(Listing.empty()) << ::testing::PrintToString(VerbsAndPaths(App.Platform().GetRequests()));
  EXPECT_EQ(Listing[0].Header("authorization").rfind("Bearer ", 0), 0u);

  // The e-mail is remembered as typed (trimmed); the password is written nowhere.
  EXPECT_EQ(ULumivaleGameInstance::LoadLastEmail(), "sample@lumivale.test");
  EXPECT_EQ(App.Journal().find("sample-password"), std::string::npos);
  EXPECT_TRUE(App.Mode().bSignedIn);
}
