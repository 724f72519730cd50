/*
 * Turns BGRA frames into an H.264 stream in an MP4 file. Open builds the encoder, the muxer and
 * the colour converter and writes the header; WriteFrame converts a picture, stamps it with a tick
 * and sends it to the encoder; Finish flushes the encoder and writes the trailer. Both pass the
 * finished packets on through DrainPackets. The FFmpeg objects live in FState, whose destructor
 * releases them at whatever stage work stopped and deletes a file that was not completed.
 */
#include "Capture/Mp4Encoder.h"

#include <cmath>
#include <cstdio>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

struct FMp4Encoder::FState {
  std::string Path;
  FMp4Settings Settings;
  AVFormatContext* Format = nullptr;
  AVCodecContext* Codec = nullptr;
  AVStream* Stream = nullptr;
  SwsContext* Converter = nullptr;
  AVFrame* Frame = nullptr;
  AVPacket* Packet = nullptr;
  bool bFileOpen = false;
  bool bFinished = false;
  // Starts below 0 so that a first frame at 0 seconds counts as later.
  double LastSeconds = -1;
  // Tick of the last accepted frame; -1 makes 0 the lowest tick a first frame can get.
  int64_t LastTick = -1;
  int64_t FramesWritten = 0;

  // Also runs on a half-built state when Open gives up early; the FFmpeg free functions used here
  // accept null. The file must be closed before its format context goes, as freeing the context
  // does not close it.
  ~FState() {
    av_packet_free(&Packet);
    av_frame_free(&Frame);
    sws_freeContext(Converter);
    avcodec_free_context(&Codec);
    if (Format) {
      if (bFileOpen) avio_closep(&Format->pb);
      avformat_free_context(Format);
    }
    // bFileOpen still tells that the file was created here, although it has just been closed.
    if (bFileOpen && !bFinished) std::remove(Path.c_str());
  }

  // Hands every packet the encoder has ready to the muxer.
  bool DrainPackets() {
    // EAGAIN means the encoder wants more input, EOF that it is fully flushed; both are a normal
    // end of the loop.
    for (;;) {
      const int Received = avcodec_receive_packet(Codec, Packet);
      if (Received == AVERROR(EAGAIN) || Received == AVERROR_EOF) return true;
      if (Received < 0) return false;
      // One tick of the codec's time base, so it has to be set before the rescaling.
      if (Packet->duration <= 0) Packet->duration = 1;
      // The muxer may choose another stream time base when the header is written. If that is
      // 1/15360, tick 3 at 30 frames per second becomes 1536.
      av_packet_rescale_ts(Packet, Codec->time_base, Stream->time_base);
      Packet->stream_index = Stream->index;
      const int Written = av_interleaved_write_frame(Format, Packet);  // takes the packet's data
      if (Written < 0) return false;
    }
  }
};

const char* LexToString(EMp4Error Error) {
  switch (Error) {
    case EMp4Error::None: return "none";
    case EMp4Error::BadSettings: return "bad settings";
    case EMp4Error::NoEncoder: return "no encoder";
    case EMp4Error::CannotOpenFile: return "cannot open file";
    case EMp4Error::EncoderRefused: return "encoder refused";
    case EMp4Error::BadFrame: return "bad frame";
    case EMp4Error::TimeNotIncreasing: return "time not increasing";
    case EMp4Error::WriteFailed: return "write failed";
    case EMp4Error::AlreadyFinished: return "already finished";
  }
  return "unknown";
}

FMp4Encoder::FMp4Encoder(std::unique_ptr<FState> InState) : State(std::move(InState)) {}
// Defined here because destroying the unique_ptr needs the complete FState.
FMp4Encoder::~FMp4Encoder() = default;

int64_t FMp4Encoder::GetFramesWritten() const { return State->FramesWritten; }

