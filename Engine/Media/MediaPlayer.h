#pragma once
// Plays a movie file with FFmpeg (libavformat, libavcodec, libswscale) into its media texture.
// Opening happens at once on the calling thread; decoding runs in the player's tick on the game
// thread, only while playing, one frame at a time as the play clock passes each frame's time,
// so a paused player costs nothing. Looping starts again at the end. Safe for untrusted files:
// anything FFmpeg cannot read, or a picture larger than 8192 on a side, leaves the player
// failed (not ready). Game thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "Core/Object.h"
#include "Loop/TickableObject.h"

class UFileMediaSource;
class UMediaTexture;

enum class EMediaPlayerState : uint8_t { Closed, Preparing, Paused, Playing, Error };

class UMediaPlayer : public UObject, public FTickableObject {
 public:
  UMediaPlayer();
  ~UMediaPlayer() override;

  bool PlayOnOpen = true;
  void SetLooping(bool bLoop) { bLooping = bLoop; }
  bool IsLooping() const { return bLooping; }

  // Opens the source's file; false (and failed) when it cannot be played.
  bool OpenSource(UFileMediaSource* Source);
  bool OpenFile(const std::string& Path);
  void Close();
  bool Play();
  bool Pause();
  EMediaPlayerState GetState() const { return State; }
  // Neither closed, failed nor still preparing.
  bool IsReady() const { return State == EMediaPlayerState::Paused || State == EMediaPlayerState::Playing; }
  bool IsPlaying() const { return State == EMediaPlayerState::Playing; }
  int32_t GetVideoWidth() const;
  int32_t GetVideoHeight() const;
  // Frames decoded since opening (tests and benchmarks read it).
  uint64_t GetFramesDecoded() const { return FramesDecoded; }
  double GetTime() const { return PlayTime; }

  void Tick(float DeltaSeconds) override;

  // Called by UMediaTexture::SetMediaPlayer.
  void AttachTexture(UMediaTexture* Texture);
  // The largest picture side accepted.
  static constexpr int32_t MaxVideoSide = 8192;

 private:
  struct FDecoder;
  bool DecodeNextFrame();
  void WriteFrame();
  std::unique_ptr<FDecoder> Decoder;
  TWeakObjectPtr<UMediaTexture> Output;
  EMediaPlayerState State = EMediaPlayerState::Closed;
  bool bLooping = false;
  double PlayTime = 0;
  double NextFrameTime = 0;
  double LoopOffset = 0;
  uint64_t FramesDecoded = 0;
};
