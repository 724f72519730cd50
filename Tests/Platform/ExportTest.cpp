/*
 * Exercises the client's model exports and file downloads against the test server. Each test
 * starts a call, pumps the game thread until the bound callback has run, then compares the outcome
 * with the requests the server recorded and, for downloads, with the file on disk. Exports hand
 * their body back in memory, while downloads write to a path and report success, status and
 * progress. Faults and held paths are set on the server before the request they are meant for.
 * Callbacks point into local outcome objects, so these must outlive the pumping.
 */
#include <filesystem>
#include <fstream>

#include "PlatformFixture.h"

namespace {

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened reads as empty.
std::vector<uint8_t> ReadFile(const std::string& Path) {
  std::ifstream In(Path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(In), {});
}

// Looks at the size and the leading "glTF" only and does not parse the model. The size test comes
// first so that the indexing stays in range.
bool IsGlb(const std::vector<uint8_t>& Bytes) {
  return Bytes.size() > 20 && Bytes[0] == 'g' && Bytes[1] == 'l' && Bytes[2] == 'T' && Bytes[3] == 'F';
}

// Status starts at -1 so that an untouched outcome differs from status 0, which a refused address
// reports. Both Bind methods capture this, so the object must not move or die while a download can
// still call back.
struct FDownload {
  bool bDone = false;
  bool bOk = false;
  int32_t Status = -1;
  int Calls = 0;
  std::vector<uint64_t> Progress;
  FLumivaleOnDownload Bind() {
    return [this](bool bInOk, int32_t InStatus) {
      bDone = true;
      bOk = bInOk;
      Status = InStatus;
      ++Calls;
    };
  }
  FLumivaleOnProgress BindProgress() {
    return [this](uint64_t Received, uint64_t Total) {
      // File downloads report a total of 0 in these tests, whereas an export's last progress call
      // gives the full body size as its total.
      EXPECT_EQ(Total, 0u);
      Progress.push_back(Received);
    };
  }
};

class ExportTest : public PlatformClientTest {
 protected:
  void SetUp() override {
    PlatformClientTest::SetUp();
    File = Home.Path() + "/download.bin";
  }
  std::string FileAddress(const std::string& Path) const { return Server.GetBaseUrl() + Path; }
  // Rebuilds the expected content from the platform's own per-index function, so a file put
  // together from two requests can be compared byte for byte.
  std::vector<uint8_t> Generated(uint64_t Size) const {
    std::vector<uint8_t> Out(Size);
    for (uint64_t i = 0; i < Size; ++i) Out[i] = FTestPlatform::GeneratedFileByte(i);
    return Out;
  }
  std::string File;
};

TEST_F(ExportTest, ADriveModelIsExportedAsBinaryGltfWithProgressAndItsHeaders) {
  SignIn();
  FResponseOutcome Outcome;
  uint64_t Received = 0, Total = 0;
  // Overwrites the counts on each call, so what is left at the end is the last report; both
  // numbers must then equal the body size.
  Client->ExportScene(102, Outcome.Bind(), [&](uint64_t R, uint64_t T) {
    Received = R;
    Total = T;
  });
  ASSERT_TRUE(PumpUntil([&] { return Outcome.Done(); }));
  const FLumivaleResponse& Answer = Outcome.Last();
  ASSERT_TRUE(Answer.Ok) << Answer.Status;
  EXPECT_TRUE(IsGlb(Answer.Body));
  EXPECT_EQ(Answer.FileVersion, "1");
  // The escapes are the UTF-8 bytes of an en dash, so the title has to arrive as UTF-8 text, not
  // as escaped header text.
  EXPECT_EQ(Answer.ExportTitle, "Lounge sofa \xE2\x80\x93 linen");
  EXPECT_EQ(Received, Answer.Body.size());
  EXPECT_EQ(Total, Answer.Body.size());
  // Compares the whole body as text, so key order, tabs and CR LF line ends are part of what is
  // checked. A change of JSON writer settings breaks this even if the meaning stays the same.
  EXPECT_EQ(Server.RequestsTo("POST", "/api/3d/export").back().Body,
            "{\r\n\t\"source\":\r\n\t{\r\n\t\t\"kind\": \"scene\",\r\n\t\t\"resourceId\": 102\r\n\t},\r\n"
            "\t\"format\": \"glb\",\r\n\t\"material_tier\": \"render\"\r\n}");
}

// Runs four exports at once. They may reach the server in any order, so the test waits for all of
// them and then sorts the recorded bodies by content rather than by position.
TEST_F(ExportTest, DemosAndFollowedSourcesAreExportedWithTheirBodies) {
  SignIn();
  FResponseOutcome Plain, Presented, Unchanged, NoSource;
  Client->ExportConfigurator("cfg-cabin", nullptr, Plain.Bind(), nullptr);
  const FJsonValue Presentation = {{"camera", "front"}};
  Client->ExportConfigurator("cfg-pavilion", &Presentation, Presented.Bind(), nullptr);
  // The scene is still at version "1", the version named here, so the answer is 304 and not a
  // model.
  Client->ExportUnlessVersion(R"({"kind": "scene", "resourceId": 101})", "1", Unchanged.Bind());
  // Text that is not a JSON object is not refused locally: the request goes out without a source
  // and the server answers 422. The empty version is still sent, as an empty string.
  Client->ExportUnlessVersion("not an object", "", NoSource.Bind());
  ASSERT_TRUE(PumpUntil([&] { return Plain.Done() && Presented.Done() && Unchanged.Done() && NoSource.Done(); }));
  EXPECT_TRUE(Plain.Last().Ok);
  EXPECT_TRUE(IsGlb(Plain.Last().Body));
  EXPECT_TRUE(Presented.Last().Ok);
  EXPECT_EQ(Unchanged.Last().Status, 304);
  EXPECT_EQ(NoSource.Last().Status, 422);
  // The four bodies, told apart by what each names.
  std::map<std::string, std::string> Bodies;
  for (const auto& R : Server.RequestsTo("POST", "/api/3d/export")) {
    const auto Has = [&](const char* Text) { return R.Body.find(Text) != std::string::npos; };
    // The order of the tests matters only for the last step: a body that names neither demo nor a
    // resourceId is taken for the one without a source.
    const char* Which = Has("cfg-cabin") ? "plain" : Has("cfg-pavilion") ? "presented" : Has("resourceId") ? "unless" : "nosource";
    Bodies[Which] = R.Body;
  }
  EXPECT_EQ(Bodies["plain"].find("presentation"), std::string::npos);
  EXPECT_NE(Bodies["presented"].find("\"presentation\":\r\n\t{\r\n\t\t\"camera\": \"front\""), std::string::npos);
  EXPECT_NE(Bodies["unless"].find("\"unless_version\": \"1\""), std::string::npos);
  EXPECT_EQ(Bodies["nosource"].find("source"), std::string::npos);
  EXPECT_NE(Bodies["nosource"].find("\"unless_version\": \"\""), std::string::npos);
}

// Both faults strike after 100 bytes, once by dropping the connection and once by falling silent.
// The export must then report status 0 and "unreachable", not the status of an answer it did not
// get in full. File downloads differ: they keep the status they saw.
TEST_F(ExportTest, AnExportCutOffOrStalledIsAFailureNeverASuccess) {
  SignIn();
  for (const ETestFaultKind Kind : {ETestFaultKind::DropAfterBytes, ETestFaultKind::StallAfterBytes}) {
    FTestFault Fault;
    Fault.Method = "POST";
    Fault.PathPrefix = "/api/3d/export";
    Fault.Kind = Kind;
    Fault.Bytes = 100;
    Fault.Seconds = 3;
    Server.AddFault(Fault);
    FResponseOutcome Outcome;
    Client->ExportScene(101, Outcome.Bind(), nullptr);
    // Waits no longer than the 3 s the stall lasts, so the client has to give up by its own limit.
    ASSERT_TRUE(PumpUntil([&] { return Outcome.Done(); }, 3));
    EXPECT_FALSE(Outcome.Last().Ok);
    EXPECT_EQ(Outcome.Last().Status, 0);
    EXPECT_EQ(Outcome.Last().Error, "unreachable");
  }
}

TEST_F(ExportTest, ACancelledExportNeverCompletes) {
  SignIn();
  Server.HoldRequests("/api/3d/export");
  FResponseOutcome Outcome;
  auto Handle = Client->ExportScene(101, Outcome.Bind(), nullptr);
  // Makes sure the request is at the server and unanswered, so that Cancel meets an export really
  // under way.
  ASSERT_TRUE(PumpUntil([&] { return Server.CountHeld() == 1; }));
  Handle->Cancel();
  // Lets the held request go on, so an answer could now arrive; the pumping that follows shows
  // that none reaches the caller.
  Server.StopHolding();
  PumpFor(0.2);
  EXPECT_FALSE(Outcome.Done());
  EXPECT_EQ(Handle->Request, nullptr);
}

TEST_F(ExportTest, ExportFilesByLinkAnswer304WhenTheVersionIsCurrent) {
  // The link holds a slash and a question mark on purpose. Unescaped they would split the path and
  // start a query; the recorded target must carry them as %2F and %3F inside one segment.
  Server.AddExportLink("s/101?x", 101);
  FResponseOutcome Fresh, Current, Unknown;
  Client->DownloadExport(Server.GetBaseUrl(), "s/101?x", Fresh.Bind(), nullptr, "");
  // Finished before the others start, because its FileVersion feeds the second call and because it
  // must be the first request recorded.
  ASSERT_TRUE(PumpUntil([&] { return Fresh.Done(); }));
  EXPECT_TRUE(Fresh.Last().Ok);
  EXPECT_TRUE(IsGlb(Fresh.Last().Body));
  EXPECT_EQ(Fresh.Last().ExportLink, "s/101?x");
  EXPECT_EQ(Fresh.Last().FileVersion, "1");
  Client->DownloadExport(Server.GetBaseUrl(), "s/101?x", Current.Bind(), nullptr, Fresh.Last().FileVersion);
  Client->DownloadExport(Server.GetBaseUrl(), "nothing-here", Unknown.Bind(), nullptr, "7");
  ASSERT_TRUE(PumpUntil([&] { return Current.Done() && Unknown.Done(); }));
  EXPECT_EQ(Current.Last().Status, 304);
  // A 304 is neither a success nor an error: Ok is false and the error text is empty, so callers
  // have to look at the status to tell it from a failure.
  EXPECT_FALSE(Current.Last().Ok);
  EXPECT_EQ(Current.Last().Error, "");
  EXPECT_EQ(Unknown.Last().Status, 404);
  EXPECT_EQ(Unknown.Last().Error, "This link does not lead to a model.");

  // The first went alone; the other two may arrive in either order.
  const auto Sent = Server.RequestsTo("GET", "/api/3d/export/files/");
  ASSERT_EQ(Sent.size(), 3u);
  EXPECT_EQ(Sent[0].Target, "/api/3d/export/files/s%2F101%3Fx");
  EXPECT_FALSE(Sent[0].HasHeader("if-none-match"));
  // The second request for the same link has the same target as the first, and the unknown link
  // does not. If Sent[1] matches Sent[0], the current one is at index 1 and the unknown one at 2,
  // otherwise the other way round. The versions "1" and "7" must arrive in quotes, as HTTP entity
  // tags are written.
  const bool bCurrentFirst = Sent[1].Target == Sent[0].Target;
  EXPECT_EQ(Sent[bCurrentFirst ? 1 : 2].Header("if-none-match"), "\"1\"");
  EXPECT_EQ(Sent[bCurrentFirst ? 2 : 1].Header("if-none-match"), "\"7\"");
  for (const auto& R : Sent) {
    EXPECT_EQ(R.Header("accept"), "model/gltf-binary");
    EXPECT_FALSE(R.HasHeader("authorization"));
  }

  // In the update-required state the download never starts and never completes.
  Client->MarkUpdateRequired({});
  FResponseOutcome Never;
  auto Handle = Client->DownloadExport(Server.GetBaseUrl(), "share-101", Never.Bind(), nullptr, "");
  PumpFor(0.1);
  EXPECT_FALSE(Never.Done());
  EXPECT_EQ(Handle->Request, nullptr);
  // Still the three requests from before, so the refused download did not reach the server.
  EXPECT_EQ(Server.RequestsTo("GET", "/api/3d/export/files/").size(), 3u);
}

// Cuts a file of 3145728 bytes after 1000000, then asks for the rest from that offset. The second
// request must carry "bytes=1000000-", be answered with 206 and append the missing 2145728 bytes.
TEST_F(ExportTest, ADownloadCutInTheMiddleIsAFailureAndItsResumeIsByteIdentical) {
  const uint64_t Size = 3u << 20;
  Server.AddGeneratedFile("/files/building.glb", Size);
  FTestFault Cut;
  Cut.Method = "GET";
  Cut.PathPrefix = "/files/building.glb";
  Cut.Kind = ETestFaultKind::DropAfterBytes;
  Cut.Bytes = 1000000;
  Server.AddFault(Cut);
  FDownload First;
  Client->DownloadFile(FileAddress("/files/building.glb"), File, 0, First.Bind(), nullptr);
  ASSERT_TRUE(PumpUntil([&] { return First.bDone; }));
  EXPECT_FALSE(First.bOk);
  // The status line had arrived before the cut, so 200 is reported along with the failure. Success
  // must be read from bOk, not from the status.
  EXPECT_EQ(First.Status, 200);
  // The size of the partial file is the resume offset, so a failed download has to leave on disk
  // exactly what it received.
  const auto Partial = std::filesystem::file_size(File);
  EXPECT_EQ(Partial, 1000000u);

  FDownload Rest;
  Client->DownloadFile(FileAddress("/files/building.glb"), File, static_cast<int64_t>(Partial), Rest.Bind(), nullptr);
  ASSERT_TRUE(PumpUntil([&] { return Rest.bDone; }));
  EXPECT_TRUE(Rest.bOk);
  EXPECT_EQ(Rest.Status, 206);
  EXPECT_EQ(Server.RequestsTo("GET", "/files/").back().Header("range"), "bytes=1000000-");
  EXPECT_TRUE(ReadFile(File) == Generated(Size));
}

// One file of five bytes, asked for in different starting states. From offset 0 the old, longer
// content is replaced with no tail left over. From offset 2 the file already holds 1 and 2, and
// the 206 answer adds 3, 4, 5. From offset 5 nothing is left to send, so 416 is a failure that
// leaves the complete file as it was.
TEST_F(ExportTest, TheAnswerStatusDecidesWhatTheFileBecomes) {
  Server.AddFile("/files/small.bin", {1, 2, 3, 4, 5});
  struct FCase {
    const char* Name;
    std::string Before;
    int64_t Offset;
    bool bOk;
    int32_t Status;
    std::vector<uint8_t> After;
  };
  const FCase Cases[] = {
      {"fresh download replaces what was there", "old junk that is longer", 0, true, 200, {1, 2, 3, 4, 5}},
      {"resume appends the rest", std::string("\1\2", 2), 2, true, 206, {1, 2, 3, 4, 5}},
      {"resume past the end writes nothing", std::string("\1\2\3\4\5", 5), 5, false, 416, {1, 2, 3, 4, 5}},
  };
  for (const FCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    // The stream is a temporary, closed at the end of this statement, so the starting content is
    // on disk before the download opens the file.
    std::ofstream(File, std::ios::binary | std::ios::trunc) << C.Before;
    FDownload Download;
    Client->DownloadFile(FileAddress("/files/small.bin"), File, C.Offset, Download.Bind(), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return Download.bDone; }));
    EXPECT_EQ(Download.bOk, C.bOk);
    EXPECT_EQ(Download.Status, C.Status);
    EXPECT_EQ(ReadFile(File), C.After);
  }
  FDownload Missing;
  Client->DownloadFile(FileAddress("/files/none.bin"), File, 0, Missing.Bind(), nullptr);
  ASSERT_TRUE(PumpUntil([&] { return Missing.bDone; }));
  EXPECT_FALSE(Missing.bOk);
  EXPECT_EQ(Missing.Status, 404);
}

