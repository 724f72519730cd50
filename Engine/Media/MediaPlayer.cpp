/*
 * Turns a movie file into pictures on a texture, paced by a play clock. OpenFile builds an
 * FDecoder and keeps it once the file has proved playable; Tick then advances PlayTime, has
 * DecodeNextFrame fetch a picture and calls WriteFrame when the clock reaches that picture's time.
 * A picture that is still early stays pending in FDecoder until a later tick. Both helpers use
 * Decoder unchecked, so Tick tests it first.
 */
#include "Media/MediaPlayer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <algorithm>

#include "Media/FileMediaSource.h"
#include "Media/MediaTexture.h"

struct UMediaPlayer::FDecoder {
  AVFormatContext* Format = nullptr;
  AVCodecContext* Codec = nullptr;
  AVFrame* Frame = nullptr;
  AVPacket* Packet = nullptr;
  SwsContext* Scale = nullptr;
  int Stream = -1;
  double TimeBase = 0;
  int64_t StartPts = 0;
  bool bFlushing = false;
  bool bPending = false;  // a decoded frame waits for its time
  double PendingTime = 0;

  // Also cleans up after an OpenFile that stopped halfway: these calls accept pointers that are
  // still null.
  ~FDecoder() {
    sws_freeContext(Scale);
    av_packet_free(&Packet);
    av_frame_free(&Frame);
    avcodec_free_context(&Codec);
    avformat_close_input(&Format);
  }
};

UMediaPlayer::UMediaPlayer() = default;
UMediaPlayer::~UMediaPlayer() = default;

int32_t UMediaPlayer::GetVideoWidth() const { return Decoder && Decoder->Codec ? Decoder->Codec->width : 0; }
int32_t UMediaPlayer::GetVideoHeight() const { return Decoder && Decoder->Codec ? Decoder->Codec->height : 0; }

bool UMediaPlayer::OpenSource(UFileMediaSource* Source) { return OpenFile(Source ? Source->FilePath : std::string()); }

bool UMediaPlayer::OpenFile(const std::string& Path) {
  Close();
  State = EMediaPlayerState::Preparing;
  // Stays local until every step has worked, so a failed open frees it on return and leaves
  // Decoder empty.
  auto D = std::make_unique<FDecoder>();
  auto Fail = [this] {
    State = EMediaPlayerState::Error;
    return false;
  };
  if (Path.empty() || avformat_open_input(&D->Format, Path.c_str(), nullptr, nullptr) < 0) return Fail();
  if (avformat_find_stream_info(D->Format, nullptr) < 0) return Fail();
  const AVCodec* Codec = nullptr;
  D->Stream = av_find_best_stream(D->Format, AVMEDIA_TYPE_VIDEO, -1, -1, &Codec, 0);
  if (D->Stream < 0 || !Codec) return Fail();
  AVStream* S = D->Format->streams[D->Stream];
  D->Codec = avcodec_alloc_context3(Codec);
  if (!D->Codec || avcodec_parameters_to_context(D->Codec, S->codecpar) < 0 || avcodec_open2(D->Codec, Codec, nullptr) < 0) return Fail();
  if (D->Codec->width <= 0 || D->Codec->height <= 0 || D->Codec->width > MaxVideoSide || D->Codec->height > MaxVideoSide) return Fail();
  D->TimeBase = av_q2d(S->time_base);
  D->StartPts = S->start_time == AV_NOPTS_VALUE ? 0 : S->start_time;
  D->Frame = av_frame_alloc();
  D->Packet = av_packet_alloc();
  if (!D->Frame || !D->Packet) return Fail();
  Decoder = std::move(D);
  PlayTime = 0;
  State = PlayOnOpen ? EMediaPlayerState::Playing : EMediaPlayerState::Paused;
  if (UMediaTexture* T = Output.Get()) T->UpdateResource();
  return true;
}

void UMediaPlayer::Close() {
  Decoder.reset();
  State = EMediaPlayerState::Closed;
  PlayTime = 0;
}

