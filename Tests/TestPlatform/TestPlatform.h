#pragma once
// A real HTTP server on loopback that plays the web platform for the platform client: sign-in
// by password and by browser with PKCE (checked for real), token expiry and refresh with
// rotation, profile, organisations, device sign-out, the drive listing, previews, demo
// pictures, organisation logos, exports of drive models and demos as binary glTF, export files
// by link with entity tags, plain files with ranges, the application status in every shape with
// installers signed by a key pair of its own, the contact submission, the live events stream,
// and uploads into the drive: the uploads folder, its folders (type 16), upload sessions whose
// chunks are accepted only at the offset received so far, the "received" query, the finish
// that makes a drive file, and read permissions (a second grant answers 409).
//
// Tests steer it from their own thread: faults (a status, a connection dropped after some
// bytes, a body that stalls, a delay), answers held back until released, and every request it
// received with its headers and body. All of it is safe to call while requests are served.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "SampleBuildings.h"
#include "SampleOrganization.h"

enum class ETestFaultKind : uint8_t {
  Status,           // answer Status with Body (JSON text) and nothing else
  DropAfterBytes,   // declare the whole body, send Bytes of it, then close the connection
  StallAfterBytes,  // send Bytes of the body, then send nothing for Seconds, then close
  Delay,            // wait Seconds before answering normally
  Flood,            // answer Status with Bytes of filler, its length declared (or chunked when
                    // Undeclared), as a hostile server would; nothing of it is kept here
  // On an upload chunk (DropAfterBytes): the server keeps Bytes of the chunk and closes the
  // connection without a whole answer.
};

struct FTestFault {
  std::string Method;      // empty = any verb
  std::string PathPrefix;  // matched against the decoded path
  ETestFaultKind Kind = ETestFaultKind::Status;
  int Status = 500;
  std::string Body;
  size_t Bytes = 0;
  double Seconds = 0;
  int Times = 1;  // how many requests it hits; -1 = all
  bool bUndeclared = false;  // Flood: chunked, no length announced
  int Skip = 0;   // matching requests it lets through before it starts to hit
};

// An item of the drive made through the upload protocol: a folder or an uploaded file.
struct FTestDriveItem {
  int64_t Id = 0;
  std::string Name;
  int64_t ParentId = 0;
  int32_t TypeId = 0;  // 16 for folders
  std::string Bytes;   // an uploaded file's content
};

// A fault answering a status (and a JSON body) to the next request of that verb and path.
inline FTestFault StatusFault(const std::string& Method, const std::string& Path, int Status, std::string Body = {},
                              int Times = 1) {
  FTestFault Fault;
  Fault.Method = Method;
  Fault.PathPrefix = Path;
  Fault.Status = Status;
  Fault.Body = std::move(Body);
  Fault.Times = Times;
  return Fault;
}

struct FRecordedRequest {
  std::string Method;
  std::string Path;    // decoded, without the query
  std::string Target;  // as sent: path and query, still percent-encoded
  std::map<std::string, std::string> Headers;  // names in lower case
  std::string Body;

  std::string Header(const std::string& LowerName) const {
    const auto It = Headers.find(LowerName);
    return It == Headers.end() ? std::string() : It->second;
  }
  bool HasHeader(const std::string& LowerName) const { return Headers.count(LowerName) > 0; }
};

class FTestPlatform {
 public:
  FTestPlatform();
  ~FTestPlatform();
  FTestPlatform(const FTestPlatform&) = delete;
  FTestPlatform& operator=(const FTestPlatform&) = delete;

  // Serves on 127.0.0.1; port 0 picks a free one. False when the port cannot be bound.
  bool Start(int Port = 0);
  void Stop();
  int GetPort() const { return Port; }
  std::string GetBaseUrl() const;

  const FSampleData& GetData() const { return Data; }

  // Seconds an access token is valid from its issue (default one hour).
  void SetAccessTokenLifetime(double Seconds);
  // Every access token issued so far stops working (the next use answers 401).
  void ExpireAccessTokens();
  // Every refresh token issued so far stops working.
  void RevokeRefreshTokens();
  int CountActiveDevices() const;

  // The version an export reports for a model (drive id) or a demo (plugin id); starts at "1".
  void SetModelVersion(const std::string& Key, const std::string& Version);
  // From now on the exports of that model carry this scene extra (JSON text) in place of its own.
  void SetModelExtra(const std::string& Key, const std::string& Name, const std::string& JsonText);
  // What the exports of a model (drive id) or demo (plugin id) ask for as their neighbouring
  // building from now on: the "building" JSON text of their "korvix_surroundings" (see
  // SampleBuildingRequestJson), or "none" for no building. The buildings of
  // MakeSampleBuildings are served at their paths under "/files/", with ranges and faults.
  void SetBuildingRequest(const std::string& Key, const std::string& BuildingJson);
  // The fault switches of a building file's path: "drop" (the connection closes after 1000
  // bytes of the file), "404", "slow" (3 s before the answer); nothing for another word. A person
  // sets them with "POST /test/buildings/<id>/<version>/fault", and a model's building with
  // "POST /test/models/<key>/building".
  static std::optional<FTestFault> BuildingFault(const std::string& Path, const std::string& Kind);
  // A link under "/api/3d/export/files/" that serves the drive model of that id.
  void AddExportLink(const std::string& Link, int64_t ModelId);
  // A plain file served at the path, with ranges ("bytes=N-").
  void AddFile(const std::string& Path, std::vector<uint8_t> Bytes);
  // A large file served at the path whose byte i is GeneratedFileByte(i); nothing is kept.
  void AddGeneratedFile(const std::string& Path, uint64_t Size);
  static uint8_t GeneratedFileByte(uint64_t Index);

