// Model exports as binary glTF, the export file download by link, and the resumable download
// of any address into a file.
#include <atomic>
#include <cctype>

#include "Http/UrlEncoding.h"
#include "Loop/GameThreadTasks.h"
#include "Platform/LumivaleFileDownloadStream.h"
#include "Platform/LumivalePlatform.h"
#include "Core/Utf8.h"

namespace {

// The newest byte count of a download and whether a task to report it already waits on the
// game thread; shared by the HTTP thread and that task.
struct FDownloadProgress {
  // Overwritten by each report on the HTTP thread, so the waiting task reads the newest count and
  // not the one that caused it.
  std::atomic<uint64_t> Latest{0};
  // Set by the HTTP thread when it posts a task and cleared by that task, which keeps at most one
  // report waiting.
  std::atomic<bool> bPending{false};
};

std::string LowerAscii(const std::string& Text) { return ToLowerAscii(Text); }

// The host of an http(s) address, lower case, without user, port or brackets.
std::string HostOf(const std::string& Address, size_t SchemeEnd) {
  std::string Authority = Address.substr(SchemeEnd);
  // The authority ends at the first "/", "?" or "#", so an "@" or ":" later in the path or query
  // cannot be mistaken for a part of it.
  Authority = Authority.substr(0, Authority.find_first_of("/?#"));
  // The host follows the last "@": "localhost@Box:8443" gives "box", not "localhost".
  if (const auto At = Authority.rfind('@'); At != std::string::npos) Authority = Authority.substr(At + 1);
  // An IPv6 host holds colons itself, so it is cut at the bracket and not at the first colon:
  // "[::1]:80" gives "::1".
  if (!Authority.empty() && Authority[0] == '[') return LowerAscii(Authority.substr(1, Authority.find(']') - 1));
  return LowerAscii(Authority.substr(0, Authority.find(':')));
}

// The export body: the source (left out when none), then the format and the material tier.
FLumivaleJsonObject ExportBody(const FLumivaleJsonObject* Source) {
  FLumivaleJsonObject Body;
  if (Source) Body["source"] = *Source;
  Body["format"] = "glb";
  Body["material_tier"] = "render";
  return Body;
}

}  // namespace

// All three exports end here. The handle is made before sending and travels in the options, so the
// caller holds the same object that SendRequest was given and can cancel through it.
FLumivaleRequestHandlePtr ULumivalePlatform::SendExport(const FLumivaleJsonObject& Body, FLumivaleOnResponse OnComplete,
                                                        FLumivaleOnProgress OnProgress) {
  FLumivaleRequestOptions Options;
  Options.TimeoutKind = ELumivaleTimeoutKind::ThreeMinutesWithoutData;
  Options.Handle = std::make_shared<FLumivaleRequestHandle>();
  SendRequest("POST", "/api/3d/export", {MakeJsonText(Body), {}, false}, std::move(OnComplete), std::move(OnProgress),
              Options);
  return Options.Handle;
}

// For model 42 the source is {"kind":"scene","resourceId":42}; ExportBody adds the format and the
// material tier.
FLumivaleRequestHandlePtr ULumivalePlatform::ExportScene(int64_t ModelId, FLumivaleOnResponse OnComplete,
                                                         FLumivaleOnProgress OnProgress) {
  FLumivaleJsonObject Source;
  Source["kind"] = "scene";
  Source["resourceId"] = ModelId;
  return SendExport(ExportBody(&Source), std::move(OnComplete), std::move(OnProgress));
}

FLumivaleRequestHandlePtr ULumivalePlatform::ExportConfigurator(const std::string& ProductId,
                                                                const FJsonValue* Presentation,
                                                                FLumivaleOnResponse OnComplete,
                                                                FLumivaleOnProgress OnProgress) {
  FLumivaleJsonObject Source;
  Source["kind"] = "configurator";
  Source["pluginId"] = ProductId;
  FLumivaleJsonObject Body = ExportBody(&Source);
  // The presentation is of the other JSON type, so it is written to text and parsed again to enter
  // the body. Null or anything but an object leaves the key out.
  if (Presentation && Presentation->is_object())
    Body["presentation"] = FLumivaleJsonObject::parse(FJson::Write(*Presentation), nullptr, false);
  return SendExport(Body, std::move(OnComplete), std::move(OnProgress));
}

