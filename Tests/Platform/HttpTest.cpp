/*
 * Tests the HTTP layer against a real httplib server listening on a free loopback port in the same
 * process. The test thread plays the game thread, the server handles requests on its own threads,
 * and transfers run on the HTTP thread. Completions are normally posted to the game thread's
 * queue, so a test sees them only while it pumps; one test asks for delivery on the HTTP thread
 * and must wait without pumping. Some handlers block until the fixture stops, which makes the
 * order of the teardown matter.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "Loop/GameThreadTasks.h"
#include "PumpUntil.h"
#include "Http/HttpManager.h"

namespace {

// Plain fields are enough because the completion runs on the test thread, inside the pump.
// Response is null when bConnected is false, so check that before using it.
struct FOutcome {
  bool bDone = false;
  bool bConnected = false;
  FHttpResponsePtr Response;
};

// Collects a body on the HTTP thread, noting the status it had seen before the first piece and
// how it was finished.
class FRecordingStream : public IHttpBodyStream {
 public:
  // Set by the test's status callback; 0 means no status has been seen yet.
  std::atomic<int> StatusSeen{0};
  // -1 means no piece has arrived yet. If a piece came before the status, this would end up as 0
  // and not 200.
  std::atomic<int> StatusAtFirstPiece{-1};
  // A plain string written on the HTTP thread. The test may read it only after it has seen its
  // atomic done flag, which is stored after the last write.
  std::string Bytes;
  std::atomic<int> Finishes{0};
  std::atomic<bool> bArrived{false};
  std::atomic<size_t> BytesAtFinish{0};
  void Serialize(const uint8_t* Data, size_t Size) override {
    // Only the first piece records the status; later ones find a value of 0 or more and leave it
    // alone.
    if (StatusAtFirstPiece.load() < 0) StatusAtFirstPiece.store(StatusSeen.load());
    Bytes.append(reinterpret_cast<const char*>(Data), Size);
  }
  void Finished(bool bInArrived) override {
    bArrived.store(bInArrived);
    // Keeps the size at the moment of finishing, so a piece delivered afterwards would show as a
    // difference from the full length.
    BytesAtFinish.store(Bytes.size());
    ++Finishes;
  }
};

class HttpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Server.Get("/echo", [](const httplib::Request& Req, httplib::Response& Res) { Echo(Req, Res); });
    Server.Post("/echo", [](const httplib::Request& Req, httplib::Response& Res) { Echo(Req, Res); });
    Server.Put("/echo", [](const httplib::Request& Req, httplib::Response& Res) { Echo(Req, Res); });
    Server.Delete("/echo", [](const httplib::Request& Req, httplib::Response& Res) { Echo(Req, Res); });
    // Leads to the same host over plain http, which the redirect test relies on.
    Server.Get("/redirect", [](const httplib::Request&, httplib::Response& Res) { Res.set_redirect("/echo", 302); });
    Server.Get("/big", [](const httplib::Request&, httplib::Response& Res) {
      Res.set_content(std::string(4 << 20, 'x'), "application/octet-stream");
    });
    // Promises 1000 bytes but sends ten. The next call comes with offset 10, blocks until the
    // fixture stops, then returns false to abandon the answer. A client therefore sees a good
    // status and a body that stops.
    Server.Get("/stall", [this](const httplib::Request&, httplib::Response& Res) {
      Res.set_content_provider(1000, "text/plain", [this](size_t Offset, size_t, httplib::DataSink& Sink) {
        if (Offset == 0) return Sink.write("0123456789", 10);
        WaitForStop();
        return false;
      });
    });
    // Blocks before anything is sent, so the client does not get even a status line.
    Server.Get("/late", [this](const httplib::Request&, httplib::Response& Res) {
      WaitForStop();
      Res.set_content("late", "text/plain");
    });
    // Binding comes before the server thread starts, so the port is known to the test and
    // connections are already possible.
    Port = Server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(Port, 0);
    ServerThread = std::thread([this] { Server.listen_after_bind(); });
    // A stop before the server loop runs would be lost, so wait until it runs.
    while (!Server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The manager gets its way to the game thread from here: completions become tasks that
    // PumpUntil runs.
    Http = FHttpManager::Create([](std::function<void()> Task) { FGameThreadTasks::Post(std::move(Task)); });
  }

  void TearDown() override {
    // Has to come first. It frees the handlers waiting in WaitForStop, which would otherwise hold
    // up the join at the end, since the listening call waits for its workers before it returns.
    bStopping.store(true);
    Http.reset();
    Server.stop();
    // A thread object that is still joinable when destroyed ends the process, so the join must
    // happen before the fixture goes away.
    ServerThread.join();
  }

  // Sends back what the server received, as headers and body. The status is 201 so that it cannot
  // be mistaken for a default 200, and "none" tells a missing Content-Type from an empty one.
  static void Echo(const httplib::Request& Req, httplib::Response& Res) {
    Res.status = 201;
    Res.set_header("X-Echo-Verb", Req.method);
    Res.set_header("X-Echo-Content-Type", Req.has_header("Content-Type") ? Req.get_header_value("Content-Type") : "none");
    Res.set_header("X-Echo-Token", Req.get_header_value("X-Token"));
    Res.set_content(Req.body, "text/plain");
  }

  void WaitForStop() const {
    (void)WaitUntil([this] { return bStopping.load(); });
  }

  std::string Url(const char* Path) const { return "http://127.0.0.1:" + std::to_string(Port) + Path; }

  // Sets the completion before starting the request, replacing one set earlier, so tests that need
  // their own completion do not use this. The outcome is shared with the callback, so a completion
  // that arrives after the test has given up still writes to living memory.
  std::shared_ptr<FOutcome> Send(const FHttpRequestPtr& Request) {
    auto Outcome = std::make_shared<FOutcome>();
    Request->OnProcessRequestComplete = [Outcome](FHttpRequestPtr, FHttpResponsePtr Response, bool bConnected) {
      Outcome->bDone = true;
      Outcome->bConnected = bConnected;
      Outcome->Response = std::move(Response);
    };
    EXPECT_TRUE(Request->ProcessRequest());
    return Outcome;
  }

  httplib::Server Server;
  std::thread ServerThread;
  std::atomic<bool> bStopping{false};
  int Port = 0;
  std::shared_ptr<FHttpManager> Http;
};

TEST_F(HttpTest, VerbsHeadersAndBodiesTravelBothWays) {
  struct FCase {
    const char* Verb;
    std::string Body;
    const char* ContentType;  // nullptr: none set
  };
  const FCase Cases[] = {{"GET", "", nullptr},
                         {"POST", "{\"a\": 1}", "application/json"},
                         {"POST", "", nullptr},
                         {"PUT", std::string("\0\1\2", 3), "application/octet-stream"},
                         {"DELETE", "", nullptr}};
  for (const FCase& C : Cases) {
    auto Request = Http->CreateRequest();
    Request->SetVerb(C.Verb);
    Request->SetURL(Url("/echo"));
    Request->SetHeader("X-Token", "first");
    // Header names ignore case, so this replaces the value above rather than adding a second
    // header.
    Request->SetHeader("x-token", "replaced");
    if (C.ContentType) Request->SetHeader("Content-Type", C.ContentType);
    Request->SetContentAsString(C.Body);
    auto Outcome = Send(Request);
    ASSERT_TRUE(PumpUntil([&] { return Outcome->bDone; })) << C.Verb;
    ASSERT_TRUE(Outcome->bConnected) << C.Verb;
    EXPECT_EQ(Outcome->Response->GetResponseCode(), 201);
    EXPECT_EQ(Outcome->Response->GetHeader("x-echo-verb"), C.Verb);
    EXPECT_EQ(Outcome->Response->GetHeader("X-Echo-Token"), "replaced");
    // When no type was set the server must have seen none, so the client may not add one of its
    // own, even to a POST.
    EXPECT_EQ(Outcome->Response->GetHeader("X-Echo-Content-Type"), C.ContentType ? C.ContentType : "none") << C.Verb;
    EXPECT_EQ(Outcome->Response->GetContentAsString(), C.Body);
    EXPECT_EQ(Outcome->Response->GetContentLength(), static_cast<int64_t>(C.Body.size()));
  }
}

// Without following, the 302 itself is the answer. With following, the answer is the 201 from
// /echo. With following limited to https, the plain http target ends the request without any
// response, which the last check counts as status 0.
TEST_F(HttpTest, RedirectsComeBackUnlessFollowingIsAsked) {
  struct FCase {
    bool bFollow;
    bool bHttpsOnly;
    bool bConnected;
    int32_t Status;
  };
  // The redirect leads to plain http, which a request limited to https redirects refuses.
  for (const FCase& C : {FCase{false, false, true, 302}, FCase{true, false, true, 201}, FCase{true, true, false, 0}}) {
    auto Request = Http->CreateRequest();
    Request->SetURL(Url("/redirect"));
    Request->SetFollowRedirects(C.bFollow, C.bHttpsOnly);
    auto Outcome = Send(Request);
    ASSERT_TRUE(PumpUntil([&] { return Outcome->bDone; }));
    EXPECT_EQ(Outcome->bConnected, C.bConnected);
    EXPECT_EQ(Outcome->Response ? Outcome->Response->GetResponseCode() : 0, C.Status);
  }
}

TEST_F(HttpTest, OnlyWebAddressesAreFetched) {
  for (const char* Address : {"file:///etc/hostname", "ftp://127.0.0.1/x", "gopher://127.0.0.1/", "not an address"}) {
    auto Request = Http->CreateRequest();
    Request->SetURL(Address);
    // Send also expects ProcessRequest to return true, so a refused address is not an immediate
    // error: it is started like the others and fails through its completion.
    auto Outcome = Send(Request);
    ASSERT_TRUE(PumpUntil([&] { return Outcome->bDone; })) << Address;
    EXPECT_FALSE(Outcome->bConnected) << Address;
    EXPECT_EQ(Outcome->Response, nullptr);
  }
}

TEST_F(HttpTest, TimeOutsEndTheRequestWithoutAnAnswer) {
  // A 0 in Total or Activity marks the limit that is not being tried in that row.
  struct FCase {
    const char* Path;
    double Total;
    double Activity;
  };
  // A body that stops after ten bytes ends by the activity limit; an answer that never starts by
  // either limit.
  const FCase Cases[] = {{"/stall", 0, 0.3}, {"/late", 0.3, 0}, {"/late", 0, 0.3}};
  for (const FCase& C : Cases) {
    auto Request = Http->CreateRequest();
    Request->SetURL(Url(C.Path));
    Request->SetTimeout(C.Total);
    Request->SetActivityTimeout(C.Activity);
    const auto Start = std::chrono::steady_clock::now();
    auto Outcome = Send(Request);
    ASSERT_TRUE(PumpUntil([&] { return Outcome->bDone; }, 5)) << C.Path;
    EXPECT_FALSE(Outcome->bConnected);
    // In the /stall case a status and ten bytes had already arrived, yet a timed-out request hands
    // over no partial response.
    EXPECT_EQ(Outcome->Response, nullptr);
    // The limits are 0.3 s, so this leaves plenty of room for a slow machine while still catching
    // a request that ignored them.
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count(), 4.0);
  }
}

TEST_F(HttpTest, CancelEndsARunningRequestOnce) {
  auto Request = Http->CreateRequest();
  Request->SetURL(Url("/late"));
  int Completions = 0;
  // Starts as true so that the false expected at the end can only have come from the completion.
  bool bConnected = true;
  // Captures locals by reference, so the test has to see the completion before it returns.
  Request->OnProcessRequestComplete = [&](FHttpRequestPtr, FHttpResponsePtr, bool bWasConnected) {
    ++Completions;
    bConnected = bWasConnected;
  };
  ASSERT_TRUE(Request->ProcessRequest());
  EXPECT_FALSE(Request->ProcessRequest());  // a request runs once
  Request->CancelRequest();
  ASSERT_TRUE(PumpUntil([&] { return Completions > 0; }));
  // Cancelling a request that has already completed must do nothing; the short pump afterwards
  // would show a second completion.
  Request->CancelRequest();
  PumpFor(0.1);
  EXPECT_EQ(Completions, 1);
  EXPECT_FALSE(bConnected);
}

// Checks the order of three callbacks on the HTTP thread: the status, then the body pieces, then
// Finished, all before the completion. The counters are atomic because the test thread reads them
// while it is not the one writing.
TEST_F(HttpTest, BodyStreamOnTheHttpThreadSeesTheStatusFirstAndIsFinishedBeforeTheCompletion) {
  auto Stream = std::make_shared<FRecordingStream>();
  auto Request = Http->CreateRequest();
  Request->SetURL(Url("/big"));
  Request->SetDelegateThreadPolicy(EHttpDelegateThread::HttpThread);
  Request->SetResponseBodyStream(Stream);
  Request->OnStatusCodeReceived = [Stream](FHttpRequestPtr, int32_t Status) { Stream->StatusSeen.store(Status); };
  std::atomic<bool> bDone{false};
  // Starts as true, the wrong answer, so the check fails unless the completion really ran on
  // another thread.
  std::atomic<bool> bOnGameThread{true};
  FHttpResponsePtr Response;
  std::atomic<int> FinishesAtCompletion{-1};
  Request->OnProcessRequestComplete = [&](FHttpRequestPtr, FHttpResponsePtr InResponse, bool) {
    bOnGameThread.store(FGameThreadTasks::IsInGameThread());
    FinishesAtCompletion.store(Stream->Finishes.load());
    Response = InResponse;
    // Stored last, so that once the test thread sees it, the plain Response pointer and the
    // stream's bytes are ready to read.
    bDone.store(true);
  };
  // PumpUntil normally does this, but this test does not pump, and IsInGameThread needs a marked
  // thread to compare with.
  FGameThreadTasks::MarkCurrentThreadAsGameThread();
  ASSERT_TRUE(Request->ProcessRequest());
  // Waits without running posted tasks, so a completion that was queued for the game thread would
  // not arrive and the wait would fail.
  ASSERT_TRUE(WaitUntil([&] { return bDone.load(); }));
  EXPECT_FALSE(bOnGameThread.load());
  EXPECT_EQ(Stream->StatusAtFirstPiece.load(), 200);
  EXPECT_EQ(Stream->Bytes, std::string(4 << 20, 'x'));
  EXPECT_EQ(FinishesAtCompletion.load(), 1);
  EXPECT_TRUE(Stream->bArrived.load());
  EXPECT_EQ(Stream->BytesAtFinish.load(), size_t(4) << 20);
  ASSERT_NE(Response, nullptr);
  EXPECT_TRUE(Response->GetContent().empty());  // the stream took the body
}

TEST_F(HttpTest, ProgressPiledUpBetweenFramesArrivesAsOneCallWithTheNewestCount) {
  auto Request = Http->CreateRequest();
  Request->SetURL(Url("/big"));
  std::vector<uint64_t> Counts;
  int64_t Length = 0;
  // Must be set before Send, which starts the request at once.
  Request->OnRequestProgress = [&](FHttpRequestPtr, uint64_t Received, int64_t ContentLength) {
    Counts.push_back(Received);
    Length = ContentLength;
  };
  auto Outcome = Send(Request);
  // No frame runs while the body arrives: the game thread finds one progress task and the end.
  (void)WaitUntil([] { return FGameThreadTasks::NumQueued() >= 2; });
  ASSERT_TRUE(PumpUntil([&] { return Outcome->bDone; }));
  // Many pieces make up the 4194304 bytes, but one call with the final count is all that may reach
  // the game thread. The announced length comes along with it.
  EXPECT_EQ(Counts, std::vector<uint64_t>{4u << 20});
  EXPECT_EQ(Length, 4 << 20);
}

}  // namespace
