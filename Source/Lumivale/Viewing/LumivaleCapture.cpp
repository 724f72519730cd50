/*
 * Turns the game viewport into PNG pictures and video recordings, each ending in a completion with
 * a success flag and a small texture or null. A picture binds a one-time screenshot listener and a
 * timeout ticker; whichever fires first unbinds both and takes the pending request. The pixels
 * then go to a background task and the result is posted back to the game thread. A recording
 * listens to rendered frames, lets the pacer choose some, and passes them through the frame reader
 * to the writer until it is stopped. Stored viewport pointers are compared with the current
 * viewport before use.
 */
#include "Viewing/LumivaleCapture.h"

#include <cstring>
#include <filesystem>

#include "Capture/PngWriter.h"
#include "Loop/GameThreadTasks.h"
#include "Loop/PlatformTime.h"
#include "Render/SceneViewport.h"
#include "Scene/LumivaleSceneTasks.h"
#include "Scene/Texture2D.h"
#include "Shell/LumivaleJournal.h"
#include "Viewing/LumivaleThumbnail.h"
#include "Viewing/LumivaleVideoFrames.h"
#include "Viewing/LumivaleVideoWriter.h"

namespace {

// Any size other than the exact thumbnail size gives null, so an empty vector is the normal way to
// say that there is no thumbnail.
std::shared_ptr<UTexture2D> MakeThumbnailTexture(const std::vector<FColor>& Pixels) {
  if (Pixels.size() != static_cast<size_t>(ThumbnailWidth) * ThumbnailHeight) return nullptr;
  std::vector<uint8_t> Bytes(Pixels.size() * 4);
  std::memcpy(Bytes.data(), Pixels.data(), Bytes.size());
  auto Texture = UTexture2D::CreateTransient(ThumbnailWidth, ThumbnailHeight, std::move(Bytes));
  if (Texture) Texture->SRGB = true;
  return Texture;
}

// create_directories also returns false when the folder already exists, so its result is ignored
// and is_directory decides. A bare file name has no parent folder and passes.
bool MakeParentFolder(const std::string& Path) {
  std::error_code Error;
  const std::filesystem::path Folder = std::filesystem::path(Path).parent_path();
  if (Folder.empty()) return true;
  std::filesystem::create_directories(Folder, Error);
  return std::filesystem::is_directory(Folder, Error);
}

// The picture's pixels become a file and a thumbnail away from the game thread.
void WritePicture(const std::string& Path, int32_t Width, int32_t Height, std::vector<FColor> Colours,
                  std::shared_ptr<const FLumivaleLogoStamp> Stamp, FLumivaleCaptureCompletion Completion) {
  // The product is formed in 64 bits so that large sizes cannot wrap around and match by accident.
  // Stamping and the thumbnail both depend on this match.
  const bool bSizesMatch = Width > 0 && Height > 0 && static_cast<uint64_t>(Width) * static_cast<uint64_t>(Height) == Colours.size();
  if (Stamp && bSizesMatch) {
    const FLumivalePlacedLogo Placed = FLumivaleLogoStamp::Place(*Stamp, Width, Height);
    if (Placed.bValid) {
      StampLogo(std::span<uint8_t>(reinterpret_cast<uint8_t*>(Colours.data()), Colours.size() * 4), Width * 4, Placed);
    }
  }
  // The logo is already in the pixels here, so the file and the thumbnail both show it. If the
  // folder cannot be made, the PNG is not attempted.
  const bool bSaved = MakeParentFolder(Path) && FPngWriter::WriteBgra(Path, Width, Height, Colours) == EPngError::None;
  std::vector<FColor> Thumbnail;
  if (bSaved && bSizesMatch) Thumbnail = MakeThumbnail(Colours, Width, Height);
  // Posted on failure too, so the caller hears back either way. The texture is created inside the
  // posted function, on the game thread.
  FGameThreadTasks::Post([bSaved, Thumbnail = std::move(Thumbnail), Completion = std::move(Completion)]() {
    // Delivering: a texture only for a saved picture.
    Completion(bSaved, bSaved ? MakeThumbnailTexture(Thumbnail) : nullptr);
  });
}

}  // namespace

FLumivaleCapture::FLumivaleCapture(FClock InClock) : Clock(InClock ? InClock : &FPlatformTime::Seconds) {}

FLumivaleCapture::~FLumivaleCapture() {
  *Alive = false;
  UnbindScreenshot();
  if (ViewportBinding.IsValid() && RecordingViewport && FSceneViewport::Get() == RecordingViewport) {
    RecordingViewport->OnSceneRendered.Remove(ViewportBinding);
    RecordingViewport->GetContext().MakeCurrent();  // the frames' GPU pictures go with them
  }
  Frames.reset();
}

// The stored pointer is dereferenced only while it still equals the current viewport; a replaced
// viewport may be gone. Calling this with nothing bound does no harm, as the handles are checked
// first.
void FLumivaleCapture::UnbindScreenshot() {
  if (ScreenshotBinding.IsValid() && ScreenshotViewport && FSceneViewport::Get() == ScreenshotViewport) {
    ScreenshotViewport->OnScreenshotCaptured.Remove(ScreenshotBinding);
  }
  ScreenshotBinding.Reset();
  ScreenshotViewport = nullptr;
  if (PictureTimeout.IsValid()) FTSTicker::GetCoreTicker().RemoveTicker(PictureTimeout);
  PictureTimeout.Reset();
}

