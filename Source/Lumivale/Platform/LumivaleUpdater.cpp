/*
 * Drives one update from offer to started installer as a state machine. Start prepares the
 * version's folder and calls Download; a whole file leads to Check, and OnChecked ends in Ready,
 * the state RunInstaller needs, or in Failed with a reason. Start and Cancel raise Generation, so
 * callbacks and retries carrying an older number change no state. Hashing and signature work runs
 * on the thread pool, and its result returns as a game thread task.
 */
#include "Platform/LumivaleUpdater.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <filesystem>

#include "Core/FileHelper.h"
#include "Core/Utf8.h"
#include "Loop/GameThreadTasks.h"
#include "Loop/ThreadPool.h"
#include "Loop/Ticker.h"
#include "Paths/Paths.h"
#include "Platform/LumivalePlatform.h"
#include "Platform/LumivaleUpdateChecks.h"
#include "Process/ProcessLauncher.h"
#include "Security/Base64.h"

namespace {

// At most this share of the free space may go to one installer (room for the installed copy).
constexpr uint64_t FreeSpaceFactor = 3;

std::optional<uint64_t> FreeSpaceOfVolume(const std::string& Folder) {
  struct statvfs Volume {};
  if (statvfs(Folder.c_str(), &Volume) != 0) return std::nullopt;
  // f_bavail counts the blocks open to ordinary users, in units of f_frsize; both are widened
  // first so that the product is computed in 64 bits.
  return static_cast<uint64_t>(Volume.f_bavail) * static_cast<uint64_t>(Volume.f_frsize);
}

void RunOnCoreTicker(double Seconds, std::function<void()> Function) {
  FTSTicker::GetCoreTicker().AddTicker(
      [Function = std::move(Function)](float) {
        Function();
        // False takes the ticker out after this one call.
        return false;
      },
      static_cast<float>(Seconds));
}

// The size of a plain file (a link counts as no file); 0 when there is none.
int64_t PresentSize(const std::string& Path) {
  struct stat Info {};
  if (lstat(Path.c_str(), &Info) != 0 || !S_ISREG(Info.st_mode)) return 0;
  return static_cast<int64_t>(Info.st_size);
}

bool SameInstant(const timespec& A, const timespec& B) { return A.tv_sec == B.tv_sec && A.tv_nsec == B.tv_nsec; }

}  // namespace

FLumivaleUpdater::FLumivaleUpdater() : Scheduler(&RunOnCoreTicker), FreeSpaceProbe(&FreeSpaceOfVolume) {}

std::vector<std::string> FLumivaleUpdater::InstallerArguments(const std::string& VersionFolder) {
  return {"/VERYSILENT", "/SUPPRESSMSGBOXES", "/NORESTART", "/NOCANCEL", "/SP-",
          "/LOG=" + FPaths::Combine(VersionFolder, LogName)};
}

void FLumivaleUpdater::Start(ULumivalePlatform* Client, const FLumivaleAppStatus& Status) {
  // Ready and Failed may start over. While Preparing nothing may change, since the worker is
  // reading the installer.
  if (State == ELumivaleUpdateState::Downloading || State == ELumivaleUpdateState::Preparing) return;
  if (!Status.CanUpdate() || !IsPlainFolderName(Status.Latest)) return;

  Platform = Client;
  Offer = Status;
  ExpectedSize = Status.Size;
  ++Generation;
  Failure = ELumivaleUpdateFailure::None;
  StatesPassed.clear();
  const std::string Updates = UpdatesFolder();
  VersionFolder = FPaths::Combine(Updates, Offer.Latest);
  InstallerPath = FPaths::Combine(VersionFolder, InstallerName);

  // Reads Offer.Latest to know which folder to keep, so Offer must be set before this.
  CleanOtherVersions();
  // The version's folder must be a folder of ours: a link there is removed, never followed.
  std::error_code Error;
  if (std::filesystem::is_symlink(std::filesystem::symlink_status(VersionFolder, Error)))
    std::filesystem::remove(VersionFolder, Error);
  std::filesystem::create_directories(VersionFolder, Error);

  // A partial installer is only resumed when it belongs to the same offered file.
  const std::string MarkerPath = FPaths::Combine(VersionFolder, MarkerName);
  // A missing marker reads as empty text and counts as another offer, so a partial file of unknown
  // origin is dropped rather than resumed.
  const std::string Marker = FFileHelper::LoadFileToString(MarkerPath).value_or("");
  if (!EqualsIgnoreCaseAscii(Marker, Offer.Sha256)) {
    (void)FFileHelper::DeleteFile(InstallerPath);
    (void)FFileHelper::SaveStringToFileAtomically(MarkerPath, Offer.Sha256);
  }

  // The whole size counts, even when part of it is already on disk. For a size of 100 bytes, 299
  // free gives 299 / 3 = 99 and fails, while 300 gives 100 and passes. Without an answer from the
  // probe the test is skipped.
  if (const std::optional<uint64_t> Free = FreeSpaceProbe ? FreeSpaceProbe(VersionFolder) : std::nullopt) {
    // Free < 3 x size, without the product overflowing (the size is above 0).
    if (*Free / FreeSpaceFactor < static_cast<uint64_t>(ExpectedSize)) {
      Enter(ELumivaleUpdateState::Failed);
      Failure = ELumivaleUpdateFailure::Space;
      return;
    }
  }
  Download(0);
}

