#pragma once
// The client of the web platform's HTTP API: requests with the fixed headers, time-outs, the
// update-required state and one token refresh for any number of answers 401; sign-in by password
// or in the browser with PKCE, profile and organisation, the session kept in the credential store
// and restored silently; the drive listing, pictures four at a time and organisation logos;
// exports as binary glTF, export files by link, and resumable downloads to disk.
//
// Game thread only: every operation is called there and returns at once; every completion and
// progress callback is called there later, at most once, and not at all when the client is gone,
// the request was cancelled, its session ended meanwhile (session-bound requests), the
// update-required state began, or the answer was 426. No token, password, code, verifier or
// state is ever written to a log.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Core/Object.h"
#include "Http/HttpManager.h"
#include "Json/Json.h"
#include "Platform/LumivaleAnswerBuffer.h"
#include "Platform/LumivaleAppStatus.h"
#include "Platform/LumivaleJsonText.h"
#include "Platform/LumivaleModelEntry.h"
#include "Platform/LumivaleRequestOptions.h"
#include "Platform/LumivaleResponse.h"
#include "Platform/LumivaleSignInVariant.h"
#include "Platform/LumivaleSignInReply.h"
#include "Platform/LumivaleUploadSession.h"
#include "Platform/LumivaleUser.h"
#include "Process/UrlOpener.h"

// Every limit of the client in seconds, so tests of time-outs run in moments.
struct FLumivalePlatformTimeouts {
  double RequestSeconds = 20;      // whole request, time-out kind 0
  double StreamIdleSeconds = 180;  // without data: kind 1 (exports) and the export file download
  double LongIdleSeconds = 60;     // without data: kind 2 and the resumable file download
  double EventsIdleSeconds = 30;   // without data: the live events stream
};

// The most bytes an answer may have; a larger one fails (status 0, error "answer too large") as
// soon as it declares or sends more, so a hostile server cannot fill the memory or the disk.
struct FLumivalePlatformLimits {
  uint64_t JsonAnswerBytes = 16ull << 20;  // answers of time-out kinds 0 and 2 (JSON texts)
  uint64_t PictureBytes = 32ull << 20;     // previews, demo pictures, organisation logos
  uint64_t ExportBytes = 2ull << 30;       // exports and export files: far above any real model
};

// The answer is the completion's own: it may take the body (a model of tens of megabytes is moved
// on, not copied on the game thread).
using FLumivaleOnResponse = std::function<void(FLumivaleResponse& Response)>;
// Bytes received so far and the total, 0 when unknown.
using FLumivaleOnProgress = std::function<void(uint64_t Received, uint64_t Total)>;
// Success, and the reason word when it failed (empty on success).
using FLumivaleOnSignIn = std::function<void(bool bOk, const std::string& Reason)>;
using FLumivaleOnModels =
    std::function<void(bool bOk, const std::vector<FLumivaleModelEntry>& Models, const std::string& Error)>;
using FLumivaleOnDownload = std::function<void(bool bOk, int32_t Status)>;
using FLumivaleOnEvent = std::function<void(const std::string& Name)>;

struct FLumivalePendingSignIn {
  std::string State;     // not empty exactly while a browser sign-in is pending
  std::string Verifier;
  std::string Server;    // the server the sign-in was opened for
  FLumivaleOnSignIn Completion;
};

struct FLumivalePictureFetch {
  std::string Path;
  FLumivaleOnResponse Completion;
};

class ULumivalePlatform : public UObject {
 public:
  ULumivalePlatform();

  // Seams for tests and for a second client: the HTTP client and the browser opener.
  void SetHttp(std::shared_ptr<FHttpManager> InHttp) { Http = std::move(InHttp); }
  void SetUrlOpener(std::shared_ptr<IUrlOpener> InOpener) { UrlOpener = std::move(InOpener); }
  // Opens the address in the person's browser through the client's opener.
  [[nodiscard]] bool OpenInBrowser(const std::string& Address) const { return UrlOpener && UrlOpener->OpenUrl(Address); }
  FLumivalePlatformTimeouts Timeouts;
  FLumivalePlatformLimits Limits;

  // --- Request core ---
  // Stores the server without trailing "/". Another server than the current one first ends the
  // session and cancels a pending browser sign-in, so no token travels to another server.
  void SetServer(const std::string& Address);
  // "lumivale/linux/<version>" becomes the application header; an empty version sends none.
  void SetAppVersion(const std::string& Version);
  // Sends Verb (GET, POST, PUT, DELETE) to ServerBase + Path. The path must start with "/" and
  // hold no spaces or control characters (callers encode ids); another path is answered (later,
  // on the game thread) with status 0 and the error "bad request path".
  void SendRequest(const std::string& Verb, const std::string& Path, const FLumivaleRequestBody& Body,
                   FLumivaleOnResponse OnComplete, FLumivaleOnProgress OnProgress,
                   const FLumivaleRequestOptions& Options);
  // The response record of a finished request; Request tells an answer too large from others.
  static FLumivaleResponse MakeResponse(const FHttpResponsePtr& Response, bool bConnected,
                                        const std::shared_ptr<FLumivaleAnswerBuffer>& AnswerBuffer,
                                        const FHttpRequestPtr& Request = nullptr);
  void MarkUpdateRequired(const FLumivaleResponse& Response);
  void RefreshAndRetry(std::function<void(bool bRefreshed)> Callback);

