/*
 * Tests the client's model listing, its queue for pictures and its logo download against the local
 * test server. Calls return at once and their callbacks run while the test pumps, so each test
 * starts its calls, pumps until the callbacks have filled its local variables, and then compares.
 * Holding requests at the server keeps pictures running, which makes the four slots and the
 * waiting queue visible. The callbacks write to locals by reference, so a test must not end while
 * one can still arrive.
 */
#include "PlatformFixture.h"

namespace {

// Keeps one listing answer. bDone is apart from bOk so that a failed answer also ends the wait.
struct FListing {
  bool bDone = false;
  bool bOk = false;
  std::vector<FLumivaleModelEntry> Models;
  std::string Error;
  FLumivaleOnModels Bind() {
    // The callback holds this object's address, so the object must stay in place until the answer
    // has come.
    return [this](bool bInOk, const std::vector<FLumivaleModelEntry>& InModels, const std::string& InError) {
      bDone = true;
      bOk = bInOk;
      Models = InModels;
      Error = InError;
    };
  }
};

TEST_F(PlatformClientTest, TheListingGivesTheModelsInTheOrderOfTheAnswer) {
  SignIn();
  FListing Listing;
  Client->ListModels(Listing.Bind());
  ASSERT_TRUE(PumpUntil([&] { return Listing.bDone; }));
  ASSERT_TRUE(Listing.bOk) << Listing.Error;
  ASSERT_EQ(Listing.Models.size(), Server.GetData().Models.size());
  EXPECT_EQ(Listing.Models[0].Id, 101);
  EXPECT_EQ(Listing.Models[1].Name, "Lounge sofa \xE2\x80\x93 linen");
  EXPECT_EQ(Listing.Models[2].Updated, 1766100000);
  // The newest-first order is asked of the server through order_by; the client keeps the order it
  // gets.
  EXPECT_EQ(Server.RequestsTo("GET", "/api/drive").front().Target, "/api/drive?type=3&list=true&order_by=updated:desc");
}

TEST_F(PlatformClientTest, ListingAnswersAreReadLenientlyAndFailuresSayWhy) {
  SignIn();
  struct FCase {
    int Status;
    std::string Body;
    bool bOk;
    std::vector<int64_t> Ids;
    std::string Error;
  };
  // In the first case the id 0, the entry without an id and the bare 5 are dropped, the text "9"
  // is read as 9, and "ID" with 12.7 is found despite its case and cut to 12. A failed status
  // gives the body's message if there is one, otherwise the status number.
  const FCase Cases[] = {
      {200, R"({"children": [{"id": 0}, {"name": "no id"}, 5, {"id": "9", "name": "kept"}, {"ID": 12.7}]})", true,
       {9, 12}, ""},
      {200, R"({"children": []})", true, {}, ""},
      {200, R"([{"id": 1}])", false, {}, "malformed listing"},
      {200, "not json", false, {}, "malformed listing"},
      {500, R"({"message": "Drive is resting"})", false, {}, "Drive is resting"},
      {404, "", false, {}, "HTTP 404"},
  };
  for (const FCase& C : Cases) {
    SCOPED_TRACE(C.Body);
    Server.AddFault(StatusFault("GET", "/api/drive", C.Status, C.Body));
    FListing Listing;
    Client->ListModels(Listing.Bind());
    ASSERT_TRUE(PumpUntil([&] { return Listing.bDone; }));
    EXPECT_EQ(Listing.bOk, C.bOk);
    EXPECT_EQ(Listing.Error, C.Error);
    std::vector<int64_t> Ids;
    for (const auto& M : Listing.Models) Ids.push_back(M.Id);
    EXPECT_EQ(Ids, C.Ids);
  }
}

TEST_F(PlatformClientTest, PicturesAreFetchedFourAtATimeInTheOrderAsked) {
  SignIn();
  // Cleared after SignIn, so that the counts under "/api/" below cover the pictures alone.
  Server.ClearRequests();
  Server.HoldRequests("/api/");
  std::vector<std::string> Answered;
  const std::vector<std::string> Paths = {"/api/native-apps/lumivale/demos/pavilion/picture",
                                          "/api/native-apps/lumivale/demos/cabin/picture",
                                          "/api/drive/101/preview", "/api/drive/102/preview",
                                          "/api/drive/103/preview", "/api/organizations/42/logo"};
  for (const std::string& Path : Paths)
    Client->RequestPicture(Path, [&, Path](const FLumivaleResponse& R) {
      EXPECT_TRUE(R.Ok) << Path;
      Answered.push_back(Path);
    });
  ASSERT_TRUE(PumpUntil([&] { return Server.CountHeld() == 4; }));
  // Gives a fifth request time to arrive if the limit did not hold; the wait above ends as soon as
  // four are there.
  PumpFor(0.1);
  EXPECT_EQ(Server.CountHeld(), 4);
  EXPECT_EQ(Client->PicturesInFlight, 4);
  EXPECT_EQ(Client->PictureQueue.size(), 2u);
  // One answer handled lets the fifth go, the next the sixth.
  Server.ReleaseHeld(1);
  // Waits for both halves: the answer was handled, and the freed slot has sent the next picture.
  ASSERT_TRUE(PumpUntil([&] { return Answered.size() == 1 && Server.CountHeld() == 4; }));
  EXPECT_EQ(Server.RequestsTo("GET", "/api/").size(), 5u);
  Server.ReleaseHeld(1);
  ASSERT_TRUE(PumpUntil([&] { return Answered.size() == 2 && Server.CountHeld() == 4; }));
  Server.StopHolding();
  ASSERT_TRUE(PumpUntil([&] { return Answered.size() == 6; }));
  const auto Sent = Server.RequestsTo("GET", "/api/");
  // Only the fifth and sixth places are compared. The first four run side by side and may reach
  // the server in any order, while these two each had to wait for an answer.
  EXPECT_EQ(Sent[4].Path, Paths[4]);
  EXPECT_EQ(Sent[5].Path, Paths[5]);
  EXPECT_EQ(Client->PicturesInFlight, 0);
}

TEST_F(PlatformClientTest, AWaitingPictureAskedAgainSharesOneRequestButARunningOneDoesNot) {
  SignIn();
  Server.HoldRequests("/api/drive/");
  std::vector<std::string> Calls;
  // Fills all four slots. The second 101 takes a slot of its own because the first is already
  // running. Id is captured by value, as the loop variable is gone before the answers come.
  for (int64_t Id : {101, 102, 103, 101}) Client->RequestPreview(Id, [&, Id](const FLumivaleResponse&) { Calls.push_back("busy " + std::to_string(Id)); });
  ASSERT_TRUE(PumpUntil([&] { return Server.CountHeld() == 4; }));
  // The fifth path waits; asked three times (once in other letter case) it makes one request.
  Client->RequestPicture("/api/native-apps/lumivale/demos/cabin/picture", [&](const FLumivaleResponse&) { Calls.push_back("a"); });
  Client->RequestPicture("/API/native-apps/lumivale/demos/cabin/picture", [&](const FLumivaleResponse&) { Calls.push_back("b"); });
  Client->RequestPicture("/api/native-apps/lumivale/demos/cabin/picture", [&](const FLumivaleResponse& R) {
    EXPECT_FALSE(R.Body.empty());
    Calls.push_back("c");
  });
  // Three calls, one entry: the waiting request collects their callbacks and later gives each the
  // same answer.
  EXPECT_EQ(Client->PictureQueue.size(), 1u);
  Server.StopHolding();
  // Four busy previews and three shared calls.
  ASSERT_TRUE(PumpUntil([&] { return Calls.size() == 7; }));
  std::vector<std::string> Shared;
  for (const std::string& Call : Calls)
    if (Call.size() == 1) Shared.push_back(Call);
  EXPECT_EQ(Shared, (std::vector<std::string>{"a", "b", "c"}));
  // Either spelling of the path may be the one sent, so both are counted and the sum has to be
  // one.
  EXPECT_EQ(Server.RequestsTo("GET", "/api/native-apps/").size() + Server.RequestsTo("GET", "/API/").size(), 1u);
  // The preview of 101 was running when asked again: two requests.
  EXPECT_EQ(Server.RequestsTo("GET", "/api/drive/101/preview").size(), 2u);
}

TEST_F(PlatformClientTest, ClearingTheSessionDropsQueuedPicturesAndFreesTheSlots) {
  SignIn();
  Server.HoldRequests("/api/drive/");
  int Completed = 0;
  // The ids run 101, 102, 103, 101, 102, 103. Four take the slots and the last two wait, so
  // clearing meets running and queued pictures alike.
  for (int i = 0; i < 6; ++i) Client->RequestPreview(101 + i % 3, [&](const FLumivaleResponse&) { ++Completed; });
  ASSERT_TRUE(PumpUntil([&] { return Server.CountHeld() == 4; }));
  Client->ClearSession();
  // The slots are free at once, although the server still holds the four old requests.
  EXPECT_EQ(Client->PicturesInFlight, 0);
  EXPECT_TRUE(Client->PictureQueue.empty());
  bool bNext = false;
  // This path is outside the held prefix, so it can be answered now, which it would not be if the
  // old requests still filled the slots.
  Client->RequestPicture("/api/native-apps/lumivale/demos/cabin/picture", [&](const FLumivaleResponse& R) { bNext = R.Ok; });
  ASSERT_TRUE(PumpUntil([&] { return bNext; }));
  // Lets the old answers go after the session has ended; none of them may reach its callback.
  Server.StopHolding();
  PumpFor(0.2);
  EXPECT_EQ(Completed, 0);
}

TEST_F(PlatformClientTest, LogosComeOnlyFromACheckedAddressOnTheGivenServer) {
  struct FCase {
    std::string Address;
    bool bFetched;
    std::string Target;
  };
  // Only path and query are taken from the address: the first case names another host, yet the
  // request arrives at the given server. A percent escape, other letter case, anything after
  // "logo", an id that is no number and an empty address are refused.
  const FCase Cases[] = {
      {"https://cdn.example.invalid/api/organizations/42/logo?v=3&size=2", true, "/api/organizations/42/logo?v=3&size=2"},
      {"/api/organizations/42/logo", true, "/api/organizations/42/logo"},
      {"https://x.invalid/api/organizations/42/logo?v=%33", false, ""},
      {"https://x.invalid/API/ORGANIZATIONS/42/logo", false, ""},
      {"https://x.invalid/api/organizations/42/logo/../../../users/me", false, ""},
      {"https://x.invalid/api/organizations/x/logo", false, ""},
      {"", false, ""},
  };
  for (const FCase& C : Cases) {
    SCOPED_TRACE(C.Address);
    Server.ClearRequests();
    FResponseOutcome Outcome;
    Client->DownloadCompanyLogo(Server.GetBaseUrl(), C.Address, Outcome.Bind());
    ASSERT_TRUE(PumpUntil([&] { return Outcome.Done(); }));
    const auto Sent = Server.GetRequests();
    if (!C.bFetched) {
      EXPECT_EQ(Outcome.Last().Error, "not a company logo address");
      EXPECT_TRUE(Sent.empty());
      continue;
    }
    ASSERT_EQ(Sent.size(), 1u);
    EXPECT_EQ(Sent[0].Target, C.Target);
    EXPECT_EQ(Sent[0].Header("accept"), "image/png, image/jpeg");
    EXPECT_FALSE(Sent[0].HasHeader("authorization"));
    EXPECT_FALSE(Sent[0].HasHeader("x-org-id"));
  }
  FResponseOutcome Png;
  Client->DownloadCompanyLogo(Server.GetBaseUrl(), "/api/organizations/42/logo", Png.Bind());
  ASSERT_TRUE(PumpUntil([&] { return Png.Done(); }));
  ASSERT_GT(Png.Last().Body.size(), 8u);
  // A PNG file has the letters "PNG" from its second byte on.
  EXPECT_EQ(Png.Last().Body[1], 'P');
  FResponseOutcome NoServer;
  Client->DownloadCompanyLogo("", "/api/organizations/42/logo", NoServer.Bind());
  // There is no pump before this check: with an empty server address the refusal is given inside
  // the call itself.
  EXPECT_EQ(NoServer.Last().Error, "not a company logo address");
}

}  // namespace
