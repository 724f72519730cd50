/*
 * Encodes tiny frames of one shade into a temporary folder and checks the returned errors as well
 * as the files on disk. A good clip goes through open, write, finish and release before it is
 * probed. The other test drops an encoder that was never finished, or opens one with bad input,
 * and expects no file to remain.
 */
#include <gtest/gtest.h>

#include "Capture/Mp4Encoder.h"
#include "RenderTestSupport.h"

using RenderTest::FTemporaryFolder;

namespace {

const FMp4Settings SmallSettings{64, 48, 30, 1'000'000};

// Four bytes a pixel, rows packed without padding: 64 x 48 gives 12288 bytes. Each pixel's fourth
// byte is then set to 255, so the shade shows in the other three.
std::vector<uint8_t> FrameOf(const FMp4Settings& Settings, uint8_t Shade) {
  std::vector<uint8_t> Frame(static_cast<size_t>(Settings.Width) * Settings.Height * 4, Shade);
  for (size_t I = 3; I < Frame.size(); I += 4) Frame[I] = 255;
  return Frame;
}

TEST(Mp4EncoderTest, WritesHighProfileH264WithTheGivenTimes) {
  FTemporaryFolder Folder;
  const std::string Path = Folder / "clip.mp4";
  EMp4Error Error = EMp4Error::None;
  auto Encoder = FMp4Encoder::Open(Path, SmallSettings, Error);
  ASSERT_TRUE(Encoder) << LexToString(Error);
  // A steady run, a frame that rounds onto the previous tick (moved to the next), a gap of a
  // stall (kept: playback follows real time) and a time that goes back (refused).
  const double Times[] = {0.0, 1 / 30.0, 2 / 30.0, 2.4 / 30.0, 10 / 30.0, 11 / 30.0};
  for (double Time : Times) {
    const std::vector<uint8_t> Frame = FrameOf(SmallSettings, static_cast<uint8_t>(Time * 600));
    EXPECT_EQ(Encoder->WriteFrame(Frame.data(), SmallSettings.Width * 4, Time), EMp4Error::None);
  }
  const std::vector<uint8_t> Frame = FrameOf(SmallSettings, 0);
  // Equal to the last time written, so refused, whereas 2.4 / 30 was later than its predecessor
  // and merely shared its tick.
  EXPECT_EQ(Encoder->WriteFrame(Frame.data(), SmallSettings.Width * 4, 11 / 30.0), EMp4Error::TimeNotIncreasing);
  // A row needs 64 * 4 = 256 bytes and 255 is one short. The time 1.0 moves forward, so the stride
  // alone causes this refusal.
  EXPECT_EQ(Encoder->WriteFrame(Frame.data(), SmallSettings.Width * 4 - 1, 1.0), EMp4Error::BadFrame);
  EXPECT_EQ(Encoder->GetFramesWritten(), 6);
  ASSERT_EQ(Encoder->Finish(), EMp4Error::None);
  EXPECT_EQ(Encoder->Finish(), EMp4Error::AlreadyFinished);
  Encoder.reset();

  auto Probe = RenderTest::ProbeVideo(Path);
  EXPECT_EQ(Probe["codec_name"], "h264");
  EXPECT_EQ(Probe["profile"], "High");
  EXPECT_EQ(Probe["width"], "64");
  EXPECT_EQ(Probe["height"], "48");
  EXPECT_EQ(Probe["nb_read_frames"], "6");
  std::vector<double> PacketTimes = RenderTest::ProbePacketTimes(Path);
  // H.264 packets may be stored in decoding order, which can differ from the order of display.
  std::sort(PacketTimes.begin(), PacketTimes.end());
  const std::vector<double> Expected = {0, 1 / 30.0, 2 / 30.0, 3 / 30.0, 10 / 30.0, 11 / 30.0};
  ASSERT_EQ(PacketTimes.size(), Expected.size());
  for (size_t I = 0; I < Expected.size(); ++I) EXPECT_NEAR(PacketTimes[I], Expected[I], 0.002) << I;
}

TEST(Mp4EncoderTest, AnUnfinishedFileIsRemovedAndBadSettingsOpenNothing) {
  FTemporaryFolder Folder;
  EMp4Error Error = EMp4Error::None;
  {
    // The block ends the encoder's life without Finish, and its destruction is what deletes the
    // file.
    auto Encoder = FMp4Encoder::Open(Folder / "dropped.mp4", SmallSettings, Error);
    ASSERT_TRUE(Encoder);
    const std::vector<uint8_t> Frame = FrameOf(SmallSettings, 90);
    EXPECT_EQ(Encoder->WriteFrame(Frame.data(), SmallSettings.Width * 4, 0.0), EMp4Error::None);
    EXPECT_TRUE(std::filesystem::exists(Folder / "dropped.mp4"));
  }
  EXPECT_FALSE(std::filesystem::exists(Folder / "dropped.mp4"));

  struct FCase { FMp4Settings Settings; std::string Path; EMp4Error Expected; };
  const FCase Cases[] = {
      {{63, 48, 30, 1'000'000}, Folder / "odd.mp4", EMp4Error::BadSettings},
      {{64, 48, 0, 1'000'000}, Folder / "rate.mp4", EMp4Error::BadSettings},
      {{64, 48, 30, 0}, Folder / "bits.mp4", EMp4Error::BadSettings},
      {SmallSettings, Folder / "no/such/folder.mp4", EMp4Error::CannotOpenFile},
  };
  for (const FCase& Case : Cases) {
    EXPECT_EQ(FMp4Encoder::Open(Case.Path, Case.Settings, Error), nullptr);
    EXPECT_EQ(Error, Case.Expected) << Case.Path;
    EXPECT_FALSE(std::filesystem::exists(Case.Path));
  }
}

}  // namespace
