#pragma once
// H.264 (libx264, High profile) in an MP4 file through FFmpeg's libavformat and libavcodec.
// Not thread-aware: one thread owns an encoder from Open to its destruction.
#include <cstdint>
#include <memory>
#include <string>

struct FMp4Settings {
  int32_t Width = 1920;
  int32_t Height = 1080;
  int32_t FramesPerSecond = 30;
  int64_t BitsPerSecond = 10'000'000;
};

enum class EMp4Error {
  None,               // done
  BadSettings,        // a size or rate not above 0, or an odd size (4:2:0 needs even sizes)
  NoEncoder,          // FFmpeg was built without libx264
  CannotOpenFile,     // the file could not be created
  EncoderRefused,     // the encoder or the muxer would not start with these settings
  BadFrame,           // no pixels, or a row length shorter than a row
  TimeNotIncreasing,  // a frame's time not later than the frame before
  WriteFailed,        // encoding or writing the file failed (disk full, I/O error)
  AlreadyFinished,    // the file was finished before
};

const char* LexToString(EMp4Error Error);

class FMp4Encoder {
 public:
  // Creates the file at Path (replacing one that is there) and starts the stream. Null with the
  // reason in OutError when anything fails; no file is left behind then.
  static std::unique_ptr<FMp4Encoder> Open(const std::string& Path, const FMp4Settings& Settings, EMp4Error& OutError);

  // A BGRA frame of the settings' size, rows top first RowBytes apart, shown at Seconds after the
  // start. Times map onto the frame rate's ticks, rounded to the nearest and kept strictly
  // increasing, so a frame that rounds onto its predecessor's tick moves to the next one.
  EMp4Error WriteFrame(const uint8_t* Bgra, int32_t RowBytes, double Seconds);

  // Flushes the encoder and completes the file. A file that was never finished (this failed, or
  // the encoder is destroyed without it) is removed by the destructor: it would not play.
  EMp4Error Finish();

  int64_t GetFramesWritten() const;

  ~FMp4Encoder();
  FMp4Encoder(const FMp4Encoder&) = delete;
  FMp4Encoder& operator=(const FMp4Encoder&) = delete;

 private:
  struct FState;
  explicit FMp4Encoder(std::unique_ptr<FState> InState);
  std::unique_ptr<FState> State;
};
