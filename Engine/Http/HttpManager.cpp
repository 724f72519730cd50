/*
 * Runs HTTP transfers on one worker thread through a libcurl multi handle. Start copies a request
 * into a transfer and queues it; the thread's loop begins it, libcurl feeds its headers and body
 * back through the callbacks, and Finish takes it out and delivers the completion. Callers on
 * other threads touch only the two queues and the stop flag, under the mutex, then wake the loop.
 * The running transfers and their curl handles belong to the worker thread, so they need no lock.
 */
#include "Http/HttpManager.h"

#include <curl/curl.h>
#include <strings.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "Core/ApplicationIdentity.h"
#include "Loop/GameThreadTasks.h"
#include "Core/Utf8.h"

namespace {

using FClock = std::chrono::steady_clock;

// The newest byte count of a transfer whose progress goes to the game thread; at most one
// progress task waits there at a time.
struct FProgressSlot {
  std::atomic<uint64_t> Latest{0};
  // Stays -1 until the final headers give a usable length.
  std::atomic<int64_t> Length{-1};
  std::atomic<bool> bPending{false};
};

std::string Trim(const std::string& Text) { return TrimBlanks(Text); }

bool HasHeader(const std::vector<std::pair<std::string, std::string>>& Headers, const char* Name) {
  for (const auto& Header : Headers)
    if (EqualsIgnoreCaseAscii(Header.first, Name)) return true;
  return false;
}

}  // namespace

// One request on its way, with its own copy of the settings, so later changes to the request do
// not reach the HTTP thread. It holds the request alive until the transfer ends.
struct FHttpTransfer {
  uint64_t Id = 0;
  FHttpRequestPtr Request;
  FHttpRequest::FOnComplete OnComplete;
  FHttpRequest::FOnProgress OnProgress;
  FHttpRequest::FOnStatus OnStatus;
  EHttpDelegateThread Policy = EHttpDelegateThread::GameThread;
  std::shared_ptr<IHttpBodyStream> Stream;
  std::string Url;
  std::string Verb;
  // libcurl reads these bytes in place, so they must stay unchanged for as long as the easy handle
  // may send.
  std::vector<uint8_t> Upload;
  std::vector<std::pair<std::string, std::string>> RequestHeaders;
  double TimeoutSeconds = 0;
  double ActivityTimeoutSeconds = 0;
  uint64_t MaxResponseBytes = 0;  // 0: no limit
  bool bFollowRedirects = false;
  bool bRedirectHttpsOnly = false;

  CURL* Easy = nullptr;
  curl_slist* HeaderList = nullptr;
  std::shared_ptr<FHttpResponse> Response = std::make_shared<FHttpResponse>();
  FClock::time_point LastActivity = FClock::now();
  uint64_t Received = 0;
  curl_off_t Sent = 0;
  bool bHeadersDone = false;
  std::shared_ptr<FProgressSlot> Progress = std::make_shared<FProgressSlot>();
  // Points into the manager's FImpl, which outlives each transfer because the destructor joins the
  // thread first.
  FHttpManager::FPostToGameThread* Post = nullptr;

  ~FHttpTransfer() {
    // The handle goes before the list, since it still refers to the list. It must already be out
    // of the multi handle here.
    if (Easy) curl_easy_cleanup(Easy);
    if (HeaderList) curl_slist_free_all(HeaderList);
  }

  // Runs a handler on the thread the request asked for.
  void Deliver(std::function<void()> Task) {
    if (Policy == EHttpDelegateThread::HttpThread)
      Task();
    else
      (*Post)(std::move(Task));
  }

  // Marks the answer as too large; the transfer then ends as failed.
  bool TooLarge() {
    // Set before the transfer fails, so a completion handler can already tell this failure from
    // others.
    Request->bExceededMaxResponseBytes.store(true);
    return false;
  }

