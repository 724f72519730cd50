/*
 * Tests uploads to the drive through the client against the test platform, along with the share
 * links, retry waits and read permission that belong to them. An upload finds the uploads folder,
 * finds or makes the named folder in it, opens an upload, sends chunks of 8 MiB and finishes; a
 * failed chunk waits, asks what the server holds and goes on from there. Faults planted on the
 * server break single steps, and the recorded requests show how the client reacted. The waits run
 * on the core ticker, which the fixture moves forward itself.
 */
#include <filesystem>
#include <fstream>

#include "Loop/Ticker.h"
#include "PlatformFixture.h"

namespace {

// Held in 64 bits, so that products such as 20 * MiB are sizes in the type the client reports.
constexpr int64_t MiB = 1 << 20;

std::string GeneratedBytes(int64_t Size) {
  std::string Bytes(static_cast<size_t>(Size), '\0');
  for (int64_t i = 0; i < Size; ++i) Bytes[static_cast<size_t>(i)] = static_cast<char>(FTestPlatform::GeneratedFileByte(i));
  return Bytes;
}

// Collects what an upload reports. Both callbacks hold a pointer to this object, so it must stay
// alive and in place until the upload has answered or been dropped. Calls is counted rather than
// flagged, so that a second completion shows.
struct FUploadOutcome {
  int Calls = 0;
  int64_t Id = 0;
  std::string Error;
  std::vector<std::pair<int64_t, int64_t>> Progress;
  FLumivaleOnUploadDone Done() {
    return [this](int64_t InId, const std::string& InError) {
      ++Calls;
      Id = InId;
      Error = InError;
    };
  }
  FLumivaleOnUploadProgress OnProgress() {
    return [this](int64_t Sent, int64_t Total) { Progress.emplace_back(Sent, Total); };
  }
};

class UploadTest : public PlatformClientTest {
 protected:
  void SetUp() override {
    PlatformClientTest::SetUp();
    SignIn();
    // Signing in sends requests of its own; clearing them lets the tests compare the whole list of
    // an upload's requests.
    Server.ClearRequests();
  }

  std::string WriteFile(const std::string& Name, const std::string& Bytes) {
    const std::string Path = Home.Path() + "/captures/" + Name;
    std::filesystem::create_directories(Home.Path() + "/captures");
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // when the path is returned.
    std::ofstream(Path, std::ios::binary) << Bytes;
    return Path;
  }

  // Runs the game thread with the core ticker on a clock of its own: whenever nothing but a
  // ticker waits, the clock jumps forward in steps, so back-offs of seconds pass at once.
  bool RunUntil(const std::function<bool()>& Condition, double TimeoutSeconds = 20.0) {
    return PumpUntil(Condition, TimeoutSeconds, [this] {
      FTSTicker& Ticker = FTSTicker::GetCoreTicker();
      // Without a ticker there is no clock to move, and false leaves PumpUntil to its ordinary
      // waiting.
      if (Ticker.NumTickers() == 0) return false;
      const size_t Before = Ticker.NumTickers();
      Ticker.Tick(ClockStepSeconds);
      ClockSeconds += ClockStepSeconds;
      // A ticker that went away in this step has fired for the last time, so the clock's time is
      // noted. A step that removes one ticker and adds another leaves the count equal and is not
      // noted.
      if (Ticker.NumTickers() < Before) Fired.push_back(ClockSeconds);
      return true;
    });
  }

  // Runs one upload to its end and checks that it completed exactly once. The progress and the
  // error are in the result, so callers can test for failures too.
  FUploadOutcome Upload(const std::string& Path) {
    FUploadOutcome Outcome;
    Client->UploadToDrive(Path, "Lumivale", Outcome.Done(), Outcome.OnProgress());
    EXPECT_TRUE(RunUntil([&] { return Outcome.Calls > 0; }));
    RunUntil([] { return false; }, 0.05);  // a second completion would show here
    EXPECT_EQ(Outcome.Calls, 1);
    return Outcome;
  }

  std::optional<FTestDriveItem> DriveItem(int64_t Id) const {
    for (const FTestDriveItem& Item : Server.GetDriveItems())
      if (Item.Id == Id) return Item;
    return std::nullopt;
  }

  // The offset of each chunk sent, resends included, in the order the server received them.
  std::vector<std::string> ChunkOffsets() const {
    std::vector<std::string> Offsets;
    for (const FRecordedRequest& R : Server.RequestsTo("PUT", "/api/drive/uploads/"))
      Offsets.push_back(QueryValue(R.Target, "offset"));
    return Offsets;
  }