void FLumivaleCapture::TakePicture(const std::string& Path, FLumivaleCaptureCompletion Completion) {
  FSceneViewport* Viewport = FSceneViewport::Get();
  // A set completion doubles as the mark of a pending picture, so callers must pass one for the
  // picture to be written.
  if (PendingPicture.Completion || !Viewport) {
    if (Completion) Completion(false, nullptr);
    return;
  }
  PendingPicture = {Path, std::move(Completion)};
  ScreenshotViewport = Viewport;
  // The listener and the timeout are in place before the request goes out, so a quick answer is
  // not missed.
  ScreenshotBinding = Viewport->OnScreenshotCaptured.Add(
      [this](int32_t Width, int32_t Height, const std::vector<FColor>& Colours) { OnScreenshotCaptured(Width, Height, Colours); });
  PictureTimeout = FTSTicker::GetCoreTicker().AddTicker(
      [this, Alive = std::weak_ptr<bool>(Alive)](float) {
        if (Alive.lock()) FailPendingPicture();
        // Returning false makes the ticker fire once.
        return false;
      },
      PictureTimeoutSeconds);
  Viewport->RequestHighResScreenshot(PictureWidth, PictureHeight);
}

void FLumivaleCapture::FailPendingPicture() {
  // With the handle cleared first, UnbindScreenshot does not try to remove the ticker that is
  // running right now.
  PictureTimeout.Reset();  // the ticker removes itself
  UnbindScreenshot();
  FLumivaleCaptureCompletion Completion = std::move(PendingPicture.Completion);
  // A moved-from std::function may still hold something, so the request is cleared explicitly.
  // This happens before the completion runs, which may therefore ask for the next picture.
  PendingPicture = {};
  if (Completion) Completion(false, nullptr);
}

void FLumivaleCapture::OnScreenshotCaptured(int32_t Width, int32_t Height, const std::vector<FColor>& Colours) {
  UnbindScreenshot();
  FLumivalePictureRequest Request = std::move(PendingPicture);
  PendingPicture = {};
  if (!Request.Completion) return;
  // The task holds its own pixels, path and logo pointer and does not capture this object. It can
  // finish after the capture is destroyed, and a later SetLogoStamp does not change this picture.
  FLumivaleSceneTasks::LaunchTrackedTask([Path = std::move(Request.Path), Width, Height, Colours, Stamp = LogoStamp,
                       Completion = std::move(Request.Completion)]() mutable {
    WritePicture(Path, Width, Height, std::move(Colours), std::move(Stamp), std::move(Completion));
  });
}

bool FLumivaleCapture::StartRecording(const std::string& Path) {
  FSceneViewport* Viewport = FSceneViewport::Get();
  if (bRecording || !Viewport) return false;
  // Everything that can fail comes before the members are touched, so a failed start leaves the
  // recorder idle.
  if (!MakeParentFolder(Path)) return false;
  auto NewWriter = std::make_shared<FLumivaleVideoWriter>();
  if (!NewWriter->Open(Path)) return false;
  Writer = std::move(NewWriter);
  Frames = std::make_shared<FLumivaleVideoFrames>();
  if (LogoStamp) {
    // Placed once for the fixed video size; a logo set during the recording takes effect with the
    // next one.
    FLumivalePlacedLogo Placed = FLumivaleLogoStamp::Place(*LogoStamp, VideoWidth, VideoHeight);
    if (Placed.bValid) Writer->SetPlacedLogo(std::move(Placed));
  }
  bRecording = true;
  StartTime = Clock();
  Pacer.Start(StartTime);
  RecordingViewport = Viewport;
  ViewportBinding = Viewport->OnSceneRendered.Add([this](FSceneViewport& Rendered) { OnSceneRendered(Rendered); });
  return true;
}

double FLumivaleCapture::GetRecordingSeconds() const { return bRecording ? Clock() - StartTime : 0.0; }

void FLumivaleCapture::OnSceneRendered(FSceneViewport& Viewport) {
  if (!bRecording || !Writer || !Frames || !Viewport.GetSceneTarget()) return;
  const double Now = Clock();
  // TakeFrame moves the pacing on when it accepts, so it comes after the other checks. With frames
  // at 0, 1/60 and 2/60 s after the start, the first and third are taken: after the first, the
  // next is due at 1/30 s and accepted from 1/40 s.
  if (!Pacer.TakeFrame(Now)) return;
  Frames->RenderFrame(*Viewport.GetSceneTarget(), Now - StartTime, *Writer);
}

void FLumivaleCapture::StopRecording(FLumivaleCaptureCompletion Completion) {
  if (!bRecording) {
    if (Completion) Completion(false, nullptr);
    return;
  }
  // Cleared first, so a frame rendered from here on is ignored.
  bRecording = false;
  if (RecordingViewport && FSceneViewport::Get() == RecordingViewport) {
    RecordingViewport->OnSceneRendered.Remove(ViewportBinding);
    // The last frames in flight reach the worker before the end of the file is queued.
    if (RecordingViewport->GetContext().MakeCurrent() && Frames) Frames->DrainReadbacks(true, *Writer);
  }
  ViewportBinding.Reset();
  RecordingViewport = nullptr;
  // Moving both out leaves the members empty, so a new recording can start while this one is being
  // finished.
  std::shared_ptr<FLumivaleVideoWriter> Finishing = std::move(Writer);
  std::shared_ptr<FLumivaleVideoFrames> Finished = std::move(Frames);
  LastDroppedFrames = Finishing->GetDroppedFrames() + (Finished ? Finished->GetDroppedFrames() : 0);
  if (LastDroppedFrames > 0) JournalWrite("Video frames dropped: " + std::to_string(LastDroppedFrames));
  Finishing->Finish([Completion = std::move(Completion)](bool bOk, std::vector<FColor> Poster) {
    // A failed recording still shows its poster when the first frame got that far.
    if (Completion) Completion(bOk, MakeThumbnailTexture(Poster));
  });
}
