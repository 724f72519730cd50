// The live events stream: the splitter on a table of bodies cut into pieces, and the stream
// itself against the test platform (events, ends, silence, cancel, the headers it carries).
#include "Platform/LumivaleEventStream.h"
#include "PlatformFixture.h"

namespace {

// Pieces and Expected run in step: Expected[i] is what the call that feeds Pieces[i] must return,
// so both lists need the same length. An empty inner list means that piece gives no name yet.
struct FSplitCase {
  const char* Name;
  std::vector<std::string> Pieces;
  // The names each piece gives, in order.
  std::vector<std::vector<std::string>> Expected;
};

// Copies by length, not up to a terminator, so the case that ends in a zero byte reaches the
// parser whole.
std::vector<uint8_t> Bytes(const std::string& Text) { return {Text.begin(), Text.end()}; }

// What one stream told its caller.
struct FStreamLog {
  std::vector<std::string> Names;
  int Ends = 0;
  // The callback points back to this log, so the log must stay alive and unmoved for as long as
  // the stream can still call it.
  FLumivaleOnEvent BindEvent() {
    return [this](const std::string& Name) { Names.push_back(Name); };
  }
  std::function<void()> BindEnd() {
    return [this] { ++Ends; };
  }
  bool Heard(const std::string& Name) const { return std::find(Names.begin(), Names.end(), Name) != Names.end(); }
};

}  // namespace

// Each case feeds its pieces in turn and checks the names after every one. In "separator split"
// the first piece stops at CR LF CR, which is not yet an empty line, so it gives nothing; the lone
// LF completes it and gives "a". LF CR LF does not cut, so there both names come out together once
// the final LF LF arrives. A block with no empty line after it, such as the last "event: c", is
// not reported.
TEST(ParseEventStream, CutsBlocksAtEmptyLinesOnly) {
  const std::vector<FSplitCase> Cases = {
      {"LF", {"event: model.changed\ndata: {\"version\":\"2\"}\n\n"}, {{"model.changed"}}},
      {"CR LF", {"event: model.changed\r\ndata: {}\r\n\r\n"}, {{"model.changed"}}},
      {"three pieces", {"event: conn", "ected\ndata: {}\n", "\n"}, {{}, {}, {"connected"}}},
      {"separator split", {"event: a\r\n\r", "\n"}, {{}, {"a"}}},
      {"capitals and spaces", {"EVENT:    connected   \n\n"}, {{"connected"}}},
      {"two names in one block", {"event: a\nevent: b\n\n"}, {{"a", "b"}}},
      {"no name", {"data: {}\nid: 7\n\n"}, {{}}},
      {"comment", {": keep-alive\n\n"}, {{}}},
      {"LF CR LF is no separator", {"event: a\n\r\nevent: b\n", "\n"}, {{}, {"a", "b"}}},
      {"CR line ends inside a block", {"event: a\revent: b\n\n"}, {{"a", "b"}}},
      {"several blocks in one piece", {"event: a\n\nevent: b\r\n\r\n: x\n\nevent: c"}, {{"a", "b"}}},
      {"last byte zero", {std::string("event: a\0", 9) + "\n\n"}, {{"a"}}},
  };
  for (const FSplitCase& Case : Cases) {
    // Carries the unfinished tail from one call to the next, so it is new for each case but shared
    // by the pieces of one.
    std::vector<uint8_t> Pending;
    for (size_t i = 0; i < Case.Pieces.size(); ++i) {
      const std::vector<uint8_t> Piece = Bytes(Case.Pieces[i]);
      EXPECT_EQ(ParseEventStream(Pending, Piece.data(), Piece.size()), Case.Expected[i]) << Case.Name << ", piece " << i;
    }
  }
}

// Bytes that are not valid UTF-8 must neither lose the block nor stop the parser. Only the
// readable "a" is checked; what becomes of the two bad bytes is left open. Pending must then hold
// exactly the text after the empty line, ready for the next piece.
TEST(ParseEventStream, KeepsAnUnfinishedBlockAndSurvivesBrokenText) {
  std::vector<uint8_t> Pending;
  const std::vector<uint8_t> Piece = Bytes("event: \xff\xfe a\n\nevent: half");
  const auto Names = ParseEventStream(Pending, Piece.data(), Piece.size());
  ASSERT_EQ(Names.size(), 1u);
  EXPECT_NE(Names[0].find('a'), std::string::npos);
  EXPECT_EQ(std::string(Pending.begin(), Pending.end()), "event: half");
}

class EventStreamTest : public PlatformClientTest {};