  // The size of one clock jump. A wait can end up to one step late, so tests that measure times
  // set it to 0.01.
  float ClockStepSeconds = 0.05f;
  double ClockSeconds = 0;
  std::vector<double> Fired;
};

TEST_F(UploadTest, ShareLinksKeepLettersAndDigitsOfEveryScript) {
  const std::string Base = Server.GetBaseUrl();
  // ASCII letters become lower case, while letters outside ASCII keep theirs. Each run of other
  // characters turns into one hyphen, and none stays at either end: "  --Hello__World!!  " gives
  // hello-world. A byte that is not valid UTF-8 separates like punctuation, and a title with
  // nothing to keep leaves the link ending in the id and a slash.
  const struct {
    int64_t Id;
    std::string Title;
    std::string Link;
  } Cases[] = {
      {42, "Kitchen Render 2025-03-01 10.00.00.png", "/v/42/kitchen-render-2025-03-01-10-00-00-png"},
      {7, "\xC3\x84rger \xC3\xBC" "ber \xC3\x96l", "/v/7/\xC3\x84rger-\xC3\xBC" "ber-\xC3\x96l"},
      {8, "\xE6\x97\xA5\xE6\x9C\xAC \xD9\xA3\xD9\xA4 \xD0\x94\xD0\xBE\xD0\xBC!",
       "/v/8/\xE6\x97\xA5\xE6\x9C\xAC-\xD9\xA3\xD9\xA4-\xD0\x94\xD0\xBE\xD0\xBC"},
      {9, "  --Hello__World!!  ", "/v/9/hello-world"},
      {10, "a\xFF" "b", "/v/10/a-b"},
      {11, "!!! ...", "/v/11/"},
      {12, "", "/v/12/"},
  };
  for (const auto& C : Cases) EXPECT_EQ(Client->MakeShareLink(C.Id, C.Title), Base + C.Link) << C.Title;
}

TEST_F(UploadTest, BackOffDoublesUpToSixteenSecondsTimesTheRandomFactor) {
  // The wait is 2^(Retries-1) seconds, at most 16, times a factor from 0.8 at step 0 to 1.2 at
  // step 32767. Three retries at the top step give 4 * 1.2 = 4.8 s; nine at step 0 give 16 * 0.8 =
  // 12.8 s. Steps outside the range count as the nearest end.
  const struct {
    int32_t Retries;
    int32_t Step;
    double Seconds;
  } Cases[] = {{1, 0, 0.8}, {1, 32767, 1.2}, {2, 0, 1.6}, {3, 32767, 4.8}, {5, 0, 12.8}, {6, 32767, 19.2},
               {9, 0, 12.8}, {1, -5, 0.8},   {1, 99999, 1.2}};
  for (const auto& C : Cases) EXPECT_NEAR(UploadRetryWaitSeconds(C.Retries, C.Step), C.Seconds, 1e-9);
  // No step lies exactly in the middle: 16384 / 32767 is a little over a half, so the result is
  // about 8.00005 and needs the wider tolerance.
  EXPECT_NEAR(UploadRetryWaitSeconds(4, 16384), 8.0, 1e-3);
}

TEST_F(UploadTest, AFileOverEightMebibytesGoesInChunksWithProgressAndLandsWhole) {
  // Makes two full chunks and a last one of 4 MiB + 123 bytes, starting at 0, 8388608 and
  // 16777216.
  const std::string Bytes = GeneratedBytes(20 * MiB + 123);
  const FUploadOutcome Outcome = Upload(WriteFile("Kitchen Render.png", Bytes));
  ASSERT_GE(Outcome.Id, 1) << Outcome.Error;
  EXPECT_EQ(Outcome.Error, "");
  const int64_t Size = 20 * MiB + 123;
  // Progress comes once per accepted chunk and counts all the bytes sent so far, not those of the
  // chunk.
  EXPECT_EQ(Outcome.Progress, (std::vector<std::pair<int64_t, int64_t>>{{8 * MiB, Size}, {16 * MiB, Size}, {Size, Size}}));

  std::vector<std::string> Steps;
  for (const FRecordedRequest& R : Server.GetRequests()) Steps.push_back(R.Method + " " + R.Target);
  // The upload's id contains a space and a plus sign; both must be escaped in the path, as %20 and
  // %2B, or the server would not find the upload.
  EXPECT_EQ(Steps, (std::vector<std::string>{
                       "GET /api/drive/uploads", "GET /api/drive/900?type=16&list=true", "POST /api/drive/900",
                       "POST /api/drive/uploads", "PUT /api/drive/uploads/up%201%2Bk?offset=0",
                       "PUT /api/drive/uploads/up%201%2Bk?offset=8388608",
                       "PUT /api/drive/uploads/up%201%2Bk?offset=16777216",
                       "POST /api/drive/uploads/up%201%2Bk/finish"}));
  const auto Requests = Server.GetRequests();
  EXPECT_EQ(nlohmann::json::parse(Requests[2].Body), (nlohmann::json{{"name", "Lumivale"}, {"type_id", 16}}));
  const auto Created = nlohmann::json::parse(Requests[3].Body);
  EXPECT_EQ(Created["name"], "Kitchen Render.png");
  EXPECT_EQ(Created["size"], Size);
  EXPECT_EQ(Requests[4].Header("content-type"), "application/octet-stream");
  // rfind with position 0 can match only at the start, so this tests for the prefix.
  EXPECT_EQ(Requests[4].Header("authorization").rfind("Bearer ", 0), 0u);

  const auto File = DriveItem(Outcome.Id);
  ASSERT_TRUE(File);
  EXPECT_EQ(File->Name, "Kitchen Render.png");
  EXPECT_EQ(File->ParentId, Created["parent_id"].get<int64_t>());
  // Compared inside EXPECT_TRUE so that a failure does not print 20 MiB of bytes twice.
  EXPECT_TRUE(File->Bytes == Bytes);

  // A second upload finds the folder the first one made, whatever its letter case.
  Server.ClearRequests();
  FUploadOutcome Again;
  // The progress callback may be null.
  Client->UploadToDrive(WriteFile("b.png", "xyz"), "LUMIVALE", Again.Done(), nullptr);
  ASSERT_TRUE(RunUntil([&] { return Again.Calls > 0; }));
  EXPECT_GE(Again.Id, 1);
  EXPECT_TRUE(Server.RequestsTo("POST", "/api/drive/900").empty());
  EXPECT_EQ(DriveItem(Again.Id)->ParentId, File->ParentId);
}

TEST_F(UploadTest, TheFolderIsTheFirstSameNamedChildOfTheUploadsFolder) {
  const std::string Path = WriteFile("a.png", "abc");
  // A child without a parent_id counts as lying in the uploads folder, while one with another
  // parent is passed over, so the third listing gives 9. The first match is final: with id 0 it is
  // unusable, and a new folder is made although 9 follows. Entries that are no objects, names that
  // are no strings and a body that is no JSON are no match, not an error.
  const struct {
    std::string Listing;
    int64_t Folder;  // 0: a new folder is made
  } Cases[] = {
      {R"({"children": [{"id": 5, "name": "lumivale", "parent_id": 900}]})", 5},
      {R"({"children": [{"id": 8, "name": "Lumivale"}]})", 8},
      {R"({"children": [{"id": 6, "name": "Lumivale", "parent_id": 123}, {"id": 9, "name": "Lumivale"}]})", 9},
      {R"({"children": [{"id": 0, "name": "Lumivale"}, {"id": 9, "name": "Lumivale"}]})", 0},
      {R"({"children": [{"name": "Lumivale"}]})", 0},
      {R"({"children": [{"id": 4, "name": "Pictures"}, 7, {"id": 3, "name": 12}]})", 0},
      {"not json", 0},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Listing);
    Server.ClearRequests();
    Server.AddFault(StatusFault("GET", "/api/drive/900", 200, C.Listing));
    const FUploadOutcome Outcome = Upload(Path);
    ASSERT_GE(Outcome.Id, 1) << Outcome.Error;
    const auto Made = Server.RequestsTo("POST", "/api/drive/900");
    // The parent_id sent when the upload is opened shows which folder the client settled on.
    const int64_t Parent = nlohmann::json::parse(Server.RequestsTo("POST", "/api/drive/uploads").at(0).Body)["parent_id"];
    if (C.Folder == 0) {
      ASSERT_EQ(Made.size(), 1u);
      EXPECT_GE(Parent, 7001);
    } else {
      EXPECT_TRUE(Made.empty());
      EXPECT_EQ(Parent, C.Folder);
    }
  }
  Server.ClearRequests();
  // A listing that fails altogether is treated like an empty one: the folder is made and the
  // upload goes on.
  Server.AddFault(StatusFault("GET", "/api/drive/900", 500));
  EXPECT_GE(Upload(Path).Id, 1);
  EXPECT_EQ(Server.RequestsTo("POST", "/api/drive/900").size(), 1u);
}