bool UMediaPlayer::Play() {
  if (!IsReady()) return false;
  State = EMediaPlayerState::Playing;
  return true;
}

bool UMediaPlayer::Pause() {
  if (!IsReady()) return false;
  State = EMediaPlayerState::Paused;
  return true;
}

bool UMediaPlayer::DecodeNextFrame() {
  FDecoder& D = *Decoder;
  for (;;) {
    const int Received = avcodec_receive_frame(D.Codec, D.Frame);
    if (Received == 0) {
      const int64_t Pts = D.Frame->best_effort_timestamp == AV_NOPTS_VALUE ? D.StartPts : D.Frame->best_effort_timestamp;
      // Seconds from the stream's start: with StartPts 900 and a TimeBase of 1/90000, a Pts of
      // 45900 gives 0.5.
      D.PendingTime = static_cast<double>(Pts - D.StartPts) * D.TimeBase;
      D.bPending = true;
      ++FramesDecoded;
      return true;
    }
    if (Received == AVERROR_EOF) return false;
    if (Received != AVERROR(EAGAIN)) return false;
    if (D.bFlushing) return false;
    if (av_read_frame(D.Format, D.Packet) < 0) {
      // The file has no more packets. The null packet makes the codec hand out the pictures it
      // still holds, and bFlushing keeps the loop from reading again.
      D.bFlushing = true;
      avcodec_send_packet(D.Codec, nullptr);
      continue;
    }
    if (D.Packet->stream_index == D.Stream) avcodec_send_packet(D.Codec, D.Packet);
    av_packet_unref(D.Packet);
  }
}

void UMediaPlayer::WriteFrame() {
  FDecoder& D = *Decoder;
  // Cleared even when no texture takes the picture, so that Tick moves on to the next one.
  D.bPending = false;
  UMediaTexture* T = Output.Get();
  if (!T) return;
  T->UpdateResource();
  const auto& Surface = T->GetSurface();
  const int W = D.Frame->width, H = D.Frame->height;
  // The conversion below writes H rows of W * 4 bytes, so a surface of another size is skipped.
  if (W != Surface->Width || H != Surface->Height || !Surface->IsValid()) return;
  D.Scale = sws_getCachedContext(D.Scale, W, H, static_cast<AVPixelFormat>(D.Frame->format), W, H, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr,
                                 nullptr, nullptr);
  if (!D.Scale) return;
  uint8_t* Planes[4] = {Surface->Pixels.data(), nullptr, nullptr, nullptr};
  int Strides[4] = {W * 4, 0, 0, 0};
  sws_scale(D.Scale, D.Frame->data, D.Frame->linesize, 0, H, Planes, Strides);
  ++Surface->Revision;
}

void UMediaPlayer::Tick(float DeltaSeconds) {
  if (State != EMediaPlayerState::Playing || !Decoder) return;
  PlayTime += std::max(0.0f, DeltaSeconds);
  // A long frame (a stall) catches up a few pictures at most rather than decoding the backlog.
  for (int Budget = 4; Budget > 0; --Budget) {
    if (!Decoder->bPending && !DecodeNextFrame()) {
      if (!bLooping) {
        State = EMediaPlayerState::Paused;
        return;
      }
      // Rewinding takes all of these steps: without the flush the codec would keep reporting the
      // end of the stream, and with bFlushing still set DecodeNextFrame would give up before
      // reading a packet.
      av_seek_frame(Decoder->Format, Decoder->Stream, Decoder->StartPts, AVSEEK_FLAG_BACKWARD);
      avcodec_flush_buffers(Decoder->Codec);
      Decoder->bFlushing = false;
      PlayTime = 0;
      if (!DecodeNextFrame()) {
        State = EMediaPlayerState::Error;
        return;
      }
    }
    // Not due yet, so it stays pending. With frames at 0, 0.04 and 0.08, a first tick of 0.05
    // writes two and keeps the third.
    if (Decoder->PendingTime > PlayTime) return;
    WriteFrame();
  }
}

void UMediaPlayer::AttachTexture(UMediaTexture* Texture) { Output = Texture; }