FLumivaleRequestHandlePtr ULumivalePlatform::ExportUnlessVersion(const std::string& SourceJson,
                                                                 const std::string& Version,
                                                                 FLumivaleOnResponse OnComplete) {
  // With exceptions turned off, text that does not parse gives a value that is no object instead
  // of a throw, and the body then goes out without a source.
  const auto Source = FLumivaleJsonObject::parse(SourceJson, nullptr, false);
  FLumivaleJsonObject Body = ExportBody(Source.is_object() ? &Source : nullptr);
  Body["unless_version"] = Version;
  return SendExport(Body, std::move(OnComplete), nullptr);
}

// Builds its own request because Server may differ from ServerBase, and sends no token or
// organisation header. For that reason it repeats what the other exports leave to SendRequest: the
// update-required check, the 426 answer and the progress binding. In the update-required state it
// returns a handle without a request, and OnComplete is not called.
FLumivaleRequestHandlePtr ULumivalePlatform::DownloadExport(const std::string& Server, const std::string& Link,
                                                            FLumivaleOnResponse OnComplete,
                                                            FLumivaleOnProgress OnProgress,
                                                            const std::string& Version) {
  auto Handle = std::make_shared<FLumivaleRequestHandle>();
  if (bUpdateRequired) return Handle;
  auto Request = Http->CreateRequest();
  Request->SetVerb("GET");
  Request->SetURL(Server + "/api/3d/export/files/" + UrlEncode(Link));
  Request->SetHeader("Accept", "model/gltf-binary");
  if (!NativeAppId.empty()) Request->SetHeader("X-KORVIX-Native-App", NativeAppId);
  // An entity tag is quoted in HTTP, so version abc is sent as "abc" with its quotation marks. A
  // server that still has that version can answer 304 without a body.
  if (!Version.empty()) Request->SetHeader("If-None-Match", "\"" + Version + "\"");
  // A large file may take any time as long as data keeps coming, so the limit is set on silence
  // and not on the whole request.
  Request->SetTimeout(0);
  Request->SetActivityTimeout(Timeouts.StreamIdleSeconds);
  auto Buffer = std::make_shared<FLumivaleAnswerBuffer>(FLumivaleAnswerBuffer::EStorage::Large);
  Request->SetResponseBodyStream(Buffer);
  Request->SetMaxResponseBytes(Limits.ExportBytes);
  BindProgress(*Request, std::move(OnProgress));
  Handle->Request = Request;
  Request->OnProcessRequestComplete = [Weak = WeakThis(), OnComplete = std::move(OnComplete), Handle, Buffer](
                                          FHttpRequestPtr Done, FHttpResponsePtr Response, bool bConnected) {
    // The request holds this callback, the callback holds the handle and the handle holds the
    // request. Letting go of the request here breaks that ring, which would otherwise keep all
    // three in memory.
    Handle->Request.reset();
    ULumivalePlatform* Self = Weak.Get();
    if (Handle->Cancelled || !Self || Self->bUpdateRequired) return;
    FLumivaleResponse Answer = MakeResponse(Response, bConnected, Buffer, Done);
    if (Answer.Status == 426) {
      Self->MarkUpdateRequired(Answer);
      return;
    }
    if (bConnected && Response) {
      Answer.ExportLink = Response->GetHeader("X-Export-Link");
      // 304 is not Ok but means the caller's version is still current, so it gets no error text.
      if (!Answer.Ok && Answer.Status != 304) Answer.Error = ErrorTextOf(Answer);
    }
    if (OnComplete) OnComplete(Answer);
  };
  Request->ProcessRequest();
  return Handle;
}