TEST_F(UploadTest, FailedChunksAreRecoveredFromWhatTheServerHolds) {
  const std::string Bytes = GeneratedBytes(17 * MiB);
  const std::string Path = WriteFile("video.mp4", Bytes);
  // Shorter than the 1.5 s delay below, so the client gives up on that chunk before its answer
  // comes.
  Client->Timeouts.LongIdleSeconds = 0.5;
  FTestFault Dropped;
  Dropped.Method = "PUT";
  Dropped.PathPrefix = "/api/drive/uploads/";
  Dropped.Kind = ETestFaultKind::DropAfterBytes;
  Dropped.Bytes = 3 * MiB;
  // Lets the first chunk through and breaks the second. Delayed is a copy of this fault, so it
  // must set Skip back to 0 to hit the first chunk.
  Dropped.Skip = 1;
  FTestFault Delayed = Dropped;
  Delayed.Kind = ETestFaultKind::Delay;
  Delayed.Seconds = 1.5;
  Delayed.Skip = 0;
  // Offsets lists the chunks expected on the wire. For the dropped connection the server has
  // 8388608 + 3145728 = 11534336 bytes, and the last request carries all that is left from there,
  // under 8 MiB.
  const struct {
    const char* Name;
    std::vector<FTestFault> Faults;
    std::vector<std::string> Offsets;
  } Cases[] = {
      {"a chunk answered 500", {StatusFault("PUT", "/api/drive/uploads/", 500)}, {"0", "0", "8388608", "16777216"}},
      // The server kept 3 MiB of the second chunk: the upload goes on from there.
      {"a connection dropped mid-chunk", {Dropped}, {"0", "8388608", "11534336"}},
      // The first chunk lands after the client gave up on it; the resend is refused and the
      // query tells where the server stands.
      {"a delay past the time-out", {Delayed}, {"0", "0", "8388608", "16777216"}},
      // The server says it holds less than it does: the client goes back, is refused, asks again.
      {"a smaller received",
       {[] {
          // The second chunk gets the 503 and the query the false answer 0, so the client sends
          // from 0 again. The server, holding 8388608, refuses that, and the next query, answered
          // truthfully, brings the client back to 8388608.
          FTestFault F = StatusFault("PUT", "/api/drive/uploads/", 503);
          F.Skip = 1;
          return F;
        }(),
        StatusFault("GET", "/api/drive/uploads/", 200, R"({"received": 0})")},
       {"0", "8388608", "0", "8388608", "16777216"}},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    Server.ClearRequests();
    // A fault that a case did not use up would otherwise hit the next one.
    Server.ClearFaults();
    for (const FTestFault& Fault : C.Faults) Server.AddFault(Fault);
    const FUploadOutcome Outcome = Upload(Path);
    ASSERT_GE(Outcome.Id, 1) << Outcome.Error;
    EXPECT_TRUE(DriveItem(Outcome.Id)->Bytes == Bytes);
    const std::vector<std::string> Offsets = ChunkOffsets();
    if (std::string(C.Name) == "a delay past the time-out") {
      // When the late chunk lands against the resend is the server's race; both roads end whole.
      EXPECT_EQ(Offsets.front(), "0");
      EXPECT_EQ(Offsets.back(), "16777216");
    } else {
      EXPECT_EQ(Offsets, C.Offsets);
    }
    EXPECT_EQ(Outcome.Progress.back(), (std::pair<int64_t, int64_t>{17 * MiB, 17 * MiB}));
  }
}

