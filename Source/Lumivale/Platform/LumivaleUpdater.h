#pragma once
// Gets an offered installer and starts it: downloads it into "Updates/<version>/Setup.exe"
// (resuming a partial file of the same offer, retrying a short download after 2, 4 and 8 s),
// checks its size, SHA-256 digest and Ed25519 signature on a worker, and starts it in a session
// of its own so that the application can quit. One updater lives as long as the game mode; the
// update screens read its state every frame.
//
// Game thread only, except the installer check, which runs on the thread pool with copies of
// what it needs and posts its result back. Every callback holds the updater weakly.
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Core/Object.h"
#include "Platform/LumivaleAppStatus.h"
#include "Platform/LumivaleRequestHandle.h"

class ULumivalePlatform;

enum class ELumivaleUpdateState : uint8_t {
  Idle = 0,         // nothing running; an offered version may be installed
  Downloading = 1,
  Preparing = 2,    // the downloaded installer is being checked
  Ready = 3,        // checked; it can be started
  Failed = 4,
};

enum class ELumivaleUpdateFailure : uint8_t {
  None,
  Download,  // the installer was not downloaded whole
  Space,     // too little free disk space
  Check,     // size, digest or signature did not match, or the file changed after the check
  Install,   // the installer did not start
};

class FLumivaleUpdater : public std::enable_shared_from_this<FLumivaleUpdater> {
 public:
  // Runs the function once after that many seconds on the game thread.
  using FScheduler = std::function<void(double Seconds, std::function<void()> Function)>;
  // The free bytes of the volume holding the folder; none when the system cannot tell.
  using FFreeSpaceProbe = std::function<std::optional<uint64_t>(const std::string& Folder)>;

  static constexpr const char* InstallerName = "Setup.exe";
  static constexpr const char* MarkerName = "sha256";
  static constexpr const char* LogName = "install.log";
  static constexpr int32_t LastAttempt = 3;  // four tries: attempts 0 to 3

  // The default scheduler is the core ticker, the default probe statvfs.
  FLumivaleUpdater();

  // Begins or resumes getting the installer of the status. Nothing while downloading or
  // preparing, nor when the status offers nothing installable or its version is no plain folder name.
  void Start(ULumivalePlatform* Client, const FLumivaleAppStatus& Status);
  // Only while downloading: back to idle, the download cancelled, a waiting retry void.
  void Cancel();
  // Only when ready: starts the installer in a session of its own; true when it was started.
  [[nodiscard]] bool RunInstaller();

  ELumivaleUpdateState GetState() const { return State; }
  // Every state entered since the last Start, in order (a retry stays in Downloading, so it adds
  // nothing). A stage can begin and end between two frames; the record still has it.
  const std::vector<ELumivaleUpdateState>& GetStatesPassed() const { return StatesPassed; }
  ELumivaleUpdateFailure GetFailure() const { return Failure; }
  int64_t GetExpectedSize() const { return ExpectedSize; }
  int64_t GetDownloaded() const { return Downloaded; }
  const FLumivaleAppStatus& GetOffer() const { return Offer; }
  const std::string& GetVersionFolder() const { return VersionFolder; }
  const std::string& GetInstallerPath() const { return InstallerPath; }

  // The installer's switches and its log switch (one argument, no quotes) for that folder.
  [[nodiscard]] static std::vector<std::string> InstallerArguments(const std::string& VersionFolder);

  // Seams for tests: a clock of their own for the retry waits, a made-up free space.
  void SetScheduler(FScheduler InScheduler) { Scheduler = std::move(InScheduler); }
  void SetFreeSpaceProbe(FFreeSpaceProbe InProbe) { FreeSpaceProbe = std::move(InProbe); }

 private:
  struct FCheckResult {
    bool bPassed = false;
    int64_t Size = 0;
    timespec ModifiedAt{};
  };

  void Download(int32_t Attempt);
  void OnDownloadProgress(int32_t AttemptGeneration, int64_t ResumeOffset, uint64_t Received);
  void OnDownloaded(int32_t AttemptGeneration, bool bOk, int32_t Attempt);
  void RetryDownload(int32_t RetryGeneration, int32_t Attempt);
  void Check();
  static FCheckResult CheckInstaller(const std::string& Path, const std::string& Sha256, int64_t Size,
                                     const std::string& Signature);
  void OnChecked(const FCheckResult& Result);
  void CleanOtherVersions() const;
  void Enter(ELumivaleUpdateState Next);

  TWeakObjectPtr<ULumivalePlatform> Platform;
  FLumivaleAppStatus Offer;
  std::string VersionFolder;
  std::string InstallerPath;
  FLumivaleRequestHandlePtr Request;
  ELumivaleUpdateState State = ELumivaleUpdateState::Idle;
  std::vector<ELumivaleUpdateState> StatesPassed;
  ELumivaleUpdateFailure Failure = ELumivaleUpdateFailure::None;
  int64_t ExpectedSize = 0;
  int64_t Downloaded = 0;
  int32_t Generation = 0;
  // What the check saw of the file, compared again right before it starts.
  FCheckResult Checked;
  FScheduler Scheduler;
  FFreeSpaceProbe FreeSpaceProbe;
};