// The test thread does not pump while 8388608 bytes arrive, so progress reports gather. They must
// merge into a single queued task that carries the newest count, not one task for each piece.
TEST_F(ExportTest, ProgressPiledUpOnTheHttpThreadReachesTheGameThreadAsOneCall) {
  const uint64_t Size = 8u << 20;
  Server.AddGeneratedFile("/files/big.bin", Size);
  FDownload Download;
  Client->DownloadFile(FileAddress("/files/big.bin"), File, 0, Download.Bind(), Download.BindProgress());
  // No frame runs meanwhile: the game thread then finds one progress task and the end.
  (void)WaitUntil([] { return FGameThreadTasks::NumQueued() >= 2; });
  ASSERT_TRUE(PumpUntil([&] { return Download.bDone; }));
  EXPECT_TRUE(Download.bOk);
  EXPECT_EQ(Download.Progress, std::vector<uint64_t>{Size});
}

TEST_F(ExportTest, ACancelledDownloadCallsNothingMoreAndKeepsItsPartialFile) {
  Server.AddGeneratedFile("/files/stall.bin", 1u << 20);
  FTestFault Stall;
  Stall.Method = "GET";
  Stall.PathPrefix = "/files/stall.bin";
  Stall.Kind = ETestFaultKind::StallAfterBytes;
  Stall.Bytes = 5000;
  Stall.Seconds = 5;
  Server.AddFault(Stall);
  FDownload Download;
  auto Handle = Client->DownloadFile(FileAddress("/files/stall.bin"), File, 0, Download.Bind(), Download.BindProgress());
  // The empty test guards back(), which must not be called on an empty vector. Once 5000 is
  // reported, the transfer is known to be sitting in the stall.
  ASSERT_TRUE(PumpUntil([&] { return !Download.Progress.empty() && Download.Progress.back() == 5000; }));
  Handle->Cancel();
  // The request is let go some time after Cancel, so this has to pump for it. Two seconds is less
  // than the stall of five, so the release cannot simply be the stall running out.
  EXPECT_TRUE(PumpUntil([&] { return Handle->Request == nullptr; }, 2));
  PumpFor(0.1);
  EXPECT_FALSE(Download.bDone);
  EXPECT_EQ(Handle->Request, nullptr);
  // The bytes received so far stay on disk after a cancel.
  EXPECT_EQ(std::filesystem::file_size(File), 5000u);
}