TEST_F(UploadTest, ChunksThatAreRefusedOrFailSevenTimesEndTheUpload) {
  const std::string Path = WriteFile("a.png", GeneratedBytes(1000));
  // Step 0 fixes the random factor at 0.8, so the waits can be calculated.
  Client->UploadRandomStep = [] { return 0; };
  // A 500 is tried seven times, and before each of the six retries the client asks what the server
  // holds: 7 PUTs and 6 queries. 403 and 404 end the upload at once. With -1 the 401 also meets
  // the resend, so the upload ends after 2 PUTs.
  const struct {
    int Status;
    int Times;
    size_t Puts;
    size_t Queries;
  } Cases[] = {
      {401, -1, 2, 0},  // one resend after the token refresh, then no retry
      {403, 1, 1, 0},
      {404, 1, 1, 0},
      {500, 7, 7, 6},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Status);
    Server.ClearRequests();
    Server.ClearFaults();
    Fired.clear();
    ClockSeconds = 0;
    ClockStepSeconds = 0.01f;
    Server.AddFault(StatusFault("PUT", "/api/drive/uploads/", C.Status, R"({"message": "No more chunks"})", C.Times));
    const FUploadOutcome Outcome = Upload(Path);
    EXPECT_EQ(Outcome.Id, 0);
    EXPECT_EQ(Outcome.Error, "No more chunks");
    EXPECT_EQ(Server.RequestsTo("PUT", "/api/drive/uploads/").size(), C.Puts);
    EXPECT_EQ(Server.RequestsTo("GET", "/api/drive/uploads/").size(), C.Queries);
    EXPECT_TRUE(Server.RequestsTo("POST", "/api/drive/uploads/").empty());
    if (C.Status == 500) {
      // Each wait runs on the ticker's clock: 0.8 s doubling to 12.8 s with the factor at its lowest.
      ASSERT_EQ(Fired.size(), 6u);
      // The sums of the waits 0.8, 1.6, 3.2, 6.4, 12.8 and 12.8, the last one held by the 16 s
      // limit.
      const double Expected[] = {0.8, 2.4, 5.6, 12.0, 24.8, 37.6};
      // The tolerance grows with i because each wait can end a step late and the next starts from
      // there.
      for (size_t i = 0; i < 6; ++i) EXPECT_NEAR(Fired[i], Expected[i], 0.05 * (i + 1)) << i;
    }
  }
}

