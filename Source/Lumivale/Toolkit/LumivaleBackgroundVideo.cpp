/*
 * Plays a looping movie into a texture and builds widgets that draw it through one shared brush.
 * Each widget tree is wrapped in SLumivaleSeen, which writes the time of its latest paint into a
 * clock value shared with the player's owner. Tick compares that time with the present and starts
 * or pauses the player when the answer changes.
 */
#include "Toolkit/LumivaleBackgroundVideo.h"

#include "Media/FileMediaSource.h"
#include "Media/MediaPlayer.h"
#include "Media/MediaTexture.h"
#include "Paths/Paths.h"
#include "Shell/LumivaleStyleNames.h"
#include "Slate/SlateApplication.h"
#include "Slate/Widgets/Image.h"
#include "Slate/Widgets/Overlay.h"
#include "Slate/Widgets/ScaleBox.h"
#include "Toolkit/LumivaleStyle.h"
#include "Viewing/LumivaleRest.h"

void SLumivaleSeen::Construct(const FArguments& Args) {
  LastPaint = Args._LastPaint;
  ChildSlot.AttachWidget(Args._Content);
}

void SLumivaleSeen::OnPaint(const FPaintArgs& Args, const FGeometry& Geometry, FSlateDrawer& Drawer, const FWidgetStyle& Style,
                            bool bParentEnabled) const {
  // Painting is const, but the time lives behind a shared pointer, so it can still be written. All
  // widgets made by one owner write to the same value.
  if (LastPaint && FSlateApplication::IsInitialized()) *LastPaint = FSlateApplication::Get().GetCurrentTime();
  SCompoundWidget::OnPaint(Args, Geometry, Drawer, Style, bParentEnabled);
}

FLumivaleBackgroundVideo::FLumivaleBackgroundVideo(const std::string& MovieFileName) : LastPaint(std::make_shared<double>(0.0)) {
  Source = NewObject<UFileMediaSource>(nullptr);
  Source->SetFilePath(FPaths::Combine(FPaths::Combine(FPaths::ProjectContentDir(), "Movies"), MovieFileName));
  Player = NewObject<UMediaPlayer>(nullptr);
  Player->PlayOnOpen = true;
  Player->SetLooping(true);
  Texture = NewObject<UMediaTexture>(nullptr);
  Texture->AutoClear = true;
  Texture->ClearColor = FLinearColor::Transparent();
  Texture->SetMediaPlayer(Player.get());
  Texture->UpdateResource();
  Brush = std::make_shared<FSlateBrush>();
  Brush->DrawAs = ESlateBrushDrawType::Image;
  Brush->Texture = Texture->GetSurface();
  Brush->ImageSize = {16, 9};
  // Opened last, once looping and the texture are set up.
  Player->OpenSource(Source.get());
}

FLumivaleBackgroundVideo::~FLumivaleBackgroundVideo() {
  if (Player) Player->Close();
}

std::shared_ptr<SWidget> FLumivaleBackgroundVideo::MakeWidget() {
  // Held weakly so that a widget left on screen does not keep the player alive after its owner is
  // gone; the dimming then collapses.
  std::weak_ptr<UMediaPlayer> WeakPlayer = Player;
  const std::shared_ptr<const FSlateBrush> Shown = Brush;
  return SNew(SLumivaleSeen).LastPaint(LastPaint)
      [SNew(SOverlay) +
       SOverlay::Slot()[SNew(SScaleBox).Stretch(EStretch::ScaleToFill).HAlign(HAlign_Center).VAlign(VAlign_Center)
                            [SNew(SImage).OwnedImage(Shown)]] +
       SOverlay::Slot()[SNew(SImage)
                            .Image(FLumivaleStyle::Get().GetBrush(LumivaleStyle::VideoDim))
                            .Visibility(TAttribute<EVisibility>::Create([WeakPlayer] {
                              auto P = WeakPlayer.lock();
                              // Without a ready movie there is nothing to dim, so what lies behind
                              // stays at its own brightness.
                              return P && P->IsReady() ? EVisibility::HitTestInvisible : EVisibility::Collapsed;
                            }))]];
}

void FLumivaleBackgroundVideo::Tick(float) {
  if (!Player || !FSlateApplication::IsInitialized()) return;
  const double Now = FSlateApplication::Get().GetCurrentTime();
  // Zero means never painted. After a paint at 10.0 s, the movie counts as seen at 10.4 s but no
  // longer at 10.5 s.
  const bool bSeen = *LastPaint > 0 && Now - *LastPaint < SeenSeconds;
  bool bWanted = false;
  if (Player->IsReady()) {
    const int32_t W = Texture->GetSurfaceWidth(), H = Texture->GetSurfaceHeight();
    // Widgets share this brush, so the new size reaches them all. Sizes of zero are ignored.
    if (W > 0 && H > 0 && (W != Brush->ImageSize.X || H != Brush->ImageSize.Y)) Brush->ImageSize = {static_cast<double>(W), static_cast<double>(H)};
    bWanted = bSeen && FLumivaleRest::IsAtFullRate();
  }
  // The player is told only about changes, not on each frame.
  if (bWanted == Playing) return;
  Playing = bWanted;
  if (bWanted) Player->Play();
  else Player->Pause();
}
