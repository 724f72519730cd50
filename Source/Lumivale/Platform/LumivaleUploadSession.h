#pragma once
// One upload into the drive: what the steps of the upload protocol share from the opening of the
// server's upload session to its finish. Held by reference count by whichever step is pending;
// only ever touched on the game thread (the chunk reader on the pool gets copies of what it
// needs).
#include <cstdint>
#include <functional>
#include <string>

// The drive file id (1 or more) and an empty text, or an id below 1 and the reason.
using FLumivaleOnUploadDone = std::function<void(int64_t Id, const std::string& Error)>;
// Bytes the server holds and the file's size, after each stored chunk.
using FLumivaleOnUploadProgress = std::function<void(int64_t Sent, int64_t Total)>;

struct FLumivaleUploadSession {
  std::string FilePath;
  std::string UploadId;  // the server's "upload_id", as received
  int64_t Size = 0;      // taken when the upload started; a file that grows is sent up to here
  int64_t Offset = 0;    // bytes the server holds; the next chunk starts here
  int32_t Retries = 0;   // failures since the last progress
  FLumivaleOnUploadDone OnDone;
  FLumivaleOnUploadProgress OnProgress;
  int32_t Generation = 0;  // the sign-in session the upload belongs to
};

// What the steps before the server's upload session carry: the folder lookup and creation.
struct FLumivaleUploadStart {
  std::string FilePath;
  std::string FolderName;
  int64_t ParentId = 0;
  int64_t Size = 0;  // taken when the upload session is asked for
  FLumivaleOnUploadDone OnDone;
  FLumivaleOnUploadProgress OnProgress;
};

// Largest chunk sent in one request.
inline constexpr int64_t UploadChunkBytes = 8388608;
// Failed chunks in a row after which the upload gives up.
inline constexpr int32_t UploadMostRetries = 6;
// Steps of the random factor of the back-off.
inline constexpr int32_t UploadRandomSteps = 32768;

// The wait before asking the server how much it holds after the failure number Retries (1 for
// the first): 1 s doubling up to 16 s, times 0.8 + 0.4 x RandomStep / (UploadRandomSteps - 1).
// RandomStep is clamped to its range.
[[nodiscard]] double UploadRetryWaitSeconds(int32_t Retries, int32_t RandomStep);