  // False stops the transfer (the declared body is larger than allowed).
  bool HeaderLine(const char* Data, size_t Size) {
    LastActivity = FClock::now();
    std::string Line(Data, Size);
    // A prefix test: rfind from position 0 can match only at the start.
    if (Line.rfind("HTTP/", 0) == 0) {
      // A new status line: interim (1xx) or redirect answers before it are forgotten.
      Response->Headers.clear();
      const auto Space = Line.find(' ');
      // "HTTP/1.1 404 Not Found" gives 404, as atoi stops at the blank; a line without a blank
      // gives 0.
      Response->ResponseCode = Space == std::string::npos ? 0 : std::atoi(Line.c_str() + Space + 1);
      bHeadersDone = false;
      return true;
    }
    // An empty line closes a block of headers. Only the block of the final answer goes on to the
    // size check and the status event.
    if (Trim(Line).empty()) {
      const int32_t Code = Response->ResponseCode;
      const bool bInterim = Code >= 100 && Code < 200;
      // With redirects on, a 302 with a Location followed by a 200 reports only the 200. A 302
      // without a Location is itself the final answer.
      const bool bFollowed = bFollowRedirects && Code >= 300 && Code < 400 && !Response->GetHeader("Location").empty();
      if (bInterim || bFollowed) return true;
      bHeadersDone = true;
      const std::string Length = Response->GetHeader("Content-Length");
      char* End = nullptr;
      const long long Parsed = Length.empty() ? -1 : std::strtoll(Length.c_str(), &End, 10);
      // The whole text must be a number: "1234" gives 1234, while "12x", a negative or a missing
      // length gives -1, meaning unknown.
      Response->ContentLength = (End && *End == '\0' && Parsed >= 0) ? Parsed : -1;
      Progress->Length.store(Response->ContentLength);
      // A HEAD answer may declare the length of a body it never sends, so that length must not
      // count against the limit.
      if (MaxResponseBytes > 0 && Verb != "HEAD" && Response->ContentLength > 0 && static_cast<uint64_t>(Response->ContentLength) > MaxResponseBytes)
        return TooLarge();
      if (Stream && MaxResponseBytes > 0 && Verb != "HEAD" && Response->ContentLength > 0) Stream->Expect(static_cast<uint64_t>(Response->ContentLength));
      // The task holds its own copies, because the transfer may be gone by the time it runs.
      if (OnStatus) Deliver([Callback = OnStatus, Req = Request, Code] { Callback(Req, Code); });
      return true;
    }
    const auto Colon = Line.find(':');
    if (Colon == std::string::npos) return true;
    // Split at the first colon only, so "X: a:b" keeps "a:b" as its value.
    Response->Headers.emplace_back(Trim(Line.substr(0, Colon)), Trim(Line.substr(Colon + 1)));
    return true;
  }

  // False stops the transfer (more bytes than allowed).
  bool Body(const char* Data, size_t Size) {
    LastActivity = FClock::now();
    Received += Size;
    // Checked before the piece is stored, which also covers answers without a declared length.
    // With a limit of 100, pieces of 60 and 50 stop at 110, and the second is never passed on.
    if (MaxResponseBytes > 0 && Received > MaxResponseBytes) return TooLarge();
    if (Stream)
      Stream->Serialize(reinterpret_cast<const uint8_t*>(Data), Size);
    else
      Response->Content.insert(Response->Content.end(), Data, Data + Size);
    if (!OnProgress) return true;
    if (Policy == EHttpDelegateThread::HttpThread) {
      OnProgress(Request, Received, Response->ContentLength);
      return true;
    }
    Progress->Latest.store(Received);
    // If a task is already waiting it will pick up the count just stored. Pieces bringing the
    // total to 100 and then 250 before the task runs cause one call, with 250.
    if (Progress->bPending.exchange(true)) return true;
    (*Post)([Slot = Progress, Callback = OnProgress, Req = Request] {
      // Cleared before Latest is read: a count stored after the read then finds the flag down and
      // posts a new task. The other way round, the newest count could be lost.
      Slot->bPending.store(false);
      Callback(Req, Slot->Latest.load(), Slot->Length.load());
    });
    return true;
  }
};

