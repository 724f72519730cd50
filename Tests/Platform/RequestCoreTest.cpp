/*
 * Drives the client's request core against the loopback test platform, after checking the JSON and
 * error text helpers it relies on. A request's answer is posted to the game thread's queue, so the
 * client tests send, pump until a condition holds, and then compare the outcome with the requests
 * the server recorded. Held requests and planned faults stop an exchange at a chosen point, which
 * lets a test look at parked requests before the refresh is answered. Signing in costs one POST to
 * the token address, and the counts of token requests include it.
 */
#include "PlatformFixture.h"
#include "Platform/LumivaleJsonText.h"

#include <set>

namespace {

TEST(RequestCoreTextTest, JsonBodiesAreWrittenInTheIndentedFormWithFieldsInOrder) {
  FLumivaleJsonObject Body;
  Body["grant_type"] = "password";
  Body["source"]["kind"] = "scene";
  Body["source"]["resourceId"] = 101;
  Body["ratio"] = 0.1;
  Body["quote"] = "a\"b\\c\n";
  Body["on"] = true;
  // The order is that of assignment, not of the alphabet: ratio stands before quote and on. An
  // object value opens on the line below its key. 0.1 is written with 17 significant digits,
  // enough to read the same double back.
  EXPECT_EQ(MakeJsonText(Body),
            "{\r\n"
            "\t\"grant_type\": \"password\",\r\n"
            "\t\"source\":\r\n"
            "\t{\r\n"
            "\t\t\"kind\": \"scene\",\r\n"
            "\t\t\"resourceId\": 101\r\n"
            "\t},\r\n"
            "\t\"ratio\": 0.10000000000000001,\r\n"
            "\t\"quote\": \"a\\\"b\\\\c\\n\",\r\n"
            "\t\"on\": true\r\n"
            "}");
}

TEST(RequestCoreTextTest, ErrorTextComesFromTheMessageThenTheErrorThenTheStatus) {
  struct FCase {
    int Status;
    std::string Body;
    std::string Error;
    std::string Expected;
  };
  // A message wins whatever the case of its name, and a number in it is taken as text. An empty
  // message still counts as present, so the third case gives empty text and not "HTTP 400". An
  // empty body, or one that is no object such as [1], falls back to the status.
  const FCase Cases[] = {{400, R"({"message": 5})", "", "5"},
                         {400, R"({"Message": "Bad e-mail"})", "", "Bad e-mail"},
                         {400, R"({"message": ""})", "", ""},
                         {502, "", "", "HTTP 502"},
                         {500, "[1]", "", "HTTP 500"},
                         {0, "", "unreachable", "unreachable"}};
  for (const FCase& C : Cases) {
    FLumivaleResponse Response;
    Response.Status = C.Status;
    Response.Body.assign(C.Body.begin(), C.Body.end());
    Response.Error = C.Error;
    EXPECT_EQ(ErrorTextOf(Response), C.Expected) << C.Body;
  }
}

TEST(RequestCoreTextTest, LenientFieldsAcceptNumbersAsTextAndTextAsNumbers) {
  const auto Object = FJson::ParseObject(R"({"Name": 12, "flag": true, "size": "42.9", "id": "7", "bad": "7x"})");
  ASSERT_TRUE(Object);
  EXPECT_EQ(JsonTextOf(*Object, "name"), "12");
  EXPECT_EQ(JsonTextOf(*Object, "FLAG"), "true");
  // Text holding a number loses its fraction, 42.9 to 42, while text with anything after the
  // number, such as 7x, gives no value at all.
  EXPECT_EQ(JsonInt64Of(*Object, "size"), 42);
  EXPECT_EQ(JsonIdOf(&*Object), 7);
  EXPECT_FALSE(JsonInt64Of(*Object, "bad"));
  // Zero stands for "no id", so a missing object needs no check by the caller.
  EXPECT_EQ(JsonIdOf(nullptr), 0);
}

TEST_F(PlatformClientTest, ServerAddressLosesTrailingSlashesAndTheVersionNamesLinux) {
  // Both extra slashes have to go, because request paths bring a leading slash of their own.
  Client->SetServer(Server.GetBaseUrl() + "//");
  EXPECT_EQ(Client->ServerBase, Server.GetBaseUrl());
  EXPECT_EQ(Client->NativeAppId, "lumivale/linux/1.2.3");
  Client->SetAppVersion("");
  EXPECT_EQ(Client->NativeAppId, "");
}

TEST_F(PlatformClientTest, RequestsCarryTheFixedHeadersTheTokenAndTheOrganisation) {
  SignIn();
  FResponseOutcome Listing, WithoutBearer;
  SendListing(Listing);
  FLumivaleRequestOptions NoBearer;
  // NoBearer leaves out only the authorization header; the organisation still goes along, as the
  // checks on the status request show.
  NoBearer.NoBearer = true;
  Client->SendRequest("GET", "/api/native-apps/lumivale/status", {}, WithoutBearer.Bind(), nullptr, NoBearer);
  ASSERT_TRUE(PumpUntil([&] { return Listing.Done() && WithoutBearer.Done(); }));
  EXPECT_TRUE(Listing.Last().Ok);

  // The first token request is the sign-in itself, sent before there was a token or an
  // organisation to put in a header.
  const auto Token = Server.RequestsTo("POST", "/api/auth/token").front();
  EXPECT_FALSE(Token.HasHeader("authorization"));
  EXPECT_FALSE(Token.HasHeader("x-org-id"));
  EXPECT_EQ(Token.Header("content-type"), "application/json");
  const auto Drive = Server.RequestsTo("GET", "/api/drive").front();
  EXPECT_EQ(Drive.Header("accept"), "*/*");
  EXPECT_EQ(Drive.Header("x-korvix-native-app"), "lumivale/linux/1.2.3");
  EXPECT_EQ(Drive.Header("authorization"), "Bearer " + Client->AccessToken);
  EXPECT_EQ(Drive.Header("x-org-id"), "42");
  // A GET without a body names no content type.
  EXPECT_FALSE(Drive.HasHeader("content-type"));
  const auto Status = Server.RequestsTo("GET", "/api/native-apps/lumivale/status").front();
  EXPECT_FALSE(Status.HasHeader("authorization"));
  EXPECT_EQ(Status.Header("x-org-id"), "42");

  // An empty version empties the app id, and the header is then left out altogether from the next
  // request on, with the same client and session.
  Client->SetAppVersion("");
  FResponseOutcome Again;
  SendListing(Again);
  ASSERT_TRUE(PumpUntil([&] { return Again.Done(); }));
  EXPECT_FALSE(Server.RequestsTo("GET", "/api/drive").back().HasHeader("x-korvix-native-app"));
}

TEST_F(PlatformClientTest, PathsWithSpacesOrControlsOrNoLeadingSlashAreNotSent) {
  // In turn: no leading slash, a space, a line break, the empty path, and DEL (0x7f), a control
  // character that lies above the printable ASCII range.
  for (const char* Path : {"api/drive", "/api/drive x", "/api/\ndrive", "", "/a\x7f"}) {
    FResponseOutcome Outcome;
    Client->SendRequest("GET", Path, {}, Outcome.Bind(), nullptr, {});
    // The refusal comes through the game thread's queue like a real answer, so a completion does
    // not run while its caller is still inside SendRequest.
    EXPECT_FALSE(Outcome.Done()) << Path << ": answered inside the call";
    ASSERT_TRUE(PumpUntil([&] { return Outcome.Done(); })) << Path;
    EXPECT_EQ(Outcome.Last().Status, 0);
    EXPECT_EQ(Outcome.Last().Error, "bad request path");
  }
  // Gives a request sent by mistake the time to reach the server before its list is checked. There
  // was no sign-in here, so the list must be quite empty.
  PumpFor(0.05);
  EXPECT_TRUE(Server.GetRequests().empty());
}

TEST_F(PlatformClientTest, UpdateRequiredFiresOnceAndThenOnlyTheStatusIsSent) {
  std::vector<std::string> Fired;
  Client->OnUpdateRequired = [&](const std::string& DownloadUrl) { Fired.push_back(DownloadUrl); };
  Server.AddFault({"GET", "/api/drive", ETestFaultKind::Status, 426,
                   R"({"download_url": "https://example.invalid/setup"})", 0, 0, 2});
  // Nothing is pumped between the two sends, so both are out before the client handles the first
  // 426. Two answers then ask for the update, yet the callback may fire only once, and neither
  // caller gets an answer.
  FResponseOutcome First, Second;
  SendListing(First);
  SendListing(Second);
  ASSERT_TRUE(Server.WaitForRequests([](const auto& R) { return R.size() >= 2; }));
  EXPECT_TRUE(PumpUntil([&] { return !Fired.empty(); }));
  // Goes on pumping after the first callback, so that a second one would show up in Fired.
  PumpFor(0.1);
  EXPECT_EQ(Fired, std::vector<std::string>{"https://example.invalid/setup"});
  EXPECT_TRUE(Client->bUpdateRequired);
  EXPECT_FALSE(First.Done());
  EXPECT_FALSE(Second.Done());

  FResponseOutcome Refused, Status;
  SendListing(Refused);
  FLumivaleRequestOptions Allowed;
  // This option lets the status request pass while an update is required. The listing sent just
  // before lacks it: it is dropped without an answer, and the server's count of listings stays at
  // two.
  Allowed.AllowedWhileUpdateRequired = true;
  Allowed.NoBearer = true;
  Client->SendRequest("GET", "/api/native-apps/lumivale/status", {}, Status.Bind(), nullptr, Allowed);
  ASSERT_TRUE(PumpUntil([&] { return Status.Done(); }));
  EXPECT_TRUE(Status.Last().Ok);
  EXPECT_FALSE(Refused.Done());
  EXPECT_EQ(Server.RequestsTo("GET", "/api/drive").size(), 2u);
}

TEST_F(PlatformClientTest, ABurstOfAnswers401MakesOneRefreshAndEveryRequestIsSentAgainInOrder) {
  SignIn(true);
  const std::string OldRefresh = Client->RefreshToken;
  Server.ExpireAccessTokens();
  // With the refresh answer held back, the later 401s arrive while that refresh is still running
  // and have to join it instead of starting their own.
  Server.HoldRequests("/api/auth/token");
  std::vector<int> Order;
  std::vector<FLumivaleResponse> Answers(3);
  for (int i = 0; i < 3; ++i) {
    Client->SendRequest("GET", "/api/drive/10" + std::to_string(i + 1) + "/preview", {},
                        [&, i](const FLumivaleResponse& R) {
                          Answers[static_cast<size_t>(i)] = R;
                          Order.push_back(i);
                        },
                        nullptr, {});
    // Each waits for the one refresh, in the order its 401 came.
    ASSERT_TRUE(PumpUntil([&] { return Client->ParkedRequests.size() == static_cast<size_t>(i + 1); }));
  }
  ASSERT_TRUE(PumpUntil([&] { return Server.CountHeld() == 1; }));
  Server.StopHolding();
  ASSERT_TRUE(PumpUntil([&] { return Order.size() == 3; }));
  EXPECT_EQ(Server.RequestsTo("POST", "/api/auth/token").size(), 2u);  // the sign-in and one refresh
  for (const auto& A : Answers) EXPECT_EQ(A.Status, 200);
  // A refresh replaces the refresh token as well, so a stored copy from the sign-in would be out
  // of date; the check of the store below depends on this difference.
  EXPECT_NE(Client->RefreshToken, OldRefresh);
  const auto Resent = Server.RequestsTo("GET", "/api/drive/");
  ASSERT_EQ(Resent.size(), 6u);
  std::set<std::string> Again;
  // Entries 0 to 2 are the first tries, all answered before the refresh was let go, and 3 to 5 are
  // the repeats. Three different paths among them mean that each request was repeated once,
  // whatever order they arrived in.
  for (size_t i = 3; i < 6; ++i) Again.insert(Resent[i].Path);
  EXPECT_EQ(Again.size(), 3u);
  // The refreshed session is what is stored.
  WaitForKeychain(5);
  const auto Stored = ReadStored(Client->ServerBase);
  ASSERT_TRUE(Stored);
  EXPECT_NE(Stored->find(Client->RefreshToken), std::string::npos);
}

TEST_F(PlatformClientTest, ARequestAnswered401AfterItsRefreshReachesItsCaller) {
  SignIn();
  // The fault meets both the first try and the repeat, so a new token does not help. The second
  // 401 has to go to the caller; refreshing again for it could go round without end. That makes
  // two token requests, the sign-in and one refresh, and two listings.
  Server.AddFault({"GET", "/api/drive", ETestFaultKind::Status, 401, R"({"message": "no"})", 0, 0, 2});
  FResponseOutcome Outcome;
  SendListing(Outcome);
  ASSERT_TRUE(PumpUntil([&] { return Outcome.Done(); }));
  EXPECT_EQ(Outcome.Last().Status, 401);
  EXPECT_EQ(Server.RequestsTo("POST", "/api/auth/token").size(), 2u);
  EXPECT_EQ(Server.RequestsTo("GET", "/api/drive").size(), 2u);
}

TEST_F(PlatformClientTest, RefreshOutcomesDecideWhatTheParkedRequestsGet) {
  struct FCase {
    const char* Name;
    FTestFault Fault;
    int Status;
    const char* Error;
    bool bSessionKept;
  };
  // Only a refusal ends the session: the 403 clears it, calls OnSignedOut once and gives the
  // parked requests a 401. A 200 that lacks the refresh token and a 502 do not show that the
  // session is over, so it is kept, in memory and in the store, and the parked requests get status
  // 0.
  const FCase Cases[] = {
      {"refused", {"POST", "/api/auth/token", ETestFaultKind::Status, 403, "", 0, 0, 1}, 401, "signed out", false},
      {"no refresh token", {"POST", "/api/auth/token", ETestFaultKind::Status, 200, R"({"access_token": "a"})", 0, 0, 1},
       0, "unreachable", true},
      {"server error", {"POST", "/api/auth/token", ETestFaultKind::Status, 502, "", 0, 0, 1}, 0, "unreachable", true},
  };
  for (const FCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Client = MakeClient();
    SignIn(true);
    WaitForKeychain(5);
    int SignedOut = 0;
    Client->OnSignedOut = [&] { ++SignedOut; };
    Server.ExpireAccessTokens();
    // The fault comes after the sign-in, which posts to the same address and would otherwise meet
    // it first.
    Server.AddFault(C.Fault);
    Server.HoldRequests("/api/auth/token");
    FResponseOutcome A, B;
    SendListing(A);
    SendListing(B);
    // Both wait for the same refresh before its answer is let go.
    ASSERT_TRUE(PumpUntil([&] { return Client->ParkedRequests.size() == 2 && Server.CountHeld() == 1; }));
    Server.StopHolding();
    ASSERT_TRUE(PumpUntil([&] { return A.Done() && B.Done(); }));
    for (const FResponseOutcome* O : {&A, &B}) {
      EXPECT_EQ(O->Last().Status, C.Status);
      EXPECT_EQ(O->Last().Error, C.Error);
    }
    EXPECT_EQ(SignedOut, C.bSessionKept ? 0 : 1);
    EXPECT_EQ(!Client->RefreshToken.empty(), C.bSessionKept);
    WaitForKeychain(5);
    EXPECT_EQ(ReadStored(Client->ServerBase).has_value(), C.bSessionKept);
    Server.ClearFaults();
  }
}

TEST_F(PlatformClientTest, ClearingTheSessionWhileARefreshIsOutSilencesItsParkedRequests) {
  SignIn();
  Server.ExpireAccessTokens();
  Server.HoldRequests("/api/auth/token");
  FResponseOutcome Outcome;
  SendListing(Outcome);
  ASSERT_TRUE(PumpUntil([&] { return Server.CountHeld() == 1; }));
  Client->ClearSession();
  Server.ReleaseHeld();
  // The refresh still gets its answer and stops running, but the session it was for is gone. Its
  // result is dropped as superseded, and the parked listing ends without a completion.
  EXPECT_TRUE(PumpUntil([&] { return !Client->bRefreshRunning; }));
  PumpFor(0.1);
  EXPECT_FALSE(Outcome.Done());
  EXPECT_EQ(Client->LastError, "superseded");
}

TEST_F(PlatformClientTest, ACancelledRequestNeverCompletesEvenWhenItsAnswerHadArrived) {
  SignIn();
  for (const bool bAnswerFirst : {false, true}) {
    FLumivaleRequestOptions Options;
    Options.Handle = std::make_shared<FLumivaleRequestHandle>();
    FResponseOutcome Outcome;
    SendListing(Outcome, Options);
    // The first round cancels right after the send. In the second the completion is already
    // queued, so it has to find the request cancelled when its turn comes.
    if (bAnswerFirst) {
      // The answer waits in the game thread's queue when the cancel comes.
      ASSERT_TRUE(WaitUntil([] { return FGameThreadTasks::NumQueued() > 0; }, 5));
    }
    // Cancelling twice must do no more than cancelling once.
    Options.Handle->Cancel();
    Options.Handle->Cancel();
    PumpFor(0.2);
    EXPECT_FALSE(Outcome.Done());
    // A cancelled handle sends nothing more.
    const size_t Before = Server.RequestsTo("GET", "/api/drive").size();
    SendListing(Outcome, Options);
    PumpFor(0.05);
    // Compared with the count before this send, since the cancelled request itself may or may not
    // have reached the server.
    EXPECT_EQ(Server.RequestsTo("GET", "/api/drive").size(), Before);
  }
}

TEST_F(PlatformClientTest, TimeOutsOfEachKindEndWithoutAnAnswer) {
  SignIn();
  // Shortened only after the sign-in, which keeps the fixture's longer limits.
  Client->Timeouts = {0.3, 0.3, 0.3};
  Server.AddGeneratedFile("/files/slow.bin", 1 << 20);
  struct FCase {
    ELumivaleTimeoutKind Kind;
    FTestFault Fault;
  };
  // The limit on the whole request meets an answer delayed by 3 seconds; the two limits on silence
  // meet one that stalls after 1000 bytes. PumpUntil gives up after 2.5 seconds, before the server
  // would go on, so a pass means that the client's own limit of 0.3 seconds ended the request.
  const FCase Cases[] = {
      {ELumivaleTimeoutKind::TwentySecondsInAll, {"GET", "/files/slow", ETestFaultKind::Delay, 0, "", 0, 3.0, 1}},
      {ELumivaleTimeoutKind::ThreeMinutesWithoutData, {"GET", "/files/slow", ETestFaultKind::StallAfterBytes, 0, "", 1000, 3.0, 1}},
      {ELumivaleTimeoutKind::OneMinuteWithoutData, {"GET", "/files/slow", ETestFaultKind::StallAfterBytes, 0, "", 1000, 3.0, 1}}};
  for (const FCase& C : Cases) {
    Server.AddFault(C.Fault);
    FLumivaleRequestOptions Options;
    Options.TimeoutKind = C.Kind;
    FResponseOutcome Outcome;
    Client->SendRequest("GET", "/files/slow.bin", {}, Outcome.Bind(), nullptr, Options);
    ASSERT_TRUE(PumpUntil([&] { return Outcome.Done(); }, 2.5)) << static_cast<int>(C.Kind);
    // This holds for the stalled answers too: the bytes that came before the stall are not
    // reported as a partial success.
    EXPECT_EQ(Outcome.Last().Status, 0);
    EXPECT_EQ(Outcome.Last().Error, "unreachable");
  }
}

TEST_F(PlatformClientTest, ALongAnswerIsStreamedIntoTheBufferAndDeliveredWhole) {
  const uint64_t Size = 50u << 20;
  Server.AddGeneratedFile("/files/large.bin", Size);
  FLumivaleRequestOptions Options;
  // A limit on silence suits a body of 52,428,800 bytes: it runs out when data stops coming, not
  // when the whole transfer takes long.
  Options.TimeoutKind = ELumivaleTimeoutKind::ThreeMinutesWithoutData;
  FResponseOutcome Outcome;
  uint64_t LastReceived = 0, LastTotal = 0;
  Client->SendRequest("GET", "/files/large.bin", {}, Outcome.Bind(),
                      [&](uint64_t Received, uint64_t Total) {
                        LastReceived = Received;
                        LastTotal = Total;
                      },
                      Options);
  ASSERT_TRUE(PumpUntil([&] { return Outcome.Done(); }, 30));
  ASSERT_EQ(Outcome.Last().Body.size(), Size);
  bool bSame = true;
  // Looks at every 4093rd byte, about 12,800 in all. The step is three short of 4096, so the
  // samples move through 4096-byte blocks instead of hitting the same place in each, and a shifted
  // or lost block would show.
  for (uint64_t i = 0; i < Size && bSame; i += 4093) bSame = Outcome.Last().Body[i] == FTestPlatform::GeneratedFileByte(i);
  EXPECT_TRUE(bSame);
  EXPECT_EQ(LastReceived, Size);
  EXPECT_EQ(LastTotal, Size);
}

}  // namespace