void FLumivaleUpdater::CleanOtherVersions() const {
  std::error_code Error;
  // A missing updates folder sets Error, which ends the loop before its first turn.
  for (std::filesystem::directory_iterator It(UpdatesFolder(), Error), End; !Error && It != End; It.increment(Error)) {
    // is_directory follows links, so the second test is what leaves a link to a folder alone.
    if (!It->is_directory(Error) || It->is_symlink(Error)) continue;
    const std::string Name = It->path().filename().string();
    if (!EqualsIgnoreCaseAscii(Name, Offer.Latest)) DeleteFolderIfPresent(UpdatesFolder(), Name);
  }
}

void FLumivaleUpdater::Download(int32_t Attempt) {
  int64_t Offset = PresentSize(InstallerPath);
  // An earlier run may have left the whole installer; it still has to pass the check, but needs no
  // request.
  if (Offset == ExpectedSize) {
    Downloaded = ExpectedSize;
    Check();
    return;
  }
  Enter(ELumivaleUpdateState::Downloading);
  // Only a shorter file can be continued. With 1000 bytes expected, 400 present resumes at 400,
  // while 1200 present asks for the file from 0.
  if (Offset < 1 || Offset >= ExpectedSize) Offset = 0;
  Downloaded = Offset;
  ULumivalePlatform* Client = Platform.Get();
  if (!Client) {
    Enter(ELumivaleUpdateState::Failed);
    Failure = ELumivaleUpdateFailure::Download;
    return;
  }
  const std::weak_ptr<FLumivaleUpdater> Weak = weak_from_this();
  const int32_t AttemptGeneration = Generation;
  Request = Client->DownloadFile(
      Offer.DownloadUrl, InstallerPath, Offset,
      [Weak, AttemptGeneration, Attempt](bool bOk, int32_t /*Status*/) {
        if (const auto Self = Weak.lock()) Self->OnDownloaded(AttemptGeneration, bOk, Attempt);
      },
      [Weak, AttemptGeneration, Offset](uint64_t Received, uint64_t /*Total*/) {
        if (const auto Self = Weak.lock()) Self->OnDownloadProgress(AttemptGeneration, Offset, Received);
      });
  // A download refused at once has already reported; its handle means nothing.
  if (State != ELumivaleUpdateState::Downloading || Generation != AttemptGeneration) Request.reset();
}

void FLumivaleUpdater::OnDownloadProgress(int32_t AttemptGeneration, int64_t ResumeOffset, uint64_t Received) {
  if (AttemptGeneration != Generation || State != ELumivaleUpdateState::Downloading) return;
  // Received is added to the resume point: resumed at 400 with 50 received, the progress is 450.
  Downloaded = ResumeOffset + static_cast<int64_t>(Received);
}

void FLumivaleUpdater::OnDownloaded(int32_t AttemptGeneration, bool bOk, int32_t Attempt) {
  Request.reset();
  if (AttemptGeneration != Generation || State != ELumivaleUpdateState::Downloading) return;
  const int64_t Size = PresentSize(InstallerPath);
  // A reported success is not enough: the size on disk must match too, so a transfer that ended
  // early goes on to the retry below.
  if (bOk && Size == ExpectedSize) {
    Downloaded = Size;
    Check();
    return;
  }
  if (Attempt < LastAttempt && Size < ExpectedSize) {
    Downloaded = Size;
    const std::weak_ptr<FLumivaleUpdater> Weak = weak_from_this();
    const int32_t RetryGeneration = Generation;
    // Attempts 0, 1 and 2 wait 1 << 1, 1 << 2 and 1 << 3 seconds. The state stays Downloading
    // meanwhile, so Cancel still works and another Start is ignored.
    Scheduler(static_cast<double>(int64_t{1} << (Attempt + 1)), [Weak, RetryGeneration, Attempt] {
      if (const auto Self = Weak.lock()) Self->RetryDownload(RetryGeneration, Attempt);
    });
    return;
  }
  // An oversized file is of no use to a resume; a short one stays for the next Start of the same
  // offer.
  if (Size > ExpectedSize) (void)FFileHelper::DeleteFile(InstallerPath);
  Enter(ELumivaleUpdateState::Failed);
  Failure = ELumivaleUpdateFailure::Download;
}

// State changes only through here, which keeps StatesPassed complete.
void FLumivaleUpdater::Enter(ELumivaleUpdateState Next) {
  if (StatesPassed.empty() || StatesPassed.back() != Next) StatesPassed.push_back(Next);
  State = Next;
}