namespace {

// Answering fewer bytes than given makes libcurl end the transfer with an error.
size_t OnCurlHeader(char* Data, size_t Size, size_t Count, void* User) {
  return static_cast<FHttpTransfer*>(User)->HeaderLine(Data, Size * Count) ? Size * Count : 0;
}

size_t OnCurlWrite(char* Data, size_t Size, size_t Count, void* User) {
  return static_cast<FHttpTransfer*>(User)->Body(Data, Size * Count) ? Size * Count : 0;
}

void InitCurlOnce() {
  static std::once_flag Once;
  std::call_once(Once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Bytes going out count as activity too: a large body on a slow link is not a stalled request.
int OnCurlTransferInfo(void* Data, curl_off_t, curl_off_t, curl_off_t, curl_off_t UploadNow) {
  auto* T = static_cast<FHttpTransfer*>(Data);
  // libcurl calls this even when nothing moves, so only a changed count may refresh the activity
  // time; otherwise a stalled upload would never time out.
  if (UploadNow != T->Sent) {
    T->Sent = UploadNow;
    T->LastActivity = FClock::now();
  }
  return 0;
}

}  // namespace

struct FHttpManager::FImpl {
  FPostToGameThread Post;
  CURLM* Multi = nullptr;
  std::thread Thread;
  std::mutex Mutex;
  std::vector<std::unique_ptr<FHttpTransfer>> Incoming;  // guarded by Mutex
  std::vector<uint64_t> Cancels;                      // guarded by Mutex
  bool bStop = false;                                 // guarded by Mutex
  // Starts at 1, so no transfer has the 0 that a request holds before it starts.
  std::atomic<uint64_t> NextId{1};
  std::map<uint64_t, std::unique_ptr<FHttpTransfer>> Running;  // HTTP thread only

  void Run();
  void Begin(std::unique_ptr<FHttpTransfer> Transfer);
  void Finish(uint64_t Id, bool bConnected);
  void Configure(FHttpTransfer& Transfer);
};

// Gives libcurl raw pointers to the transfer and its members. They stay valid because the map owns
// the transfer through a pointer and never moves the object itself.
void FHttpManager::FImpl::Configure(FHttpTransfer& T) {
  CURL* E = T.Easy;
  curl_easy_setopt(E, CURLOPT_URL, T.Url.c_str());
  curl_easy_setopt(E, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(E, CURLOPT_REDIR_PROTOCOLS_STR, T.bRedirectHttpsOnly ? "https" : "http,https");
  curl_easy_setopt(E, CURLOPT_FOLLOWLOCATION, T.bFollowRedirects ? 1L : 0L);
  curl_easy_setopt(E, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(E, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(E, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(E, CURLOPT_VERBOSE, 0L);
  // Keeps libcurl from using signals for its time-outs, which do not suit a program with several
  // threads.
  curl_easy_setopt(E, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(E, CURLOPT_USERAGENT, FApplicationIdentity::Get().UserAgent.c_str());
  curl_easy_setopt(E, CURLOPT_BUFFERSIZE, 256L * 1024L);
  curl_easy_setopt(E, CURLOPT_HEADERFUNCTION, OnCurlHeader);
  curl_easy_setopt(E, CURLOPT_HEADERDATA, &T);
  curl_easy_setopt(E, CURLOPT_WRITEFUNCTION, OnCurlWrite);
  curl_easy_setopt(E, CURLOPT_WRITEDATA, &T);
  if (!T.Upload.empty()) {
    curl_easy_setopt(E, CURLOPT_XFERINFOFUNCTION, OnCurlTransferInfo);
    curl_easy_setopt(E, CURLOPT_XFERINFODATA, &T);
    curl_easy_setopt(E, CURLOPT_NOPROGRESS, 0L);
  }
  // The id travels in the pointer value itself, so the loop can find the transfer again from its
  // handle.
  curl_easy_setopt(E, CURLOPT_PRIVATE, reinterpret_cast<void*>(static_cast<uintptr_t>(T.Id)));
  if (T.TimeoutSeconds > 0) curl_easy_setopt(E, CURLOPT_TIMEOUT_MS, static_cast<long>(T.TimeoutSeconds * 1000.0));

  if (T.Verb == "GET") {
    curl_easy_setopt(E, CURLOPT_HTTPGET, 1L);
  } else if (T.Verb == "HEAD") {
    curl_easy_setopt(E, CURLOPT_NOBODY, 1L);
  } else {
    // Setting post fields makes libcurl send a POST; the custom verb replaces just the word. A PUT
    // with content thus sends its body, and a DELETE without content sends the verb alone.
    if (T.Verb != "POST") curl_easy_setopt(E, CURLOPT_CUSTOMREQUEST, T.Verb.c_str());
    if (T.Verb == "POST" || !T.Upload.empty()) {
      curl_easy_setopt(E, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(T.Upload.size()));
      // An empty POST needs a non-null pointer, as with null libcurl would ask its read callback
      // for the body.
      curl_easy_setopt(E, CURLOPT_POSTFIELDS, T.Upload.empty() ? "" : reinterpret_cast<const char*>(T.Upload.data()));
    }
  }

  for (const auto& [Name, Value] : T.RequestHeaders) {
    // libcurl takes "Name:" as an order to leave the header out; "Name;" sends it with an empty
    // value.
    const std::string Line = Value.empty() ? Name + ";" : Name + ": " + Value;
    T.HeaderList = curl_slist_append(T.HeaderList, Line.c_str());
  }
  // Only the headers asked for: no "100-continue" round trip, and no form type on a bare POST.
  T.HeaderList = curl_slist_append(T.HeaderList, "Expect:");
  if (!HasHeader(T.RequestHeaders, "Content-Type")) T.HeaderList = curl_slist_append(T.HeaderList, "Content-Type:");
  curl_easy_setopt(E, CURLOPT_HTTPHEADER, T.HeaderList);
}

void FHttpManager::FImpl::Begin(std::unique_ptr<FHttpTransfer> Transfer) {
  Transfer->Easy = curl_easy_init();
  Transfer->LastActivity = FClock::now();
  const uint64_t Id = Transfer->Id;
  FHttpTransfer& Ref = *Transfer;
  // Entered in the map before anything can fail, because Finish looks transfers up there; a failed
  // start thus still gets its completion.
  Running.emplace(Id, std::move(Transfer));
  if (!Ref.Easy) {
    Finish(Id, false);
    return;
  }
  Configure(Ref);
  if (curl_multi_add_handle(Multi, Ref.Easy) != CURLM_OK) Finish(Id, false);
}

// The common end for success, failure, cancel and stall. Taking the transfer out of the map first
// makes a second end for the same id do nothing, so the completion comes once.
void FHttpManager::FImpl::Finish(uint64_t Id, bool bConnected) {
  auto It = Running.find(Id);
  if (It == Running.end()) return;
  std::unique_ptr<FHttpTransfer> T = std::move(It->second);
  Running.erase(It);
  if (T->Easy) curl_multi_remove_handle(Multi, T->Easy);
  FHttpResponsePtr Response;
  // Connected means that the answer arrived whole, whatever its status: a 404 also comes with a
  // response.
  if (bConnected) {
    long Code = 0;
    curl_easy_getinfo(T->Easy, CURLINFO_RESPONSE_CODE, &Code);
    T->Response->ResponseCode = static_cast<int32_t>(Code);
    Response = T->Response;
  }
  if (T->Stream) T->Stream->Finished(bConnected);
  if (T->OnComplete) {
    T->Deliver([Callback = std::move(T->OnComplete), Req = T->Request, Response, bConnected] {
      Callback(Req, Response, bConnected);
    });
  }
}

void FHttpManager::FImpl::Run() {
  while (true) {
    std::vector<std::unique_ptr<FHttpTransfer>> Adds;
    std::vector<uint64_t> Ends;
    {
      // Held only for the swap. Handlers on this thread run without it, so they can start or
      // cancel requests without a deadlock.
      std::lock_guard Lock(Mutex);
      if (bStop) break;
      Adds.swap(Incoming);
      Ends.swap(Cancels);
    }
    // Adds come before cancels, so a request started and cancelled within one pass is found and
    // completed.
    for (auto& Transfer : Adds) Begin(std::move(Transfer));
    for (const uint64_t Id : Ends) Finish(Id, false);

    int StillRunning = 0;
    curl_multi_perform(Multi, &StillRunning);
    int Queued = 0;
    while (CURLMsg* Message = curl_multi_info_read(Multi, &Queued)) {
      if (Message->msg != CURLMSG_DONE) continue;
      void* Private = nullptr;
      curl_easy_getinfo(Message->easy_handle, CURLINFO_PRIVATE, &Private);
      Finish(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(Private)), Message->data.result == CURLE_OK);
    }

    // Activity time-outs are ours rather than libcurl's whole-second low-speed limit.
    const auto Now = FClock::now();
    // Collected first, because Finish erases from Running and would break the loop over it.
    std::vector<uint64_t> Stalled;
    for (const auto& [Id, T] : Running) {
      if (T->ActivityTimeoutSeconds > 0 &&
          std::chrono::duration<double>(Now - T->LastActivity).count() > T->ActivityTimeoutSeconds)
        Stalled.push_back(Id);
    }
    for (const uint64_t Id : Stalled) Finish(Id, false);

    // Activity on a socket or a wakeup ends the wait early. The 20 ms cap keeps the stall check
    // going while transfers run.
    const int WaitMs = Running.empty() ? 1000 : 20;
    curl_multi_poll(Multi, nullptr, 0, WaitMs, nullptr);
  }
  for (auto& [Id, T] : Running) curl_multi_remove_handle(Multi, T->Easy);
  Running.clear();
}

std::shared_ptr<FHttpManager> FHttpManager::Get() {
  static const std::shared_ptr<FHttpManager> Shared = Create([](std::function<void()> Task) {
    FGameThreadTasks::Post(std::move(Task));
  });
  return Shared;
}

std::shared_ptr<FHttpManager> FHttpManager::Create(FPostToGameThread PostToGameThread) {
  return std::shared_ptr<FHttpManager>(new FHttpManager(std::move(PostToGameThread)));
}

FHttpManager::FHttpManager(FPostToGameThread PostToGameThread) : Impl(std::make_unique<FImpl>()) {
  InitCurlOnce();
  Impl->Post = std::move(PostToGameThread);
  Impl->Multi = curl_multi_init();
  // The thread starts last, since Run uses Post and Multi at once.
  Impl->Thread = std::thread([Self = Impl.get()] { Self->Run(); });
}

FHttpManager::~FHttpManager() {
  {
    std::lock_guard Lock(Impl->Mutex);
    Impl->bStop = true;
  }
  // Cuts the poll short so that the thread sees the flag soon. Multi may be cleaned up only after
  // the join.
  curl_multi_wakeup(Impl->Multi);
  Impl->Thread.join();
  curl_multi_cleanup(Impl->Multi);
}

FHttpRequestPtr FHttpManager::CreateRequest() { return FHttpRequestPtr(new FHttpRequest(weak_from_this())); }

bool FHttpManager::Start(FHttpRequest& Request) {
  auto T = std::make_unique<FHttpTransfer>();
  T->Id = Impl->NextId.fetch_add(1);
  Request.TransferId = T->Id;
  T->Request = Request.shared_from_this();
  // The transfer takes the handlers, so a handler that holds its own request makes no cycle.
  T->OnComplete = std::move(Request.OnProcessRequestComplete);
  T->OnProgress = std::move(Request.OnRequestProgress);
  T->OnStatus = std::move(Request.OnStatusCodeReceived);
  // A moved-from std::function has no guaranteed state, so the handlers are emptied explicitly.
  Request.OnProcessRequestComplete = nullptr;
  Request.OnRequestProgress = nullptr;
  Request.OnStatusCodeReceived = nullptr;
  T->Policy = Request.DelegateThread;
  T->Stream = Request.BodyStream;
  T->Url = Request.Url;
  T->Verb = Request.Verb;
  T->Upload = Request.Content;
  T->RequestHeaders = Request.Headers;
  T->TimeoutSeconds = Request.TimeoutSeconds;
  T->ActivityTimeoutSeconds = Request.ActivityTimeoutSeconds;
  // A limit set by the caller wins, even 0. Without one, a streamed body is unlimited and a kept
  // one gets the default of 64 MiB.
  T->MaxResponseBytes = Request.MaxResponseBytes.value_or(Request.BodyStream ? 0 : FHttpRequest::DefaultMaxResponseBytes);
  T->bFollowRedirects = Request.bFollowRedirects;
  T->bRedirectHttpsOnly = Request.bRedirectHttpsOnly;
  T->Post = &Impl->Post;
  {
    std::lock_guard Lock(Impl->Mutex);
    if (Impl->bStop) return false;
    Impl->Incoming.push_back(std::move(T));
  }
  curl_multi_wakeup(Impl->Multi);
  return true;
}

// Only queues the id; the HTTP thread ends the transfer later. An id that has already finished is
// ignored there.
void FHttpManager::Cancel(uint64_t TransferId) {
  {
    std::lock_guard Lock(Impl->Mutex);
    Impl->Cancels.push_back(TransferId);
  }
  curl_multi_wakeup(Impl->Multi);
}
