/*
 * Owns the pixels a movie is drawn into and keeps their size equal to the player's video.
 * SetMediaPlayer links both objects; the player then calls UpdateResource on opening and before
 * each picture it writes.
 */
#include "Media/MediaTexture.h"

#include <algorithm>

#include "Media/MediaPlayer.h"
#include "Slate/SlateColor.h"

UMediaTexture::UMediaTexture() : Surface(std::make_shared<FSlateTexture>()) {}

void UMediaTexture::SetMediaPlayer(UMediaPlayer* InPlayer) {
  Player = InPlayer;
  if (InPlayer) InPlayer->AttachTexture(this);
}

void UMediaTexture::UpdateResource() {
  UMediaPlayer* P = Player.Get();
  const int32_t W = P ? P->GetVideoWidth() : 0, H = P ? P->GetVideoHeight() : 0;
  if (W <= 0 || H <= 0) {
    *Surface = FSlateTexture();
    return;
  }
  // An unchanged size keeps the pixels and the Revision as they are.
  if (Surface->Width == W && Surface->Height == H && Surface->IsValid()) return;
  Surface->Width = W;
  Surface->Height = H;
  Surface->Pixels.assign(static_cast<size_t>(W) * H * 4, 0);
  if (AutoClear) {
    // Premultiplied: a transparent clear colour is all zeros.
    const FColor C = SrgbFromLinear(ClearColor);
    const float A = std::clamp(ClearColor.A, 0.0f, 1.0f);
    // Bytes run blue, green, red, alpha, with the colours scaled by alpha: a red of 200 at alpha
    // 0.5 is stored as 100.
    const uint8_t Px[4] = {static_cast<uint8_t>(C.B * A), static_cast<uint8_t>(C.G * A), static_cast<uint8_t>(C.R * A), C.A};
    for (size_t I = 0; I < Surface->Pixels.size(); I += 4) std::copy(Px, Px + 4, Surface->Pixels.begin() + static_cast<std::ptrdiff_t>(I));
  }
  ++Surface->Revision;
}

UMediaPlayer* UMediaTexture::GetMediaPlayer() const { return Player.Get(); }