void FLumivaleUpdater::RetryDownload(int32_t RetryGeneration, int32_t Attempt) {
  // The state alone would not do: after a Cancel and a new Start it is Downloading again, and the
  // old retry would begin a second download.
  if (RetryGeneration != Generation || State != ELumivaleUpdateState::Downloading) return;
  Download(Attempt + 1);
}

void FLumivaleUpdater::Cancel() {
  if (State != ELumivaleUpdateState::Downloading) return;
  // Generation and state change before the request is cancelled, so that a completion it reports
  // is not taken for a failed download and retried. The partial file stays for a later resume.
  ++Generation;
  Enter(ELumivaleUpdateState::Idle);
  if (Request) Request->Cancel();
  Request.reset();
}

void FLumivaleUpdater::Check() {
  Enter(ELumivaleUpdateState::Preparing);
  const std::weak_ptr<FLumivaleUpdater> Weak = weak_from_this();
  FThreadPool::Get().Post([Weak, Path = InstallerPath, Sha256 = Offer.Sha256, Size = ExpectedSize,
                           Signature = Offer.Signature] {
    const FCheckResult Result = CheckInstaller(Path, Sha256, Size, Signature);
    // The weak pointer is locked only back on the game thread, so the worker never touches the
    // updater or prolongs its life.
    FGameThreadTasks::Post([Weak, Result] {
      if (const auto Self = Weak.lock()) Self->OnChecked(Result);
    });
  });
}

// Static, so the worker cannot reach the members. The key and the size are tested before the
// costly hashing of the whole file. The signature covers the 32 raw digest bytes, not their
// hexadecimal text. Any failure, a missing key included, deletes the installer, so a later Start
// does not find the same file again.
FLumivaleUpdater::FCheckResult FLumivaleUpdater::CheckInstaller(const std::string& Path, const std::string& Sha256,
                                                                int64_t Size, const std::string& Signature) {
  FCheckResult Result;
  const std::vector<uint8_t> Key = ReadSigningKey();
  FLumivaleDigest Digest{};
  std::optional<std::vector<uint8_t>> SignatureBytes;
  // Each step only when the one before passed; the digest is compared over all 64 characters.
  const bool bPassed = Key.size() == 32 && PresentSize(Path) == Size && Sha256OfFile(Path, Digest) &&
                       Sha256.size() == 64 && EqualsIgnoreCaseAscii(Sha256Hex(Digest), Sha256) &&
                       (SignatureBytes = FBase64::Decode(Signature, EBase64Alphabet::Standard)) &&
                       VerifyEd25519(Key, *SignatureBytes, Digest.data(), Digest.size());
  struct stat Info {};
  // Only a checked installer may run, and only we may change it afterwards.
  if (bPassed && chmod(Path.c_str(), S_IRUSR | S_IXUSR) == 0 && lstat(Path.c_str(), &Info) == 0 && S_ISREG(Info.st_mode)) {
    // Read after the chmod, these are the values RunInstaller compares before starting the file.
    Result.bPassed = true;
    Result.Size = static_cast<int64_t>(Info.st_size);
    Result.ModifiedAt = Info.st_mtim;
  } else {
    (void)FFileHelper::DeleteFile(Path);
  }
  return Result;
}

// Needs no generation test: Start and Cancel both return early while Preparing, so the result
// belongs to the current offer.
void FLumivaleUpdater::OnChecked(const FCheckResult& Result) {
  Checked = Result;
  Enter(Result.bPassed ? ELumivaleUpdateState::Ready : ELumivaleUpdateState::Failed);
  Failure = Result.bPassed ? ELumivaleUpdateFailure::None : ELumivaleUpdateFailure::Check;
}

bool FLumivaleUpdater::RunInstaller() {
  if (State != ELumivaleUpdateState::Ready) return false;
  // The file that starts must be the file that was checked.
  struct stat Info {};
  // lstat looks at the path itself, so a link put in the installer's place fails the regular file
  // test.
  const bool bUnchanged = lstat(InstallerPath.c_str(), &Info) == 0 && S_ISREG(Info.st_mode) &&
                          static_cast<int64_t>(Info.st_size) == Checked.Size && SameInstant(Info.st_mtim, Checked.ModifiedAt);
  if (!bUnchanged) {
    (void)FFileHelper::DeleteFile(InstallerPath);
    Enter(ELumivaleUpdateState::Failed);
    Failure = ELumivaleUpdateFailure::Check;
    return false;
  }
  // When the start fails the checked file stays, so a new Start can go straight to the check.
  if (!FProcessLauncher::StartInOwnSession(InstallerPath, InstallerArguments(VersionFolder))) {
    Enter(ELumivaleUpdateState::Failed);
    Failure = ELumivaleUpdateFailure::Install;
    return false;
  }
  // The state stays Ready; quitting the application is left to the caller.
  return true;
}
