/*
 * Moves rendered views to the video writer: a view is cropped and scaled into one reused target,
 * its pixels go into a read-back ring, and a later call hands the finished ones on.
 */
#include "Viewing/LumivaleVideoFrames.h"

#include "Viewing/LumivaleVideoCrop.h"
#include "Viewing/LumivaleVideoWriter.h"

FLumivaleVideoFrames::FLumivaleVideoFrames() = default;
FLumivaleVideoFrames::~FLumivaleVideoFrames() = default;

void FLumivaleVideoFrames::RenderFrame(const FRenderTarget& Source, double Seconds, FLumivaleVideoWriter& Writer) {
  // Draining first can free a slot for the capture that follows.
  DrainReadbacks(false, Writer);
  CaptureFrame(Source, Seconds);
}

bool FLumivaleVideoFrames::CaptureFrame(const FRenderTarget& Source, double Seconds) {
  if (!Target) {
    Target = FRenderTarget::Create(VideoWidth, VideoHeight, ERenderTargetFormat::Color8, false);
    Ring = std::make_unique<FReadbackRing>(SlotCount, VideoWidth, VideoHeight);
  }
  // The GPU is not waited for: with all three slots in flight this frame is counted and lost.
  if (!Target || Ring->GetInFlight() >= SlotCount) {
    ++DroppedFrames;
    return false;
  }
  const FLumivaleVideoCrop Crop = FLumivaleVideoCrop::For(Source.GetWidth(), Source.GetHeight());
  Target->DrawScaledFrom(Source, Crop.U, Crop.V, Crop.Width, Crop.Height);
  return Ring->Enqueue(*Target, Seconds);
}

void FLumivaleVideoFrames::DrainReadbacks(bool bFlush, FLumivaleVideoWriter& Writer) {
  if (!Ring) return;
  for (FReadbackFrame& Frame : Ring->Drain(bFlush)) Writer.WriteFrame(std::move(Frame.Pixels), Frame.Time);
}