TEST_F(ExportTest, OnlyWebAddressesThatAreSafeToFetchAreDownloaded) {
  Server.AddFile("/files/small.bin", {9});
  const std::string Port = std::to_string(Server.GetPort());
  struct FCase {
    std::string Address;
    bool bFetched;
  };
  const FCase Cases[] = {
      {"http://localhost:" + Port + "/files/small.bin", true},
      {"HTTP://127.0.0.1:" + Port + "/files/small.bin", true},
      {"http://example.invalid/files/small.bin", false},
      {"http://127.0.0.1@example.invalid/files/small.bin", false},
      {"file:///etc/hostname", false},
      {"ftp://127.0.0.1:" + Port + "/files/small.bin", false},
      {"", false},
  };
  for (const FCase& C : Cases) {
    SCOPED_TRACE(C.Address);
    FDownload Download;
    Client->DownloadFile(C.Address, File, 0, Download.Bind(), nullptr);
    if (!C.bFetched) {
      // A refusal is reported like any other result, through the callback and on a later pump, so
      // a caller does not get its callback run inside its own DownloadFile call.
      EXPECT_FALSE(Download.bDone) << "answered inside the call";
      ASSERT_TRUE(PumpUntil([&] { return Download.bDone; }));
      EXPECT_FALSE(Download.bOk);
      EXPECT_EQ(Download.Status, 0);
      continue;
    }
    ASSERT_TRUE(PumpUntil([&] { return Download.bDone; }));
    EXPECT_TRUE(Download.bOk);
  }
}

}  // namespace
