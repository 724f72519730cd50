// The request core of the platform client: sending, completion rules, the update-required
// state and the token refresh with parked requests.
#include "Platform/LumivalePlatform.h"

#include "Core/Class.h"
#include "Http/UrlEncoding.h"
#include "Loop/GameThreadTasks.h"
#include "Platform/LumivaleKeychain.h"

namespace {

const FClassRegistrar<ULumivalePlatform, UObject> PlatformClass("LumivalePlatform", "/Script/Lumivale");

// Totals at or above this are not believed (a broken or hostile "Content-Length").
constexpr uint64_t LargestBelievedTotal = uint64_t{1} << 50;

// The path is appended directly to ServerBase, which has no trailing slash, so one beginning with
// ".x" would lengthen the host name. Blanks and control characters, CR and LF among them, would
// break up the request line.
bool IsSafeRequestPath(const std::string& Path) {
  if (Path.empty() || Path[0] != '/') return false;
  for (const char C : Path) {
    // Where char is signed, a byte such as 0xC3 would be negative and count as a control
    // character; unsigned, it passes.
    const auto B = static_cast<unsigned char>(C);
    if (B <= 0x20 || B == 0x7F) return false;
  }
  return true;
}

}  // namespace

// What is needed to judge an answer and to send the same request once more after a token refresh.
// The completion and a parked retry share one instance.
struct ULumivalePlatform::FSentRequest {
  std::string Verb;
  std::string Path;
  FLumivaleRequestBody Body;
  FLumivaleOnResponse OnComplete;
  FLumivaleOnProgress OnProgress;
  FLumivaleRequestOptions Options;
  // SessionGeneration at the time of sending; a different value at completion means the answer
  // belongs to an earlier session.
  int32_t Generation = 0;
  std::shared_ptr<FLumivaleAnswerBuffer> AnswerBuffer;
};

ULumivalePlatform::ULumivalePlatform() : Http(FHttpManager::Get()), UrlOpener(MakeDefaultUrlOpener()) {}

// Trailing slashes and letter case make no difference, so "Host/" after "host" keeps the session.
// The first address set ends nothing, as ServerBase is still empty.
void ULumivalePlatform::SetServer(const std::string& Address) {
  std::string Trimmed = Address;
  while (!Trimmed.empty() && Trimmed.back() == '/') Trimmed.pop_back();
  // A token of one server must never reach another: changing server ends the session first.
  if (!ServerBase.empty() && !FJson::EqualsIgnoreCase(Trimmed, ServerBase)) {
    CancelBrowserSignIn();
    ClearSession();
  }
  ServerBase = std::move(Trimmed);
}

// "1.2.0" gives "lumivale/linux/1.2.0". An empty version clears the id, and SendRequest then
// leaves its header out.
void ULumivalePlatform::SetAppVersion(const std::string& Version) {
  NativeAppId = Version.empty() ? std::string() : "lumivale/linux/" + Version;
}

void ULumivalePlatform::BindProgress(FHttpRequest& Request, FLumivaleOnProgress OnProgress) {
  if (!OnProgress) return;
  Request.OnRequestProgress = [OnProgress = std::move(OnProgress)](FHttpRequestPtr, uint64_t Received,
                                                                    int64_t ContentLength) {
    // A total smaller than what has already arrived is dropped too: 500 bytes received of a
    // declared 300 are reported as 500 of 0, where 0 stands for an unknown total.
    const bool bBelieved = ContentLength >= 1 && static_cast<uint64_t>(ContentLength) < LargestBelievedTotal &&
                           static_cast<uint64_t>(ContentLength) >= Received;
    OnProgress(Received, bBelieved ? static_cast<uint64_t>(ContentLength) : 0);
  };
}