// Https needs only a host; plain http must lead to loopback or begin with ServerBase. The "/"
// added to ServerBase makes the match end at a whole authority: a base ending in "box:80" does not
// admit "box:8080/x".
bool ULumivalePlatform::IsAllowedDownloadAddress(const std::string& Address) const {
  const std::string Lower = LowerAscii(Address);
  if (Lower.rfind("https://", 0) == 0) return !HostOf(Address, 8).empty();
  if (Lower.rfind("http://", 0) != 0) return false;
  const std::string Host = HostOf(Address, 7);
  if (Host == "127.0.0.1" || Host == "localhost" || Host == "::1") return true;
  // Plain http is also fine for the server the person chose (a development server, say).
  return !ServerBase.empty() && Lower.rfind(LowerAscii(ServerBase) + "/", 0) == 0;
}

FLumivaleRequestHandlePtr ULumivalePlatform::DownloadFile(const std::string& Address, const std::string& FilePath,
                                                          int64_t ResumeOffset, FLumivaleOnDownload OnComplete,
                                                          FLumivaleOnProgress OnProgress) {
  auto Handle = std::make_shared<FLumivaleRequestHandle>();
  if (!IsAllowedDownloadAddress(Address)) {
    // Answered later on the game thread like every other answer, never inside this call.
    FGameThreadTasks::Post([Handle, OnComplete = std::move(OnComplete)] {
      if (!Handle->Cancelled && OnComplete) OnComplete(false, 0);
    });
    return Handle;
  }
  auto Stream = std::make_shared<FLumivaleFileDownloadStream>(FilePath, ResumeOffset);
  auto Request = Http->CreateRequest();
  Request->SetVerb("GET");
  Request->SetURL(Address);
  Request->SetHeader("Accept", "application/octet-stream");
  // The range is open-ended and counts from zero: after 1000 bytes on disk "bytes=1000-" asks for
  // byte 1000 to the end. An offset of 0 asks for the whole file.
  if (ResumeOffset > 0) Request->SetHeader("Range", "bytes=" + std::to_string(ResumeOffset) + "-");
  Request->SetTimeout(0);
  Request->SetActivityTimeout(Timeouts.LongIdleSeconds);
  // No token travels with it; a redirect (a mirror, say) must lead to https.
  Request->SetFollowRedirects(true, true);
  // The callbacks below run on the HTTP thread, so they hold only shared objects and never the
  // client; whatever the caller must hear is posted to the game thread.
  Request->SetDelegateThreadPolicy(EHttpDelegateThread::HttpThread);
  Request->OnStatusCodeReceived = [Stream](FHttpRequestPtr, int32_t Status) { Stream->Status.store(Status); };
  Request->SetResponseBodyStream(Stream);
  if (OnProgress) {
    auto Progress = std::make_shared<FDownloadProgress>();
    Request->OnRequestProgress = [Progress, OnProgress](FHttpRequestPtr, uint64_t Received, int64_t) {
      Progress->Latest.store(Received);
      // Counts of 10, 20 and 30 that arrive before the task runs lead to one report of 30, so a
      // fast download does not flood the game thread.
      if (Progress->bPending.exchange(true)) return;
      FGameThreadTasks::Post([Progress, OnProgress] {
        // The flag is cleared before the count is read. In the other order a count stored between
        // the two steps would find a task still pending, post none and be lost if it was the last.
        Progress->bPending.store(false);
        OnProgress(Progress->Latest.load(), 0);
      });
    };
  }
  Handle->Request = Request;
  Request->OnProcessRequestComplete = [Stream, Handle, OnComplete = std::move(OnComplete)](
                                          FHttpRequestPtr, FHttpResponsePtr Response, bool bConnected) {
    // The file is closed on this thread before the game thread hears of the end.
    const bool bWritten = Stream->Close();
    // Without a response object the status seen earlier by OnStatusCodeReceived is reported, or
    // whatever the stream started with.
    const int32_t Status = Response ? Response->GetResponseCode() : Stream->Status.load();
    FGameThreadTasks::Post([Handle, OnComplete, bConnected, bWritten, Status] {
      Handle->Request.reset();
      if (Handle->Cancelled || !OnComplete) return;
      // 200 is the whole file and 206 the part after the offset. A dropped connection or a failed
      // close makes the result false even with one of these, and the status is still passed on.
      OnComplete(bConnected && bWritten && (Status == 200 || Status == 206), Status);
    });
  };
  Request->ProcessRequest();
  return Handle;
}