TEST_F(EventStreamTest, LinkStreamTellsConnectedAndChangesAndEndsWhenClosed) {
  SignIn();
  FStreamLog Log;
  // The false asks for a stream without the session: the checks at the end find no authorization
  // and no organisation header, even after SignIn.
  auto Handle = Client->OpenEventsRequest(Server.GetBaseUrl(), "link=share-101", false, Log.BindEvent(), Log.BindEnd());
  ASSERT_TRUE(PumpUntil([&] { return Log.Heard("connected"); }));
  // The change is made only after "connected" was heard, so it falls into a stream that is already
  // open.
  Server.SetModelVersion("101", "2");
  ASSERT_TRUE(PumpUntil([&] { return Log.Heard("model.changed"); }));
  EXPECT_EQ(Log.Ends, 0);
  Server.CloseEventStreams();
  ASSERT_TRUE(PumpUntil([&] { return Log.Ends == 1; }));
  // Keeps pumping after the first end, so that a second one would be counted.
  PumpFor(0.2);
  EXPECT_EQ(Log.Ends, 1);
  EXPECT_EQ(Log.Names, (std::vector<std::string>{"connected", "model.changed"}));

  // A shared link's stream carries nothing of the session, though the person is signed in.
  const auto Sent = Server.RequestsTo("GET", "/api/events/stream");
  ASSERT_EQ(Sent.size(), 1u);
  EXPECT_EQ(Sent[0].Target, "/api/events/stream?link=share-101");
  EXPECT_EQ(Sent[0].Header("accept"), "text/event-stream");
  EXPECT_FALSE(Sent[0].HasHeader("authorization"));
  EXPECT_FALSE(Sent[0].HasHeader("x-org-id"));
  EXPECT_EQ(Sent[0].Header("x-korvix-native-app"), "lumivale/linux/1.2.3");
}

TEST_F(EventStreamTest, DriveStreamCarriesTheSessionAndARefusalJustEnds) {
  SignIn();
  // Declared outside the loop below because this stream stays open while the refused ones come and
  // go.
  FStreamLog Watched;
  Client->OpenEventsRequest(Server.GetBaseUrl(), "watch=101", true, Watched.BindEvent(), Watched.BindEnd());
  ASSERT_TRUE(PumpUntil([&] { return Watched.Heard("connected"); }));
  const auto Sent = Server.RequestsTo("GET", "/api/events/stream");
  ASSERT_EQ(Sent.size(), 1u);
  EXPECT_TRUE(Sent[0].HasHeader("authorization"));
  EXPECT_EQ(Sent[0].Header("x-org-id"), "42");

  // 500 and 404 look like any other end to the caller: once, with no names.
  for (const int Status : {500, 404}) {
    Server.AddFault(StatusFault("GET", "/api/events/stream", Status, R"({"message":"no"})"));
    FStreamLog Refused;
    Client->OpenEventsRequest(Server.GetBaseUrl(), "watch=101", true, Refused.BindEvent(), Refused.BindEnd());
    // Waiting for the end also matters for lifetime: Refused goes out of scope with each round,
    // and its callbacks point into it.
    ASSERT_TRUE(PumpUntil([&] { return Refused.Ends == 1; })) << Status;
    EXPECT_TRUE(Refused.Names.empty()) << Status;
  }
}

TEST_F(EventStreamTest, KeepAlivesHoldTheStreamOpenAndSilenceEndsIt) {
  // With a keep-alive every 0.2 s, about three fit into one idle limit of 0.6 s. The 1.5 s of
  // pumping below spans more than two idle limits, so a stream that did not count comment lines as
  // data would have ended by then.
  Client->Timeouts.EventsIdleSeconds = 0.6;
  Server.SetEventKeepAliveSeconds(0.2);
  FStreamLog Log;
  Client->OpenEventsRequest(Server.GetBaseUrl(), "link=share-102", false, Log.BindEvent(), Log.BindEnd());
  ASSERT_TRUE(PumpUntil([&] { return Log.Heard("connected"); }));
  PumpFor(1.5);
  EXPECT_EQ(Log.Ends, 0) << "comment lines count as data";
  EXPECT_EQ(Log.Names, std::vector<std::string>{"connected"});

  // The next keep-alive is now far beyond the idle limit, so the end has to come from the silence
  // itself, well within the 3 s allowed.
  Server.SetEventKeepAliveSeconds(100);
  ASSERT_TRUE(PumpUntil([&] { return Log.Ends == 1; }, 3.0));
}

// Nothing may pump between the open and the Cancel, or "connected" would already be delivered and
// the log would not be empty.
TEST_F(EventStreamTest, CancelDropsNamesOnTheirWayAndTheEnd) {
  FStreamLog Log;
  auto Handle = Client->OpenEventsRequest(Server.GetBaseUrl(), "link=share-103", false, Log.BindEvent(), Log.BindEnd());
  ASSERT_TRUE(Server.WaitForOpenEventStreams(1));
  Server.SetModelVersion("103", "5");
  // The names reach the game thread's queue, but the game thread has not run it yet.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  Handle->Cancel();
  PumpFor(0.5);
  EXPECT_TRUE(Log.Names.empty());
  EXPECT_EQ(Log.Ends, 0);
}

TEST_F(EventStreamTest, NothingIsOpenedOnceAnUpdateIsRequired) {
  Client->bUpdateRequired = true;
  FStreamLog Log;
  auto Handle = Client->OpenEventsRequest(Server.GetBaseUrl(), "link=share-101", false, Log.BindEvent(), Log.BindEnd());
  // A handle comes back even though no request is made, and the caller is not told of an end
  // either.
  ASSERT_TRUE(Handle);
  PumpFor(0.3);
  EXPECT_TRUE(Server.RequestsTo("", "/api/events").empty());
  EXPECT_EQ(Log.Ends, 0);
}