void ULumivalePlatform::SendRequest(const std::string& Verb, const std::string& Path, const FLumivaleRequestBody& Body,
                                    FLumivaleOnResponse OnComplete, FLumivaleOnProgress OnProgress,
                                    const FLumivaleRequestOptions& Options) {
  // Dropped without a word: OnComplete is not called for a cancelled request or one held back by
  // the required update, so callers must not count on an answer.
  if ((Options.Handle && Options.Handle->Cancelled) || (bUpdateRequired && !Options.AllowedWhileUpdateRequired)) return;
  if (!IsSafeRequestPath(Path)) {
    // Answered later on the game thread like every other answer, never inside this call.
    FGameThreadTasks::Post([Weak = WeakThis(), Handle = Options.Handle, OnComplete = std::move(OnComplete)] {
      if (!Weak.Get() || (Handle && Handle->Cancelled) || !OnComplete) return;
      FLumivaleResponse Refused;
      Refused.Error = "bad request path";
      OnComplete(Refused);
    });
    return;
  }

  auto Request = Http->CreateRequest();
  Request->SetURL(ServerBase + Path);
  Request->SetVerb(Verb);
  Request->SetHeader("Accept", "*/*");
  if (!NativeAppId.empty()) Request->SetHeader("X-KORVIX-Native-App", NativeAppId);
  switch (Options.TimeoutKind) {
    case ELumivaleTimeoutKind::TwentySecondsInAll:
      Request->SetTimeout(Timeouts.RequestSeconds);
      break;
    case ELumivaleTimeoutKind::ThreeMinutesWithoutData:
      // With the total set to 0, the activity timeout alone carries the limit for this kind and
      // the next.
      Request->SetTimeout(0);
      Request->SetActivityTimeout(Timeouts.StreamIdleSeconds);
      break;
    case ELumivaleTimeoutKind::OneMinuteWithoutData:
      Request->SetTimeout(0);
      Request->SetActivityTimeout(Timeouts.LongIdleSeconds);
      break;
  }
  // Raw decides, not the presence of bytes: an empty raw body still gets its content type, while
  // an empty JsonText sends no body at all.
  if (Body.Raw) {
    Request->SetHeader("Content-Type", "application/octet-stream");
    Request->SetContent(Body.Bytes);
  } else if (!Body.JsonText.empty()) {
    Request->SetHeader("Content-Type", "application/json");
    Request->SetContentAsString(Body.JsonText);
  }
  // Read at the time of sending, so a retry after a refresh carries the new token.
  if (!AccessToken.empty() && !Options.NoBearer) Request->SetHeader("Authorization", "Bearer " + AccessToken);
  if (!OrganizationId.empty()) Request->SetHeader("X-Org-Id", OrganizationId);

  auto Sent = std::make_shared<FSentRequest>();
  Sent->Verb = Verb;
  Sent->Path = Path;
  Sent->Body = Body;
  Sent->OnComplete = std::move(OnComplete);
  // Copied, not moved: BindProgress takes the original below, and a retry needs its own.
  Sent->OnProgress = OnProgress;
  Sent->Options = Options;
  Sent->Generation = SessionGeneration;
  const bool bLongAnswer = Options.TimeoutKind == ELumivaleTimeoutKind::ThreeMinutesWithoutData;
  if (bLongAnswer) {
    // Long answers (exports) of no declared length go to a file as they arrive, never piling up
    // in memory meanwhile.
    Sent->AnswerBuffer = std::make_shared<FLumivaleAnswerBuffer>(FLumivaleAnswerBuffer::EStorage::Large);
    Request->SetResponseBodyStream(Sent->AnswerBuffer);
  }
  // A limit given by the caller wins; otherwise the timeout kind decides between the export and
  // the JSON limit.
  Request->SetMaxResponseBytes(Options.MaxAnswerBytes > 0 ? Options.MaxAnswerBytes
                               : bLongAnswer               ? Limits.ExportBytes
                                                           : Limits.JsonAnswerBytes);
  BindProgress(*Request, std::move(OnProgress));
  if (Options.Handle) Options.Handle->Request = Request;
  Request->OnProcessRequestComplete = [Weak = WeakThis(), Sent](FHttpRequestPtr Done, FHttpResponsePtr Response,
                                                                 bool bConnected) {
    // The request holds this completion, which holds Sent and so the handle; letting go of the
    // request breaks that circle. It comes before the Weak test so that it also happens when the
    // client is gone.
    if (Sent->Options.Handle) Sent->Options.Handle->Request.reset();
    if (ULumivalePlatform* Self = Weak.Get()) Self->OnRequestCompleted(Sent, Done, Response, bConnected);
  };
  Request->ProcessRequest();
}

