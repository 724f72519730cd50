#pragma once
// One recording's video file: the H.264 MP4 stream, written on the recording's own worker
// thread, with the poster made from the first frame. Shared (reference-counted) by the game
// thread and the tasks it queues; every encoder call happens on the worker.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Core/Math.h"
#include "Viewing/LumivaleLogoStamp.h"

class FMp4Encoder;
class FLumivaleVideoThread;

inline constexpr int32_t VideoWidth = 1920;
inline constexpr int32_t VideoHeight = 1080;
inline constexpr int32_t VideoRowBytes = VideoWidth * 4;

class FLumivaleVideoWriter : public std::enable_shared_from_this<FLumivaleVideoWriter> {
 public:
  // Frames waiting for the encoder beyond this are dropped (and counted) instead of memory
  // growing without end when the processor cannot keep up: about 66 MB of frames.
  static constexpr int32_t MaxQueuedFrames = 8;

  FLumivaleVideoWriter();
  ~FLumivaleVideoWriter();
  FLumivaleVideoWriter(const FLumivaleVideoWriter&) = delete;
  FLumivaleVideoWriter& operator=(const FLumivaleVideoWriter&) = delete;

  // Game thread: removes any file at Path, starts a new worker and opens the stream there,
  // waiting for the answer.
  bool Open(const std::string& Path);

  // Any thread: queues a 1920 x 1080 BGRA frame (rows top first) shown at Seconds after the start.
  // The placed logo, when valid, is stamped on the worker. False when the frame was dropped
  // because the queue is full.
  bool WriteFrame(std::vector<uint8_t> Frame, double Seconds);
  void SetPlacedLogo(FLumivalePlacedLogo Placed);

  // Queues the end of the file after every frame already queued; Continuation later runs on the
  // game thread with ok (a frame was written, nothing failed, the file is complete) and the
  // 480 x 270 poster (empty when no frame arrived). A file that is not ok is removed.
  void Finish(std::function<void(bool bOk, std::vector<FColor> Poster)> Continuation);

  // Frames dropped so far because the queue was full.
  int32_t GetDroppedFrames() const { return DroppedFrames.load(); }

 private:
  void OpenOnWorker(const std::string& Path, bool& bOutOk);
  void WriteFrameOnWorker(std::vector<uint8_t>& Frame, double Seconds);

  std::unique_ptr<FLumivaleVideoThread> Worker;
  // Worker thread only:
  std::unique_ptr<FMp4Encoder> Encoder;
  bool bFailed = false;
  bool bFrameWritten = false;
  double LastTime = -1;
  std::vector<FColor> Poster;
  std::shared_ptr<const FLumivalePlacedLogo> PlacedLogo;
  // Any thread:
  std::atomic<int32_t> QueuedFrames{0};
  std::atomic<int32_t> DroppedFrames{0};
};