  // --- Sign-in and session ---
  void OpenBrowserSignIn(ELumivaleSignInVariant Variant, FLumivaleOnSignIn Completion);
  void CancelBrowserSignIn();
  // False (and nothing happens) when the reply is not for the pending sign-in.
  bool CompleteBrowserSignIn(const FLumivaleSignInReply& Reply);
  void SignInWithPassword(const std::string& UserName, const std::string& Password, FLumivaleOnSignIn Completion);
  void SignOutDevice(std::function<void()> Completion);
  void SetKeepSignedIn(bool bKeep);
  void ReadStoredSession(FLumivaleOnSignIn Completion);
  void ClearSession();
  void StoreSessionInKeychain();
  void ReadDeviceId(const FJsonValue& Answer);
  bool IsSignInPending() const { return !PendingSignIn.State.empty(); }

  // --- Drive listing, pictures and logos ---
  void ListModels(FLumivaleOnModels Completion);
  void RequestPreview(int64_t ModelId, FLumivaleOnResponse Completion);
  void RequestPicture(const std::string& Path, FLumivaleOnResponse Completion);
  void QueuePicture(const std::string& Path, FLumivaleOnResponse Completion);
  void DownloadCompanyLogo(const std::string& Server, const std::string& LogoAddress, FLumivaleOnResponse Completion);

  // --- Model export and file download ---
  FLumivaleRequestHandlePtr ExportScene(int64_t ModelId, FLumivaleOnResponse OnComplete, FLumivaleOnProgress OnProgress);
  FLumivaleRequestHandlePtr ExportConfigurator(const std::string& ProductId, const FJsonValue* Presentation,
                                               FLumivaleOnResponse OnComplete, FLumivaleOnProgress OnProgress);
  FLumivaleRequestHandlePtr ExportUnlessVersion(const std::string& SourceJson, const std::string& Version,
                                                FLumivaleOnResponse OnComplete);
  FLumivaleRequestHandlePtr DownloadExport(const std::string& Server, const std::string& Link,
                                           FLumivaleOnResponse OnComplete, FLumivaleOnProgress OnProgress,
                                           const std::string& Version);
  // Downloads the address into the file, continuing after ResumeOffset bytes. The address must
  // be https, or http to loopback or to the current server; another completes at once with
  // (false, 0).
  FLumivaleRequestHandlePtr DownloadFile(const std::string& Address, const std::string& FilePath, int64_t ResumeOffset,
                                         FLumivaleOnDownload OnComplete, FLumivaleOnProgress OnProgress);

  // --- Live events stream ---
  // Opens "<Server>/api/events/stream?<Query>" and returns at once. OnEvent gets each event name
  // on the game thread; OnEnded is called once when the stream ends for any reason but a cancel.
  // The session's headers travel only with bWithSession. Nothing at all in the update-required
  // state.
  FLumivaleRequestHandlePtr OpenEventsRequest(const std::string& Server, const std::string& Query, bool bWithSession,
                                              FLumivaleOnEvent OnEvent, std::function<void()> OnEnded);
  // --- Application status and contact (LumivalePlatformStatus.cpp) ---
  // The status of this version; an empty record when the request failed or the answer was no
  // JSON object. The one request still sent and answered in the update-required state.
  void CheckAppStatus(std::function<void(const FLumivaleAppStatus& Status)> Completion);
  // Posts the JSON text to the contact submission; the completion hears whether it was taken.
  void SubmitContact(const std::string& JsonText, std::function<void(bool bOk)> Completion);

  // --- Uploads and sharing ---
  // Puts the file into the folder of that name (found ignoring case, else created) under the
  // organisation's uploads folder, in chunks of at most 8 MiB read from disk one at a time on the
  // thread pool, recovering a failed chunk by asking how much the server holds. OnDone is called
  // once, except when the sign-in session changes, the update-required state begins or the
  // client is destroyed meanwhile: then the upload stops without a word.
  void UploadToDrive(const std::string& FilePath, const std::string& FolderName, FLumivaleOnUploadDone OnDone,
                     FLumivaleOnUploadProgress OnProgress);
  // "<server>/v/<id>/<slug>": the title's letters and digits of every script (A-Z lower-cased),
  // every run of other characters one "-", none at either end.
  [[nodiscard]] std::string MakeShareLink(int64_t ResourceId, const std::string& Title) const;
  // Granted when the answer is 2xx or 409 (already granted).
  void GrantReadPermission(int64_t ResourceId, std::function<void(bool bGranted)> Done);
  // The random step (0 to 32767) of each back-off; a seam for tests.
  std::function<int32_t()> UploadRandomStep;