// Decides who hears of an answer. The checks for cancellation, session and required update come
// first and end in silence; then 426 and 401 are handled here, and whatever is left goes to
// OnComplete.
void ULumivalePlatform::OnRequestCompleted(const std::shared_ptr<FSentRequest>& Sent, const FHttpRequestPtr& Request,
                                           const FHttpResponsePtr& Response, bool bConnected) {
  const FLumivaleRequestOptions& Options = Sent->Options;
  if (Options.Handle && Options.Handle->Cancelled) return;
  if (!Options.NotSessionBound && Sent->Generation != SessionGeneration) return;
  if (bUpdateRequired && !Options.AllowedWhileUpdateRequired) return;

  FLumivaleResponse Answer = MakeResponse(Response, bConnected, Sent->AnswerBuffer, Request);
  if (Answer.Status == 426) {
    MarkUpdateRequired(Answer);
    return;
  }
  // Without a refresh token, or on a request that is itself a retry or the refresh, the 401 goes
  // to the caller as it is.
  if (Answer.Status == 401 && !Options.NoRefreshOn401 && !RefreshToken.empty()) {
    RefreshAndRetry([Weak = WeakThis(), Sent](bool bRefreshed) {
      if (ULumivalePlatform* Self = Weak.Get()) Self->RetryAfterRefresh(Sent, bRefreshed);
    });
    return;
  }
  if (Sent->OnComplete) Sent->OnComplete(Answer);
}

FLumivaleResponse ULumivalePlatform::MakeResponse(const FHttpResponsePtr& Response, bool bConnected,
                                                  const std::shared_ptr<FLumivaleAnswerBuffer>& AnswerBuffer,
                                                  const FHttpRequestPtr& Request) {
  FLumivaleResponse Out;
  if (!bConnected || !Response) {
    // The size limit also ends the transfer without a usable response, so the request is asked
    // which of the two it was.
    Out.Error = Request && Request->ExceededMaxResponseBytes() ? "answer too large" : "unreachable";
    return Out;
  }
  Out.Status = Response->GetResponseCode();
  // Not one conditional expression: with the response's const content as its other arm it yields
  // a const vector, and the taken body (tens of megabytes) would be copied on the game thread.
  if (AnswerBuffer) Out.Body = AnswerBuffer->TakeBytes();
  else Out.Body = Response->GetContent();
  if (AnswerBuffer && AnswerBuffer->Failed()) {
    // The answer arrived but could not be kept (the disk was full, say): no half body is passed on.
    Out = {};
    Out.Error = "answer not kept";
    return Out;
  }
  Out.Ok = Out.Status >= 200 && Out.Status <= 299;
  Out.FileVersion = Response->GetHeader("X-File-Version");
  Out.ExportTitle = UrlDecode(Response->GetHeader("X-Export-Title"));
  return Out;
}

// Acts on the first 426 only. The flag is set before OnUpdateRequired runs, so requests sent from
// inside that callback are already held back unless allowed; the address is empty when the body
// names none.
void ULumivalePlatform::MarkUpdateRequired(const FLumivaleResponse& Response) {
  if (bUpdateRequired) return;
  bUpdateRequired = true;
  std::string DownloadUrl;
  if (const auto Object = ParseAnswerObject(Response)) DownloadUrl = JsonTextOf(*Object, "download_url").value_or("");
  if (OnUpdateRequired) OnUpdateRequired(DownloadUrl);
}