// OutError is set ahead of each stage, so a plain null return already carries the right reason. A
// new early return must keep to that order.
std::unique_ptr<FMp4Encoder> FMp4Encoder::Open(const std::string& Path, const FMp4Settings& Settings, EMp4Error& OutError) {
  OutError = EMp4Error::BadSettings;
  if (Settings.Width <= 0 || Settings.Height <= 0 || Settings.Width % 2 || Settings.Height % 2 ||
      Settings.FramesPerSecond <= 0 || Settings.BitsPerSecond <= 0) {
    return nullptr;
  }
  // The encoder's own chatter (its settings and statistics at every file) stays out of the log.
  if (av_log_get_level() > AV_LOG_WARNING) av_log_set_level(AV_LOG_WARNING);
  const AVCodec* X264 = avcodec_find_encoder_by_name("libx264");
  OutError = EMp4Error::NoEncoder;
  if (!X264) return nullptr;

  // From here on an early return destroys State, which frees what has been made so far.
  auto State = std::make_unique<FState>();
  State->Path = Path;
  State->Settings = Settings;
  OutError = EMp4Error::EncoderRefused;
  if (avformat_alloc_output_context2(&State->Format, nullptr, "mp4", Path.c_str()) < 0 || !State->Format) return nullptr;
  State->Stream = avformat_new_stream(State->Format, nullptr);
  State->Codec = avcodec_alloc_context3(X264);
  State->Frame = av_frame_alloc();
  State->Packet = av_packet_alloc();
  if (!State->Stream || !State->Codec || !State->Frame || !State->Packet) return nullptr;

  AVCodecContext* Codec = State->Codec;
  Codec->width = Settings.Width;
  Codec->height = Settings.Height;
  Codec->pix_fmt = AV_PIX_FMT_YUV420P;
  // One tick per frame at the nominal rate; WriteFrame's pts count in this unit.
  Codec->time_base = AVRational{1, Settings.FramesPerSecond};
  Codec->framerate = AVRational{Settings.FramesPerSecond, 1};
  Codec->sample_aspect_ratio = AVRational{1, 1};
  Codec->bit_rate = Settings.BitsPerSecond;
  Codec->gop_size = Settings.FramesPerSecond * 2;  // a key frame every two seconds keeps seeking quick
  // These fields label the stream and convert nothing; the converter set up below has to produce
  // matching BT.709 values in limited range.
  Codec->colorspace = AVCOL_SPC_BT709;
  Codec->color_primaries = AVCOL_PRI_BT709;
  Codec->color_trc = AVCOL_TRC_IEC61966_2_1;  // the frames are sRGB
  Codec->color_range = AVCOL_RANGE_MPEG;
  // MP4 keeps the codec's parameter sets in the file header, so the flag must be set before the
  // encoder is opened.
  if (State->Format->oformat->flags & AVFMT_GLOBALHEADER) Codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  av_opt_set(Codec->priv_data, "profile", "high", 0);
  // The encoder must keep up with the viewer in real time on an ordinary processor.
  av_opt_set(Codec->priv_data, "preset", "veryfast", 0);
  if (avcodec_open2(Codec, X264, nullptr) < 0) return nullptr;
  // Copied after opening, when the encoder has filled in its header data.
  if (avcodec_parameters_from_context(State->Stream->codecpar, Codec) < 0) return nullptr;
  State->Stream->time_base = Codec->time_base;
  State->Stream->avg_frame_rate = Codec->framerate;

  State->Converter = sws_getContext(Settings.Width, Settings.Height, AV_PIX_FMT_BGRA, Settings.Width, Settings.Height,
                                    AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!State->Converter) return nullptr;
  const int* Bt709 = sws_getCoefficients(SWS_CS_ITU709);
  // Full-range input (1) becomes limited-range output (0), so white 255 turns into luma 235.
  // Brightness 0 and 1 << 16, which is 1.0 in 16.16 fixed point, leave the picture otherwise as it
  // is.
  sws_setColorspaceDetails(State->Converter, Bt709, 1, Bt709, 0, 0, 1 << 16, 1 << 16);
  State->Frame->format = Codec->pix_fmt;
  State->Frame->width = Settings.Width;
  State->Frame->height = Settings.Height;
  if (av_frame_get_buffer(State->Frame, 0) < 0) return nullptr;

  // The file is opened after the encoder has accepted its settings, so a refusal up to here leaves
  // an older file at Path alone.
  OutError = EMp4Error::CannotOpenFile;
  if (avio_open(&State->Format->pb, Path.c_str(), AVIO_FLAG_WRITE) < 0) return nullptr;
  // Set before the header is written, so that a failure there makes the destructor remove the
  // file.
  State->bFileOpen = true;
  OutError = EMp4Error::EncoderRefused;
  if (avformat_write_header(State->Format, nullptr) < 0) return nullptr;
  OutError = EMp4Error::None;
  return std::unique_ptr<FMp4Encoder>(new FMp4Encoder(std::move(State)));
}

EMp4Error FMp4Encoder::WriteFrame(const uint8_t* Bgra, int32_t RowBytes, double Seconds) {
  FState& S = *State;
  if (S.bFinished) return EMp4Error::AlreadyFinished;
  if (!Bgra || RowBytes < S.Settings.Width * 4) return EMp4Error::BadFrame;
  // The negated comparison also rejects NaN, which compares false with everything.
  if (!(Seconds > S.LastSeconds) || !std::isfinite(Seconds)) return EMp4Error::TimeNotIncreasing;
  // The encoder may still hold a reference to the previous picture's buffer; in that case the
  // frame gets a new one instead of overwriting it.
  if (av_frame_make_writable(S.Frame) < 0) return EMp4Error::WriteFailed;
  const uint8_t* Planes[1] = {Bgra};
  const int Strides[1] = {RowBytes};
  sws_scale(S.Converter, Planes, Strides, 0, S.Settings.Height, S.Frame->data, S.Frame->linesize);
  // At 30 frames per second 0.100 s gives tick 3; a next frame at 0.110 s also rounds to 3 and
  // moves to 4.
  const int64_t Tick = std::max<int64_t>(std::llround(Seconds * S.Settings.FramesPerSecond), S.LastTick + 1);
  S.Frame->pts = Tick;
  if (avcodec_send_frame(S.Codec, S.Frame) < 0 || !S.DrainPackets()) return EMp4Error::WriteFailed;
  // Updated after success alone, so a rejected frame neither counts nor moves the time limit.
  S.LastSeconds = Seconds;
  S.LastTick = Tick;
  ++S.FramesWritten;
  return EMp4Error::None;
}

EMp4Error FMp4Encoder::Finish() {
  FState& S = *State;
  if (S.bFinished) return EMp4Error::AlreadyFinished;
  // A null frame starts the flush, which releases the pictures the encoder still holds back. Their
  // packets must be written before the trailer.
  if (avcodec_send_frame(S.Codec, nullptr) < 0 || !S.DrainPackets()) return EMp4Error::WriteFailed;
  if (av_write_trailer(S.Format) < 0) return EMp4Error::WriteFailed;
  // Closing writes out what is still buffered, so a full disk may show up as late as this.
  if (avio_closep(&S.Format->pb) < 0) {
    S.bFileOpen = false;
    std::remove(S.Path.c_str());
    return EMp4Error::WriteFailed;
  }
  S.bFileOpen = false;
  // Set as the last step: until then the destructor treats the file as incomplete and removes it.
  S.bFinished = true;
  return EMp4Error::None;
}
