#pragma once
// The picture a media player draws into: a live BGRA texture (premultiplied; movies are opaque)
// that brushes share, so every widget showing it sees each new frame. Game thread only.
#include <memory>

#include "Core/Object.h"
#include "Slate/SlateBrush.h"

class UMediaPlayer;

class UMediaTexture : public UObject {
 public:
  UMediaTexture();
  bool AutoClear = true;
  FLinearColor ClearColor = FLinearColor::Transparent();
  void SetMediaPlayer(UMediaPlayer* Player);
  UMediaPlayer* GetMediaPlayer() const;
  // Sizes the surface to the player's video (cleared to ClearColor), or empties it without one.
  void UpdateResource();
  int32_t GetSurfaceWidth() const { return Surface->Width; }
  int32_t GetSurfaceHeight() const { return Surface->Height; }
  const std::shared_ptr<FSlateTexture>& GetSurface() const { return Surface; }

 private:
  TWeakObjectPtr<UMediaPlayer> Player;
  std::shared_ptr<FSlateTexture> Surface;
};