// Callers park first, and only the one that finds no refresh running sends it. Three requests
// answered 401 together thus cause one token request and three retries.
void ULumivalePlatform::RefreshAndRetry(std::function<void(bool)> Callback) {
  ParkedRequests.push_back(std::move(Callback));
  if (bRefreshRunning) return;
  bRefreshRunning = true;
  FLumivaleJsonObject Body;
  Body["grant_type"] = "refresh_token";
  Body["refresh_token"] = RefreshToken;
  FLumivaleRequestOptions Options;
  // A 401 to the refresh itself must not park behind the refresh it belongs to.
  Options.NoRefreshOn401 = true;
  Options.NoBearer = true;
  // The answer has to come through even after the session changed, or the parked requests would
  // never be released; OnRefreshAnswered compares the generation itself.
  Options.NotSessionBound = true;
  const int32_t Generation = SessionGeneration;
  SendRequest("POST", "/api/auth/token", {MakeJsonText(Body), {}, false},
              [Weak = WeakThis(), Generation](const FLumivaleResponse& Response) {
                if (ULumivalePlatform* Self = Weak.Get()) Self->OnRefreshAnswered(Response, Generation);
              },
              nullptr, Options);
}

void ULumivalePlatform::OnRefreshAnswered(const FLumivaleResponse& Response, int32_t Generation) {
  if (SessionGeneration != Generation) {
    // LastError is set before the queue is released, because RetryAfterRefresh reads it to choose
    // what to do.
    LastError = "superseded";
    FinishRefreshQueue(false);
    return;
  }
  const auto Object = Response.Ok ? ParseAnswerObject(Response) : std::nullopt;
  const auto Access = Object ? JsonTextOf(*Object, "access_token") : std::nullopt;
  const auto Refresh = Object ? JsonTextOf(*Object, "refresh_token") : std::nullopt;
  // Both tokens or neither: an Ok answer lacking one leaves the held pair untouched and counts as
  // "unreachable" below.
  if (Access && Refresh) {
    AccessToken = *Access;
    RefreshToken = *Refresh;
    ReadDeviceId(*Object);
    StoreSessionInKeychain();
    FinishRefreshQueue(true);
    return;
  }
  // Only these three refuse the token. A 500 or a lost connection says nothing about it, so the
  // session is kept.
  const bool bRefused = Response.Status == 400 || Response.Status == 401 || Response.Status == 403;
  LastError = bRefused ? "refused" : "unreachable";
  FinishRefreshQueue(false);
}

void ULumivalePlatform::FinishRefreshQueue(bool bRefreshed) {
  // The flag is cleared and the queue emptied before any callback runs, so a callback that needs
  // another refresh can start one and park without disturbing this loop.
  bRefreshRunning = false;
  std::vector<std::function<void(bool)>> Taken;
  Taken.swap(ParkedRequests);
  for (auto& Callback : Taken) Callback(bRefreshed);
}

void ULumivalePlatform::RetryAfterRefresh(const std::shared_ptr<FSentRequest>& Sent, bool bRefreshed) {
  if (Sent->Options.Handle && Sent->Options.Handle->Cancelled) return;
  if (bRefreshed) {
    FLumivaleRequestOptions Options = Sent->Options;
    // One retry only: a second 401 goes to OnComplete instead of starting another refresh.
    Options.NoRefreshOn401 = true;
    SendRequest(Sent->Verb, Sent->Path, Sent->Body, Sent->OnComplete, Sent->OnProgress, Options);
    return;
  }
  // The session that asked is over, so its caller gets no answer, as with any late answer in
  // OnRequestCompleted.
  if (FJson::EqualsIgnoreCase(LastError, "superseded")) return;
  FLumivaleResponse Failed;
  if (FJson::EqualsIgnoreCase(LastError, "unreachable")) {
    Failed.Error = "unreachable";
    if (Sent->OnComplete) Sent->OnComplete(Failed);
    return;
  }
  KeychainForget(ServerBase);
  // Taken before ClearSession, while the tokens can still be seen. A parked request that finds
  // none held does not report the sign-out again, but still gets its own 401.
  const bool bHeldToken = !AccessToken.empty() || !RefreshToken.empty();
  ClearSession();
  if (bHeldToken && OnSignedOut) OnSignedOut();
  Failed.Status = 401;
  Failed.Error = "signed out";
  if (Sent->OnComplete) Sent->OnComplete(Failed);
}
