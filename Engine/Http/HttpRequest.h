#pragma once
// One HTTP request. Configure it, bind its events and call ProcessRequest on the game thread;
// its events then arrive on the thread its delegate policy names. Only "http" and "https"
// addresses are fetched, TLS certificates and host names are always checked, and redirects are
// not followed unless asked for.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Http/HttpBodyStream.h"
#include "Http/HttpResponse.h"

class FHttpManager;
class FHttpRequest;
using FHttpRequestPtr = std::shared_ptr<FHttpRequest>;

enum class EHttpDelegateThread : uint8_t {
  GameThread,  // events are posted to the game thread, in order
  HttpThread,  // events run on the HTTP thread itself; handlers must be thread-safe
};

class FHttpRequest : public std::enable_shared_from_this<FHttpRequest> {
 public:
  // Called once at the end: the response exists only when the whole answer arrived over a
  // connection (bConnected); failures, time-outs and cancels give none.
  using FOnComplete = std::function<void(FHttpRequestPtr Request, FHttpResponsePtr Response, bool bConnected)>;
  // Bytes of the body received so far, and the declared length or -1. On the game thread,
  // events that pile up between two frames reach the handler as one with the newest count.
  using FOnProgress = std::function<void(FHttpRequestPtr Request, uint64_t BytesReceived, int64_t ContentLength)>;
  // The status of the final answer, as soon as its headers have arrived.
  using FOnStatus = std::function<void(FHttpRequestPtr Request, int32_t Status)>;

  void SetVerb(std::string InVerb) { Verb = std::move(InVerb); }
  void SetURL(std::string InUrl) { Url = std::move(InUrl); }
  // Replaces a header of the same name (ASCII case ignored).
  void SetHeader(const std::string& Name, std::string Value);
  void SetContent(std::vector<uint8_t> Bytes) { Content = std::move(Bytes); }
  void SetContentAsString(const std::string& Text) { Content.assign(Text.begin(), Text.end()); }
  // Whole-request limit in seconds; 0 or less = none.
  void SetTimeout(double Seconds) { TimeoutSeconds = Seconds; }
  // Fails the request when no byte arrives for that long (connecting included); 0 or less = none.
  void SetActivityTimeout(double Seconds) { ActivityTimeoutSeconds = Seconds; }
  void SetResponseBodyStream(std::shared_ptr<IHttpBodyStream> Stream) { BodyStream = std::move(Stream); }
  // The most bytes the answer's body may have, whether kept in the response or handed to a body
  // stream: an answer that declares or sends more fails (no response) as soon as that is known,
  // and ExceededMaxResponseBytes then answers true. 0 = no limit. Answers kept in the response
  // (no body stream) default to DefaultMaxResponseBytes.
  static constexpr uint64_t DefaultMaxResponseBytes = 64ull << 20;
  void SetMaxResponseBytes(uint64_t Bytes) { MaxResponseBytes = Bytes; }
  bool ExceededMaxResponseBytes() const { return bExceededMaxResponseBytes.load(); }
  void SetDelegateThreadPolicy(EHttpDelegateThread Policy) { DelegateThread = Policy; }
  // Follows up to five redirects; with bHttpsOnly a redirect may lead only to an "https" address.
  void SetFollowRedirects(bool bFollow, bool bHttpsOnly = false) {
    bFollowRedirects = bFollow;
    bRedirectHttpsOnly = bHttpsOnly;
  }

  FOnComplete OnProcessRequestComplete;
  FOnProgress OnRequestProgress;
  FOnStatus OnStatusCodeReceived;

  // Starts the request; false (and no event ever) when it was already started or its manager
  // is gone.
  bool ProcessRequest();
  // Ends a running request: it completes without a response. Nothing after the completion.
  void CancelRequest();

  const std::string& GetVerb() const { return Verb; }
  const std::string& GetURL() const { return Url; }
  std::string GetHeader(const std::string& Name) const;

 private:
  friend class FHttpManager;
  friend struct FHttpTransfer;
  explicit FHttpRequest(std::weak_ptr<FHttpManager> InManager) : Manager(std::move(InManager)) {}

  std::weak_ptr<FHttpManager> Manager;
  std::string Verb = "GET";
  std::string Url;
  std::vector<std::pair<std::string, std::string>> Headers;
  std::vector<uint8_t> Content;
  double TimeoutSeconds = 0;
  double ActivityTimeoutSeconds = 0;
  std::shared_ptr<IHttpBodyStream> BodyStream;
  std::optional<uint64_t> MaxResponseBytes;
  std::atomic<bool> bExceededMaxResponseBytes{false};  // set on the HTTP thread before the completion
  EHttpDelegateThread DelegateThread = EHttpDelegateThread::GameThread;
  bool bFollowRedirects = false;
  bool bRedirectHttpsOnly = false;
  bool bStarted = false;
  uint64_t TransferId = 0;
};