  // A link that answers 410 from now on, to downloads and streams alike.
  void SetLinkGone(const std::string& Link);
  // What an unchanged check answers: 304 (the default) or 204.
  void SetUnchangedStatus(int Status);

  // The live events streams ("/api/events/stream"): closed on command (each ends its answer),
  // keep-alive comments every Seconds (10 by default), and the fault switch that closes each
  // one right after "connected". Answering 500 is a fault of that path like any other.
  void CloseEventStreams();
  void SetEventKeepAliveSeconds(double Seconds);
  void SetEventStreamsCloseAtOnce(bool bClose);
  int CountOpenEventStreams() const;
  int CountEventStreamsServed() const;
  // Until exactly Count streams are open; false after the time-out.
  bool WaitForOpenEventStreams(int Count, double TimeoutSeconds = 5.0) const;
  bool WaitForEventStreamsServed(int Count, double TimeoutSeconds = 5.0) const;

  // Exports from now on carry the picture logo extra pointing at the organisation's logo.
  void SetExportsCarryLogo(bool bCarry);
  // Exports of the model (drive id) or demo (plugin id) from now on carry this scene extra as
  // well, JSON text as the maker's tools write it (a model's own "korvix_shots", say).
  void SetSceneExtra(const std::string& Key, const std::string& Name, const std::string& JsonText);

  // The drive's uploads folder, and what the upload protocol has made in it so far.
  static constexpr int64_t UploadsFolderId = 900;
  std::vector<FTestDriveItem> GetDriveItems() const;
  // The resources (drive file ids) that have been granted read permission.
  std::vector<int64_t> GetReadPermissions() const;

  void AddFault(FTestFault Fault);
  void ClearFaults();

  // Requests whose path starts with the prefix wait, once recorded, until released.
  void HoldRequests(const std::string& PathPrefix);
  // Lets the oldest held requests go (all of them when Count is -1); holding stays on.
  void ReleaseHeld(int Count = -1);
  void StopHolding();
  // Waits until at least Count requests are held; false after the time-out.
  bool WaitForHeld(int Count, double TimeoutSeconds = 5.0);
  int CountHeld() const;

  std::vector<FRecordedRequest> GetRequests() const;
  // Requests of that verb (empty = any) whose path starts with the prefix.
  std::vector<FRecordedRequest> RequestsTo(const std::string& Method, const std::string& PathPrefix) const;
  // Waits until the predicate holds over the requests so far; false after the time-out.
  bool WaitForRequests(const std::function<bool(const std::vector<FRecordedRequest>&)>& Predicate,
                       double TimeoutSeconds = 5.0) const;
  void ClearRequests();

  // --- The application status and installers ---
  // The status answer's body from now on, sent as it is with status 200 (a malformed text too);
  // the default is {"update": "none", "latest": "1.0.0"}.
  void SetStatusBody(std::string Body);
  // Offers the installer: serves it at "/files/updates/<Version>/Setup.exe" (ranges, faults)
  // and answers the status with that verdict ("available", "Required", ...), the version, its
  // address, size, SHA-256 and an Ed25519 signature of the digest by this platform's test key.
  // Served, when given, is what is really sent in place of the signed bytes (a tampered copy).
  void OfferInstaller(const std::string& Verdict, const std::string& Version, const std::vector<uint8_t>& Installer,
                      const std::vector<uint8_t>* Served = nullptr);
  std::string InstallerPath(const std::string& Version) const { return "/files/updates/" + Version + "/Setup.exe"; }
  // The public half of the test key pair (made when the platform was), raw 32 bytes in base64,
  // for the test's own "Platform/update.json".
  std::string GetSigningKeyBase64() const;
  // The Ed25519 signature of the bytes by the test key, base64.
  std::string SignBase64(const std::vector<uint8_t>& Message) const;

  // Plays the person's browser on a sign-in address the client opened: loads the page and
  // answers its form with the e-mail and password (or declines it). Gives the "signed-in" link
  // the browser would be sent to, or empty text when the page refused.
  std::string ActAsBrowser(const std::string& ConnectUrl, const std::string& Email, const std::string& Password,
                           bool bApprove = true);

 private:
  struct FImpl;
  std::unique_ptr<FImpl> Impl;
  FSampleData Data;
  int Port = 0;
};
