#pragma once
// The render side of a recording: each taken frame is cropped to 16:9 around the view's centre,
// scaled into a 1920 x 1080 picture on the GPU and read back through a ring of three buffers
// without waiting; finished frames go to the writer in capture order. Render thread only (the
// game thread's draw step here), made when a recording starts.
#include <cstdint>
#include <memory>

#include "Render/ReadbackRing.h"
#include "Render/RenderTarget.h"

class FLumivaleVideoWriter;

class FLumivaleVideoFrames {
 public:
  static constexpr int32_t SlotCount = 3;

  FLumivaleVideoFrames();
  ~FLumivaleVideoFrames();
  FLumivaleVideoFrames(const FLumivaleVideoFrames&) = delete;
  FLumivaleVideoFrames& operator=(const FLumivaleVideoFrames&) = delete;

  // One taken frame: first hands on what has finished, then captures Source at Seconds.
  void RenderFrame(const FRenderTarget& Source, double Seconds, FLumivaleVideoWriter& Writer);
  // Scales Source into the video picture and starts its read-back; false when every slot still
  // waits for the GPU (the frame is dropped) or the GPU refused the picture.
  bool CaptureFrame(const FRenderTarget& Source, double Seconds);
  // Hands finished frames to the writer, oldest first; with bFlush waits for all in flight.
  void DrainReadbacks(bool bFlush, FLumivaleVideoWriter& Writer);

  int32_t GetDroppedFrames() const { return DroppedFrames; }

 private:
  std::unique_ptr<FRenderTarget> Target;
  std::unique_ptr<FReadbackRing> Ring;
  int32_t DroppedFrames = 0;
};
