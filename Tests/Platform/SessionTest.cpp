/*
 * Follows a session through its life: password or browser sign-in, storing, silent restore, change
 * of server and sign-out. A sign-in needs a token, a profile and an organisation, and if one of
 * them fails no token is left behind. The browser path goes from OpenBrowserSignIn through the
 * recorded address and ActAsBrowser to CompleteBrowserSignIn, tied together by the state in
 * PendingSignIn. Work on the credential store finishes later than the call that asks for it, so
 * WaitForKeychain comes before a check of what is stored.
 */
#include "PlatformFixture.h"
#include "Platform/LumivalePkce.h"
#include "Security/SecureRandom.h"

namespace {

TEST_F(PlatformClientTest, PasswordSignInLoadsTheProfileAndTheOrganisation) {
  SignIn();
  EXPECT_EQ(Client->User.Id, 7);
  EXPECT_EQ(Client->User.Email, SampleEmail);
  EXPECT_EQ(Client->User.DisplayName(), "Sam Sample");
  EXPECT_EQ(Client->User.Language, "en");
  EXPECT_EQ(Client->OrganizationId, "42");
  EXPECT_EQ(Client->OrganizationName, "Sample Studio");
  EXPECT_GT(Client->DeviceId, 0);
  // The body lists its fields in order.
  const std::string Body = Server.RequestsTo("POST", "/api/auth/token").front().Body;
  // Each search starts where the last field was found, so a field out of order is missed. Starting
  // from "username" also passes over the word "password" that is the value of grant_type.
  size_t At = 0;
  for (const char* Field : {"\"grant_type\": \"password\"", "\"username\"", "\"password\"", "\"device_name\"",
                            "\"platform\": \"lumivale\""}) {
    const size_t Found = Body.find(Field, At);
    ASSERT_NE(Found, std::string::npos) << Field;
    At = Found;
  }
}

TEST_F(PlatformClientTest, SignInFailuresEndWithTheirReasonAndNoSession) {
  struct FCase {
    const char* Name;
    std::string Email;
    std::optional<FTestFault> Fault;
    std::string Reason;
  };
  // The status of a failed profile request decides the reason: 503 counts as unreachable and 403
  // as refused, while 404 gives the message of the answer, or "HTTP 404" if there is none. An
  // organisation list that is empty, or whose entry has no id, ends like an account without a
  // company.
  const std::vector<FCase> Cases = {
      {"wrong password", "wrong", std::nullopt, "The e-mail address or the password is not right."},
      {"no organisation", NoCompanyEmail, std::nullopt, "no company"},
      {"token answer without user",
       SampleEmail,
       StatusFault("POST", "/api/auth/token", 200, R"({"access_token":"a","refresh_token":"r"})"),
       "malformed token answer"},
      {"profile 503", SampleEmail, StatusFault("GET", "/api/users/me", 503), "unreachable"},
      {"profile 404 with a message", SampleEmail,
       StatusFault("GET", "/api/users/me", 404, R"({"message":"Gone"})"), "Gone"},
      {"profile 404 without a body", SampleEmail, StatusFault("GET", "/api/users/me", 404),
       "HTTP 404"},
      {"profile 403", SampleEmail, StatusFault("GET", "/api/users/me", 403), "refused"},
      {"empty organisation list", SampleEmail,
       StatusFault("GET", "/api/users/me/organizations", 200, R"({"data": []})"), "no company"},
      {"organisation without id", SampleEmail,
       StatusFault("GET", "/api/users/me/organizations", 200, R"([{"name": "x"}])"),
       "no company"},
  };
  for (const FCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    if (C.Fault) Server.AddFault(*C.Fault);
    FSignInOutcome Outcome;
    // "wrong" in the e-mail column is only a marker: the sample address is sent with a password
    // that does not fit.
    Client->SignInWithPassword(C.Email == "wrong" ? SampleEmail : C.Email, C.Email == "wrong" ? "nope" : SamplePassword,
                               Outcome.Bind());
    ASSERT_TRUE(PumpUntil([&] { return Outcome.bDone; }));
    EXPECT_FALSE(Outcome.bOk);
    EXPECT_EQ(Outcome.Reason, C.Reason);
    // In the profile and organisation cases a token had already been given out, so this shows that
    // a sign-in that fails halfway gives it up again.
    EXPECT_TRUE(Client->AccessToken.empty());
    EXPECT_TRUE(Client->OrganizationId.empty());
    Server.ClearFaults();
  }
}

TEST_F(PlatformClientTest, ABareOrganisationArrayGivesItsFirstIdAsText) {
  // Here the list has no "data" object around it and the ids are numbers. The first entry is
  // taken, and its id is kept as text, the form in which it goes into the x-org-id header.
  Server.AddFault(StatusFault("GET", "/api/users/me/organizations", 200, R"([{"id": 42, "name": "Bare"}, {"id": 43}])"));
  SignIn();
  EXPECT_EQ(Client->OrganizationId, "42");
  EXPECT_EQ(Client->OrganizationName, "Bare");
}

TEST_F(PlatformClientTest, SignInWithThePlatformDownIsUnreachable) {
  // With nothing listening there is no HTTP status to judge by, and the sign-in still has to end
  // with a reason.
  Server.Stop();
  FSignInOutcome Outcome;
  Client->SignInWithPassword(SampleEmail, SamplePassword, Outcome.Bind());
  ASSERT_TRUE(PumpUntil([&] { return Outcome.bDone; }));
  EXPECT_EQ(Outcome.Reason, "unreachable");
}

// Adds the browser's part to the client fixture. The recording opener keeps the address the client
// wanted opened, ActAsBrowser answers that page and gives back the link it leads to, and ReplyOf
// turns the link's query into the reply the client expects.
class BrowserSignInTest : public PlatformClientTest {
 protected:
  // Opens a browser sign-in and plays the browser on the page the client opened.
  std::string OpenAndApprove(FSignInOutcome& Outcome, ELumivaleSignInVariant Variant = ELumivaleSignInVariant::Plain) {
    // The completion writes into Outcome through a pointer, so Outcome has to live until the
    // sign-in has ended.
    Client->OpenBrowserSignIn(Variant, Outcome.Bind());
    EXPECT_FALSE(Opener->Opened.empty());
    return Opener->Opened.empty() ? std::string() : Server.ActAsBrowser(Opener->Opened.back(), SampleEmail, SamplePassword);
  }
  static FLumivaleSignInReply ReplyOf(const std::string& Link) {
    // A name the link lacks gives empty text, so the reply to an approved page carries no error.
    return {QueryValue(Link, "code"), QueryValue(Link, "state"), QueryValue(Link, "iss"), QueryValue(Link, "error")};
  }
};

TEST_F(BrowserSignInTest, TheBrowserPageIsAskedWithPkceAndTheReplySignsIn) {
  FSignInOutcome Outcome;
  const std::string Link = OpenAndApprove(Outcome, ELumivaleSignInVariant::Google);
  const std::string Opened = Opener->Opened.back();
  // rfind with position 0 looks only at the start, so this asks whether the address begins with
  // the server's connect page.
  ASSERT_EQ(Opened.rfind(Server.GetBaseUrl() + "/connect?", 0), 0u) << Opened;
  std::vector<std::string> Keys;
  for (const auto& [Key, Value] : QueryOf(Opened)) Keys.push_back(Key);
  EXPECT_EQ(Keys, (std::vector<std::string>{"response_type", "client_id", "redirect_uri", "code_challenge",
                                            "code_challenge_method", "state", "device_name", "via"}));
  EXPECT_NE(Opened.find("&redirect_uri=korvix-lumivale%3A%2F%2Fsigned-in&"), std::string::npos);
  // The challenge is a 32-byte digest in URL-safe base64 without padding: 256 bits in groups of
  // six make 43 characters. The state has the same length.
  EXPECT_EQ(QueryValue(Opened, "code_challenge").size(), 43u);
  EXPECT_EQ(QueryValue(Opened, "state").size(), 43u);
  EXPECT_EQ(QueryValue(Opened, "via"), "google");
  ASSERT_EQ(Link.rfind("korvix-lumivale://signed-in?", 0), 0u) << Link;

  FLumivaleSignInReply Reply = ReplyOf(Link);
  FLumivaleSignInReply Stranger = Reply;
  Stranger.State = "another state";
  // A reply with a foreign state is turned down and leaves the pending sign-in as it was, so a
  // stray link cannot end it.
  EXPECT_FALSE(Client->CompleteBrowserSignIn(Stranger));
  EXPECT_TRUE(Client->IsSignInPending());
  // Letter case of the state does not matter; the state works once.
  for (char& C : Reply.State) C = static_cast<char>(std::islower(static_cast<unsigned char>(C)) ? std::toupper(C) : std::tolower(C));
  EXPECT_TRUE(Client->CompleteBrowserSignIn(Reply));
  EXPECT_FALSE(Client->CompleteBrowserSignIn(Reply));
  ASSERT_TRUE(PumpUntil([&] { return Outcome.bDone; }));
  EXPECT_TRUE(Outcome.bOk) << Outcome.Reason;
  EXPECT_EQ(Client->OrganizationId, "42");
  const std::string Exchange = Server.RequestsTo("POST", "/api/auth/token").back().Body;
  EXPECT_NE(Exchange.find("\"grant_type\": \"authorization_code\""), std::string::npos);
  EXPECT_NE(Exchange.find("\"client_id\": \"lumivale\""), std::string::npos);
}

TEST_F(BrowserSignInTest, AWrongVerifierIsRefusedByThePlatform) {
  FSignInOutcome Outcome;
  const std::string Link = OpenAndApprove(Outcome);
  // Replaced after the page was opened, so the platform holds the challenge of the old verifier.
  // The state still fits and the client takes the reply; the refusal comes only when the code is
  // exchanged.
  Client->PendingSignIn.Verifier = MakeRandomToken(32);
  ASSERT_TRUE(Client->CompleteBrowserSignIn(ReplyOf(Link)));
  ASSERT_TRUE(PumpUntil([&] { return Outcome.bDone; }));
  EXPECT_FALSE(Outcome.bOk);
  EXPECT_EQ(Outcome.Reason, "The code verifier does not match.");
  EXPECT_TRUE(Client->AccessToken.empty());
}

TEST_F(BrowserSignInTest, ErrorsReplacementCancelAndServerChangeEndThePendingSignIn) {
  // A declined page answers with an error beside the state: the sign-in ends "cancelled".
  FSignInOutcome Declined;
  Client->OpenBrowserSignIn(ELumivaleSignInVariant::Plain, Declined.Bind());
  const std::string Link = Server.ActAsBrowser(Opener->Opened.back(), SampleEmail, SamplePassword, false);
  FLumivaleSignInReply Reply = ReplyOf(Link);
  // An error outweighs a code in the same reply.
  Reply.Code = "a code as well";
  EXPECT_TRUE(Client->CompleteBrowserSignIn(Reply));
  // Checked without pumping: the completion has already run inside CompleteBrowserSignIn.
  EXPECT_EQ(Declined.Reason, "cancelled");
  EXPECT_FALSE(Client->CompleteBrowserSignIn(Reply));

  // A second sign-in replaces the first, also when it then fails for want of randomness.
  FSignInOutcome First, Second;
  Client->OpenBrowserSignIn(ELumivaleSignInVariant::Plain, First.Bind());
  // Turned on only once the first sign-in has its random values. The second call still cancels the
  // first before it fails itself, and nothing is left pending.
  FSecureRandom::SetFailForTesting(true);
  Client->OpenBrowserSignIn(ELumivaleSignInVariant::Plain, Second.Bind());
  FSecureRandom::SetFailForTesting(false);
  EXPECT_EQ(First.Reason, "cancelled");
  EXPECT_EQ(Second.Reason, "no randomness");
  EXPECT_FALSE(Client->IsSignInPending());

  FSignInOutcome Cancelled;
  Client->OpenBrowserSignIn(ELumivaleSignInVariant::CreateAccount, Cancelled.Bind());
  EXPECT_EQ(QueryValue(Opener->Opened.back(), "via"), "signup");
  Client->CancelBrowserSignIn();
  EXPECT_EQ(Cancelled.Reason, "cancelled");

  FSignInOutcome Moved;
  Client->OpenBrowserSignIn(ELumivaleSignInVariant::Plain, Moved.Bind());
  // Nothing has to answer at this address; that it differs from the old one is enough to cancel.
  Client->SetServer("http://127.0.0.1:1");
  EXPECT_EQ(Moved.Reason, "cancelled");
  EXPECT_EQ(Moved.Calls, 1);
}

TEST_F(PlatformClientTest, ChangingServerEndsTheSessionAndDropsLateAnswers) {
  SignIn();
  // The generation stays the same while the server does and rises when the session ends, which the
  // two SetServer calls below show in turn.
  const int32_t Generation = Client->SessionGeneration;
  Server.HoldRequests("/api/drive");
  FResponseOutcome Late;
  SendListing(Late);
  ASSERT_TRUE(PumpUntil([&] { return Server.CountHeld() == 1; }));
  Client->SetServer(Server.GetBaseUrl() + "/");  // the same server: nothing changes
  EXPECT_EQ(Client->SessionGeneration, Generation);
  Client->SetServer("http://127.0.0.1:1");
  EXPECT_GT(Client->SessionGeneration, Generation);
  EXPECT_TRUE(Client->AccessToken.empty());
  EXPECT_TRUE(Client->RefreshToken.empty());
  // Lets the held answer go after the change of server. It belongs to the ended session and must
  // not reach its caller.
  Server.StopHolding();
  PumpFor(0.2);
  EXPECT_FALSE(Late.Done());
}

TEST_F(PlatformClientTest, TheStoredSessionRestoresSilentlyOnTheNextStart) {
  SignIn(true);
  WaitForKeychain(5);
  const auto Stored = ReadStored(Client->ServerBase);
  ASSERT_TRUE(Stored);
  EXPECT_NE(Stored->find("\"refresh\": \"" + Client->RefreshToken + "\""), std::string::npos);
  EXPECT_NE(Stored->find("\"device\": " + std::to_string(Client->DeviceId)), std::string::npos);

  // Stands for the next start of the program: the same server and credential store, but no session
  // in memory.
  auto NextStart = MakeClient();
  FSignInOutcome Outcome;
  NextStart->ReadStoredSession(Outcome.Bind());
  ASSERT_TRUE(PumpUntil([&] { return Outcome.bDone; }));
  EXPECT_TRUE(Outcome.bOk) << Outcome.Reason;
  EXPECT_EQ(NextStart->OrganizationId, "42");
  // Restoring goes on with the stored device and does not make a new one.
  EXPECT_EQ(NextStart->DeviceId, Client->DeviceId);
  EXPECT_TRUE(NextStart->bKeepSignedIn);
  EXPECT_FALSE(NextStart->AccessToken.empty());
}

TEST_F(PlatformClientTest, RestoreFailuresKeepOrForgetTheStoredSession) {
  struct FCase {
    const char* Name;
    std::function<void()> Break;
    std::string Reason;
    bool bStoredAfter;
  };
  // A refusal means the stored token is of no more use, so it is forgotten. A 502 says nothing
  // about the token, which stays for a later try. Text that is not JSON is removed and ends
  // without a reason, just as if nothing had been stored.
  const std::vector<FCase> Cases = {
      {"refused refresh", [&] { Server.RevokeRefreshTokens(); }, "refused", false},
      {"no answer", [&] { Server.AddFault(StatusFault("POST", "/api/auth/token", 502)); }, "unreachable",
       true},
      {"not JSON", [&] { KeychainStore(Client->ServerBase, "not json"); }, "", false},
  };
  for (const FCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Client = MakeClient();
    SignIn(true);
    // Break comes after the sign-in, which needs the token address to work, and before the wait,
    // so that the wait covers its write to the store as well.
    C.Break();
    WaitForKeychain(5);
    auto NextStart = MakeClient();
    FSignInOutcome Outcome;
    NextStart->ReadStoredSession(Outcome.Bind());
    ASSERT_TRUE(PumpUntil([&] { return Outcome.bDone; }));
    EXPECT_FALSE(Outcome.bOk);
    EXPECT_EQ(Outcome.Reason, C.Reason);
    EXPECT_TRUE(NextStart->RefreshToken.empty());
    WaitForKeychain(5);
    EXPECT_EQ(ReadStored(Client->ServerBase).has_value(), C.bStoredAfter);
    Server.ClearFaults();
  }
  // Nothing stored: failure without a reason; a server change while reading: superseded.
  KeychainForget(Client->ServerBase);
  FSignInOutcome Nothing, Moved;
  Client->ReadStoredSession(Nothing.Bind());
  ASSERT_TRUE(PumpUntil([&] { return Nothing.bDone; }));
  EXPECT_EQ(Nothing.Reason, "");
  Client->ReadStoredSession(Moved.Bind());
  // Changed before anything is pumped, so the result of the read finds another server than the one
  // it was asked for.
  Client->SetServer("http://127.0.0.1:1");
  ASSERT_TRUE(PumpUntil([&] { return Moved.bDone; }));
  EXPECT_EQ(Moved.Reason, "superseded");
}

TEST_F(PlatformClientTest, SignOutEndsTheDeviceAtThePlatformAndForgetsTheStoredSession) {
  SignIn(true);
  const int64_t Device = Client->DeviceId;
  bool bDone = false;
  Client->SignOutDevice([&] { bDone = true; });
  ASSERT_TRUE(PumpUntil([&] { return bDone; }));
  EXPECT_EQ(Server.RequestsTo("DELETE", "/api/auth/devices/" + std::to_string(Device)).size(), 1u);
  EXPECT_EQ(Server.CountActiveDevices(), 0);
  EXPECT_TRUE(Client->AccessToken.empty());
  WaitForKeychain(5);
  EXPECT_FALSE(ReadStored(Client->ServerBase));

  // Without a device id nothing is asked of the platform.
  SignIn(true);
  // With no device to end, the completion runs inside SignOutDevice, which is why bDone is checked
  // without pumping. The single DELETE counted below is the one from the first sign-out; the
  // stored session is forgotten all the same.
  Client->DeviceId = 0;
  bDone = false;
  Client->SignOutDevice([&] { bDone = true; });
  EXPECT_TRUE(bDone);
  EXPECT_EQ(Server.RequestsTo("DELETE", "/api/auth/devices/").size(), 1u);
  WaitForKeychain(5);
  EXPECT_FALSE(ReadStored(Client->ServerBase));
}

TEST_F(PlatformClientTest, KeepSignedInStoresAndForgetsAtOnce) {
  SignIn(false);
  WaitForKeychain(5);
  EXPECT_FALSE(ReadStored(Client->ServerBase));
  // The setting acts on the running session: turning it on stores that session without a new
  // sign-in, and turning it off removes it from the store.
  Client->SetKeepSignedIn(true);
  WaitForKeychain(5);
  EXPECT_TRUE(ReadStored(Client->ServerBase));
  Client->SetKeepSignedIn(false);
  WaitForKeychain(5);
  EXPECT_FALSE(ReadStored(Client->ServerBase));
}

}  // namespace