  // --- Fields, as the flows read them ---
  std::function<void()> OnSignedOut;
  std::function<void(const std::string& DownloadUrl)> OnUpdateRequired;
  std::string ServerBase;
  std::string NativeAppId;
  bool bUpdateRequired = false;
  std::string AccessToken;
  std::string RefreshToken;
  int64_t DeviceId = 0;
  FLumivalePendingSignIn PendingSignIn;
  bool bRefreshRunning = false;
  std::vector<std::function<void(bool)>> ParkedRequests;
  int32_t SessionGeneration = 0;
  std::vector<FLumivalePictureFetch> PictureQueue;
  int32_t PicturesInFlight = 0;
  std::string OrganizationId;
  std::string OrganizationName;
  FLumivaleUser User;
  bool bKeepSignedIn = false;
  std::string LastError;

 private:
  struct FSentRequest;
  void OnRequestCompleted(const std::shared_ptr<FSentRequest>& Sent, const FHttpRequestPtr& Request,
                          const FHttpResponsePtr& Response, bool bConnected);
  void RetryAfterRefresh(const std::shared_ptr<FSentRequest>& Sent, bool bRefreshed);
  void OnRefreshAnswered(const FLumivaleResponse& Response, int32_t Generation);
  void FinishRefreshQueue(bool bRefreshed);
  void BindProgress(FHttpRequest& Request, FLumivaleOnProgress OnProgress);

  void RequestTokens(const FLumivaleJsonObject& Body, FLumivaleOnSignIn Completion);
  void OnTokensAnswered(const FLumivaleResponse& Response, FLumivaleOnSignIn Completion);
  void LoadProfile(FLumivaleOnSignIn Completion);
  void OnProfileAnswered(const FLumivaleResponse& Response, FLumivaleOnSignIn Completion);
  void OnOrganizationsAnswered(const FLumivaleResponse& Response, FLumivaleOnSignIn Completion);
  void FailProfile(const FLumivaleResponse& Response, FLumivaleOnSignIn Completion);
  void OnStoredSessionRead(std::optional<std::string> Text, int32_t Generation, const std::string& Server,
                           FLumivaleOnSignIn Completion);
  void OnRestoreRefreshed(bool bRefreshed, FLumivaleOnSignIn Completion);

  void PumpPictures();
  FLumivaleRequestHandlePtr SendExport(const FLumivaleJsonObject& Body, FLumivaleOnResponse OnComplete,
                                       FLumivaleOnProgress OnProgress);
  bool IsAllowedDownloadAddress(const std::string& Address) const;

  void OnUploadsFolderAnswered(const FLumivaleResponse& Response, std::shared_ptr<FLumivaleUploadStart> Start);
  void FindOrCreateFolder(const FLumivaleResponse& Response, std::shared_ptr<FLumivaleUploadStart> Start);
  void OnFolderCreated(const FLumivaleResponse& Response, std::shared_ptr<FLumivaleUploadStart> Start);
  void StartUpload(int64_t FolderId, std::shared_ptr<FLumivaleUploadStart> Start);
  void OnUploadCreated(const FLumivaleResponse& Response, std::shared_ptr<FLumivaleUploadStart> Start);
  void ContinueUpload(std::shared_ptr<FLumivaleUploadSession> Session);
  void OnChunkRead(std::shared_ptr<FLumivaleUploadSession> Session, bool bOk, int64_t Offset,
                   std::vector<uint8_t> Bytes);
  void PutUploadChunk(std::shared_ptr<FLumivaleUploadSession> Session, int64_t Offset, std::vector<uint8_t> Bytes);
  void OnChunkAnswered(const FLumivaleResponse& Response, std::shared_ptr<FLumivaleUploadSession> Session,
                       int64_t Length);
  void QueryUpload(std::shared_ptr<FLumivaleUploadSession> Session);
  void OnUploadQueried(const FLumivaleResponse& Response, std::shared_ptr<FLumivaleUploadSession> Session);
  void OnUploadFinished(const FLumivaleResponse& Response, std::shared_ptr<FLumivaleUploadSession> Session);
  // The request path of an upload session, its id encoded as one path segment.
  static std::string UploadPath(const FLumivaleUploadSession& Session);
  TWeakObjectPtr<ULumivalePlatform> WeakThis() { return TWeakObjectPtr<ULumivalePlatform>(this); }

  std::shared_ptr<FHttpManager> Http;
  std::shared_ptr<IUrlOpener> UrlOpener;
};