TEST_F(UploadTest, UploadsThatCannotStartSayWhy) {
  const std::string Empty = WriteFile("empty.png", "");
  const std::string Small = WriteFile("small.png", "abc");
  // An empty listing sends the client on to make the folder, which is the request the next fault
  // refuses.
  const FTestFault NoFolder = StatusFault("GET", "/api/drive/900", 200, R"({"children": []})");
  // The error is the server's message when the body has one, otherwise the HTTP status, even a 200
  // or 201 whose body lacks what the client needs. An upload_id that is a number is not accepted.
  // The fault paths ending in a slash hit the finish request and not the one that opens the
  // upload.
  const struct {
    const char* Name;
    std::string Path;
    std::vector<FTestFault> Faults;
    std::string Error;
  } Cases[] = {
      {"an empty file", Empty, {}, "the file is missing"},
      {"a missing file", Home.Path() + "/nowhere.png", {}, "the file is missing"},
      {"no uploads folder", Small, {StatusFault("GET", "/api/drive/uploads", 200, R"({"name": "Uploads"})")}, "HTTP 200"},
      {"uploads refused", Small, {StatusFault("GET", "/api/drive/uploads", 403, R"({"message": "No drive"})")},
       "No drive"},
      {"folder not made", Small, {NoFolder, StatusFault("POST", "/api/drive/900", 422, R"({"message": "Bad name"})")},
       "Bad name"},
      {"no upload id", Small, {StatusFault("POST", "/api/drive/uploads", 201, R"({"upload_id": 5})")}, "HTTP 201"},
      {"finish refused", Small, {StatusFault("POST", "/api/drive/uploads/", 500, R"({"message": "Disk full"})")},
       "Disk full"},
      {"finish without id", Small, {StatusFault("POST", "/api/drive/uploads/", 200, R"({"name": "x"})")}, "HTTP 200"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    Server.ClearRequests();
    Server.ClearFaults();
    for (const FTestFault& Fault : C.Faults) Server.AddFault(Fault);
    const FUploadOutcome Outcome = Upload(C.Path);
    EXPECT_LT(Outcome.Id, 1);
    EXPECT_EQ(Outcome.Error, C.Error);
    // A missing or empty file is found out before an upload is opened on the server.
    if (C.Error == "the file is missing") { EXPECT_TRUE(Server.RequestsTo("POST", "/api/drive/uploads").empty()); }
  }
}

TEST_F(UploadTest, AFileThatShrinksAfterTheStartCannotBeRead) {
  const std::string Path = WriteFile("a.png", GeneratedBytes(4000));
  // Holding the requests makes the order certain: the first is let go alone, and the one that
  // opens the upload waits while the file is cut from 4000 to 10 bytes.
  Server.HoldRequests("/api/drive/uploads");
  FUploadOutcome Outcome;
  Client->UploadToDrive(Path, "Lumivale", Outcome.Done(), nullptr);
  ASSERT_TRUE(RunUntil([&] { return Server.CountHeld() == 1; }));
  Server.ReleaseHeld();
  ASSERT_TRUE(RunUntil([&] { return !Server.RequestsTo("POST", "/api/drive/uploads").empty(); }));
  std::filesystem::resize_file(Path, 10);
  Server.StopHolding();
  ASSERT_TRUE(RunUntil([&] { return Outcome.Calls > 0; }));
  EXPECT_EQ(Outcome.Error, "the file could not be read");
  // The read fails before the chunk is sent, so the server gets no part of it.
  EXPECT_TRUE(Server.RequestsTo("PUT", "/api/drive/uploads/").empty());
}

TEST_F(UploadTest, AnUploadStopsSilentlyWhenTheSessionEnds) {
  const std::string Path = WriteFile("a.png", GeneratedBytes(4000));
  Server.AddFault(StatusFault("PUT", "/api/drive/uploads/", 500));
  Client->UploadRandomStep = [] { return 0; };
  ClockStepSeconds = 0.01f;
  FUploadOutcome Outcome;
  Client->UploadToDrive(Path, "Lumivale", Outcome.Done(), Outcome.OnProgress());
  // Signed out while the failed chunk waits for its retry: nothing more is asked or answered.
  ASSERT_TRUE(RunUntil([&] { return FTSTicker::GetCoreTicker().NumTickers() > 0; }));
  Client->ClearSession();
  // Lets the clock run until the waiting retry is gone, so that it had its chance to act on the
  // ended session.
  RunUntil([] { return FTSTicker::GetCoreTicker().NumTickers() == 0; });
  // A condition that is never true just keeps the client running for 0.3 s, time for a stray
  // request or answer to show.
  RunUntil([] { return false; }, 0.3);
  EXPECT_EQ(Outcome.Calls, 0);
  // A retry would begin by asking what the server holds, so no such query means it stopped.
  EXPECT_TRUE(Server.RequestsTo("GET", "/api/drive/uploads/").empty());

  // Signed out while a chunk is on its way: its answer is dropped.
  SignIn();
  Server.ClearRequests();
  // With the slash at the end only requests on an opened upload are held, so the one held request
  // below is the chunk.
  Server.HoldRequests("/api/drive/uploads/");
  Client->UploadToDrive(Path, "Lumivale", Outcome.Done(), Outcome.OnProgress());
  ASSERT_TRUE(RunUntil([&] { return Server.CountHeld() == 1; }));
  Client->ClearSession();
  Server.StopHolding();
  RunUntil([] { return false; }, 0.3);
  EXPECT_EQ(Outcome.Calls, 0);
  // No chunk was ever accepted: the first got a 500, and the answer to the second came after the
  // session had ended.
  EXPECT_TRUE(Outcome.Progress.empty());
}

TEST_F(UploadTest, ReadPermissionIsGrantedOnceAndAgainAsAlreadyGranted) {
  const FUploadOutcome Outcome = Upload(WriteFile("a.png", "abc"));
  ASSERT_GE(Outcome.Id, 1);
  std::vector<bool> Answers;
  const auto Grant = [&] {
    Client->GrantReadPermission(Outcome.Id, [&](bool bGranted) { Answers.push_back(bGranted); });
    // Read after the call, so this relies on the answer arriving while RunUntil pumps and not
    // inside GrantReadPermission.
    const size_t Before = Answers.size();
    EXPECT_TRUE(RunUntil([&] { return Answers.size() > Before; }));
  };
  Grant();
  Grant();  // 409: already there
  Server.AddFault(StatusFault("POST", "/api/resources/", 403));
  Grant();
  // The 409 counts as granted, since the permission is there either way; the 403 does not.
  EXPECT_EQ(Answers, (std::vector<bool>{true, true, false}));
  // Three requests were sent, yet the server holds the permission once.
  EXPECT_EQ(Server.GetReadPermissions(), std::vector<int64_t>{Outcome.Id});
  const auto Sent = Server.RequestsTo("POST", "/api/resources/");
  ASSERT_EQ(Sent.size(), 3u);
  EXPECT_EQ(Sent[0].Target, "/api/resources/" + std::to_string(Outcome.Id) + "/permissions");
  EXPECT_EQ(nlohmann::json::parse(Sent[0].Body), (nlohmann::json{{"user_id", 1}, {"permission", "READ"}}));
}

}  // namespace
