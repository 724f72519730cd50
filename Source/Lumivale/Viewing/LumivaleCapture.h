#pragma once
// The game mode's pictures and videos of the view. A picture is a 3840 x 2160 screenshot of the
// game viewport, stamped with the model's logo and written as a PNG on a tracked background
// thread; a 480 x 270 thumbnail comes back. A recording takes the rendered frames at up to 30 a
// second, crops them to 16:9 and writes a 1920 x 1080 H.264 MP4 on its worker thread; stopping
// gives a 480 x 270 poster of the first frame. Game thread only; completions run there too.
#include <functional>
#include <memory>
#include <string>

#include "Core/Delegate.h"
#include "Loop/Ticker.h"
#include "Viewing/LumivaleFramePacer.h"
#include "Viewing/LumivaleLogoStamp.h"

class UTexture2D;
class FSceneViewport;
class FLumivaleVideoWriter;
class FLumivaleVideoFrames;

using FLumivaleCaptureCompletion = std::function<void(bool bOk, std::shared_ptr<UTexture2D> Thumbnail)>;

struct FLumivalePictureRequest {
  std::string Path;
  FLumivaleCaptureCompletion Completion;  // unset: no picture pending
};

class FLumivaleCapture {
 public:
  static constexpr int32_t PictureWidth = 3840;
  static constexpr int32_t PictureHeight = 2160;
  // A screenshot that has not arrived by then ends the picture as failed; a later one works.
  static constexpr float PictureTimeoutSeconds = 10.0f;

  // The clock that paces recordings and dates their frames: the platform's seconds.
  using FClock = double (*)();
  explicit FLumivaleCapture(FClock InClock = nullptr);
  ~FLumivaleCapture();
  FLumivaleCapture(const FLumivaleCapture&) = delete;
  FLumivaleCapture& operator=(const FLumivaleCapture&) = delete;

  // Completion(saved, thumbnail or null) runs later on the game thread; at once with
  // (false, null) when a picture is pending or there is no game viewport.
  void TakePicture(const std::string& Path, FLumivaleCaptureCompletion Completion);

  // False when a recording runs, or the file cannot be opened for writing.
  bool StartRecording(const std::string& Path);
  // Completion(ok, poster or null) on the game thread, at once with (false, null) when idle.
  void StopRecording(FLumivaleCaptureCompletion Completion);
  bool IsRecording() const { return bRecording; }
  // Frames the last stopped recording dropped because the GPU or the encoder fell behind.
  int32_t GetDroppedFrames() const { return LastDroppedFrames; }
  double GetRecordingSeconds() const;

  // The logo stamped on later pictures and videos; null stamps nothing.
  void SetLogoStamp(std::shared_ptr<const FLumivaleLogoStamp> Stamp) { LogoStamp = std::move(Stamp); }

  // Bound to the viewport while recording; public for the viewport's event.
  void OnSceneRendered(FSceneViewport& Viewport);

 private:
  void OnScreenshotCaptured(int32_t Width, int32_t Height, const std::vector<FColor>& Colours);
  void UnbindScreenshot();
  void FailPendingPicture();

  FClock Clock;
  FLumivalePictureRequest PendingPicture;
  FDelegateHandle ScreenshotBinding;
  FSceneViewport* ScreenshotViewport = nullptr;
  FTSTickerHandle PictureTimeout;
  bool bRecording = false;
  double StartTime = 0;
  int32_t LastDroppedFrames = 0;
  FLumivaleFramePacer Pacer;
  FDelegateHandle ViewportBinding;
  FSceneViewport* RecordingViewport = nullptr;
  std::shared_ptr<FLumivaleVideoWriter> Writer;
  std::shared_ptr<FLumivaleVideoFrames> Frames;
  std::shared_ptr<const FLumivaleLogoStamp> LogoStamp;
  // Lets completions posted to the game thread find out that this capture state is gone.
  std::shared_ptr<bool> Alive = std::make_shared<bool>(true);
};
