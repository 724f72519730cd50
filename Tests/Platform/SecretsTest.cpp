/*
 * Collects each credential at the moment the flow produces it, because a refresh or a new sign-in
 * replaces the tokens the client holds, and searches the journal and the captured output for the
 * whole list at the end.
 */
#include "PlatformFixture.h"
#include "Shell/LumivaleJournal.h"

namespace {

// Signs in every way the client knows, refreshes and restores, with the journal running and the
// process's output captured; none of the secrets may show up in either.
TEST_F(PlatformClientTest, NoSecretReachesTheJournalOrTheOutput) {
  JournalStart("1.2.3");
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  std::vector<std::string> Secrets = {SamplePassword};

  SignIn(true);
  Secrets.push_back(Client->AccessToken);
  Secrets.push_back(Client->RefreshToken);
  Server.ExpireAccessTokens();
  FResponseOutcome Listing;
  SendListing(Listing);
  ASSERT_TRUE(PumpUntil([&] { return Listing.Done(); }));
  Secrets.push_back(Client->AccessToken);
  Secrets.push_back(Client->RefreshToken);

  auto NextStart = MakeClient();
  FSignInOutcome Restored;
  WaitForKeychain(5);
  NextStart->ReadStoredSession(Restored.Bind());
  ASSERT_TRUE(PumpUntil([&] { return Restored.bDone && Restored.bOk; }));
  Secrets.push_back(NextStart->AccessToken);

  FSignInOutcome Browser;
  NextStart->OpenBrowserSignIn(ELumivaleSignInVariant::Plain, Browser.Bind());
  // Copied while the sign-in is pending, before the reply uses it up.
  Secrets.push_back(NextStart->PendingSignIn.State);
  Secrets.push_back(NextStart->PendingSignIn.Verifier);
  const std::string Link = Server.ActAsBrowser(Opener->Opened.back(), SampleEmail, SamplePassword);
  const std::string Code = QueryValue(Link, "code");
  Secrets.push_back(Code);
  ASSERT_TRUE(NextStart->CompleteBrowserSignIn({Code, QueryValue(Link, "state"), "", ""}));
  ASSERT_TRUE(PumpUntil([&] { return Browser.bDone; }));
  Secrets.push_back(NextStart->AccessToken);

  const std::string Output = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
  // Finding this marker shows that the journal was written and read back; an empty journal would
  // pass the search for secrets without proving anything.
  JournalWrite("end of the secrets check");
  const std::string Journal = ReadJournal();
  ASSERT_NE(Journal.find("end of the secrets check"), std::string::npos);
  for (const std::string& Secret : Secrets) {
    // An empty secret would be found in any text, and a very short one could match by chance, so
    // the length is checked first.
    ASSERT_GE(Secret.size(), 8u);
    EXPECT_EQ(Journal.find(Secret), std::string::npos);
    EXPECT_EQ(Output.find(Secret), std::string::npos);
  }
  JournalEnd();
}

}  // namespace
