/*
 * Checks image mip chains, the reading of texture settings from a glTF document, and the hand-over
 * of work between background tasks and the game thread. The image tests build synthetic pixels,
 * let MakeImageMipChain replace the single level in place, then compare the result with sizes
 * worked out by hand, with a slow floating-point average and with direct FImageResize calls. The
 * document test runs one JSON text through a table of texture indices, including ones that don't
 * exist. The task test depends on its order of steps: block, time out, release, wait, then tick.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <condition_variable>
#include <mutex>

#include "Loop/GameThreadTasks.h"
#include "Loop/Ticker.h"
#include "Image/ImageResize.h"
#include "Scene/LumivaleImageHook.h"
#include "Scene/LumivaleSceneTasks.h"
#include "TestImages.h"

namespace {
// Text that fails to parse becomes a default FJsonValue, so a typo in a literal shows up as failed
// expectations further on.
FJsonValue Json(const char* Text) { return FJson::Parse(Text).value_or(FJsonValue()); }

std::vector<FglTFRuntimeMipMap> OneLevel(int W, int H) { return {{0, EPixelFormat::PF_B8G8R8A8, W, H, TestImages::Solid(W, H, 50, 100, 150)}}; }

// Every pixel and channel different, dark next to bright so that the colour space shows, and
// every row unlike the one above it (so that a level's rows cannot stand in for each other).
std::vector<uint8_t> Checker(int W, int H) {
  std::vector<uint8_t> Pixels(static_cast<size_t>(W) * H * 4);
  // The row term matters at widths such as 1024: there 4096 * 97 is a multiple of 256 and the
  // pixel parity repeats too, so without the 31 added per row all rows would be identical.
  for (size_t I = 0; I < Pixels.size(); ++I) Pixels[I] = static_cast<uint8_t>((I * 97 + (I / 4) % 2 * 128 + I / (4 * static_cast<size_t>(W)) * 31) % 256);
  return Pixels;
}

// The sRGB transfer curve and its inverse, on values from 0 to 1. Averaging two black and two
// white pixels gives 0.5 in linear light, which is stored as about 188, whereas averaging the
// stored bytes would give about 128.
double ToLinear(double C) { return C <= 0.04045 ? C / 12.92 : std::pow((C + 0.055) / 1.055, 2.4); }
double ToSrgb(double L) { return L <= 0.0031308 ? L * 12.92 : 1.055 * std::pow(L, 1.0 / 2.4) - 0.055; }

// Lower must be Upper's 2 x 2 (or, along a side of one pixel, 2 x 1) average, in linear light
// for the colour channels of a colour picture.
void ExpectHalvingOf(const FglTFRuntimeMipMap& Upper, const FglTFRuntimeMipMap& Lower, bool bColour) {
  // The sizes are asserted first because the loops below index both pixel arrays by them.
  ASSERT_EQ(Lower.Width, std::max(Upper.Width / 2, 1));
  ASSERT_EQ(Lower.Height, std::max(Upper.Height / 2, 1));
  for (int Y = 0; Y < Lower.Height; ++Y)
    for (int X = 0; X < Lower.Width; ++X)
      for (int C = 0; C < 4; ++C) {
        const bool bLight = bColour && C < 3;
        double Sum = 0;
        for (int DY = 0; DY < 2; ++DY)
          for (int DX = 0; DX < 2; ++DX) {
            // On a side of one pixel the clamp reads that pixel twice (width 1: DX = 1 still gives
            // SX = 0), so dividing by 4 yields the 2 x 1 average.
            const int SX = std::min(2 * X + DX, Upper.Width - 1), SY = std::min(2 * Y + DY, Upper.Height - 1);
            const double V = Upper.Pixels[(static_cast<size_t>(SY) * Upper.Width + SX) * 4 + C] / 255.0;
            Sum += bLight ? ToLinear(V) : V;
          }
        const double Expected = (bLight ? ToSrgb(Sum / 4) : Sum / 4) * 255.0;
        // One byte step of tolerance leaves room for the rounding of the code under test.
        EXPECT_NEAR(Lower.Pixels[(static_cast<size_t>(Y) * Lower.Width + X) * 4 + C], Expected, 1.0)
            << Upper.Width << "x" << Upper.Height << " -> pixel " << X << "," << Y << " channel " << C;
      }
}
}  // namespace

TEST(ImageHookTest, MipChainsArePowersOfTwoWithinTheLimit) {
  struct Case {
    int W, H, Limit;
    int FirstW, FirstH;
    std::size_t Levels;
  };
  // Sides go down to a power of two, so 1000 becomes 512 although 1024 is nearer. The limit
  // shrinks both sides together: at 1024 the 2048 x 512 picture becomes 1024 x 256. The longer
  // side sets the count, 2048 being 2^11 and so giving 12 levels. A limit of 0 still leaves one 1
  // x 1 level.
  const Case Cases[] = {
      {3000, 1000, 2048, 2048, 512, 12}, {3000, 1000, 1024, 1024, 256, 11}, {5, 3, 0, 1, 1, 1}, {1, 1, 2048, 1, 1, 1}, {64, 64, 16, 16, 16, 5},
  };
  for (const Case& C : Cases) {
    auto Mips = OneLevel(C.W, C.H);
    FLumivaleImageHook::MakeImageMipChain(Mips, true, 192, C.Limit);
    ASSERT_EQ(Mips.size(), C.Levels) << C.W << "x" << C.H << " limit " << C.Limit;
    EXPECT_EQ(Mips[0].Width, C.FirstW);
    EXPECT_EQ(Mips[0].Height, C.FirstH);
    for (std::size_t I = 1; I < Mips.size(); ++I) {
      EXPECT_EQ(Mips[I].Width, std::max(Mips[I - 1].Width / 2, 1));
      EXPECT_EQ(Mips[I].Height, std::max(Mips[I - 1].Height / 2, 1));
      EXPECT_EQ(Mips[I].Pixels.size(), static_cast<std::size_t>(Mips[I].Width) * Mips[I].Height * 4);
    }
    EXPECT_EQ(Mips.back().Pixels[2], 150);  // a solid colour stays that colour
  }
  // 3000 x 1000 at 2048: ... 8 x 2, 4 x 1, 2 x 1, 1 x 1.
  auto Mips = OneLevel(3000, 1000);
  FLumivaleImageHook::MakeImageMipChain(Mips, false, 0, 2048);
  // Level 9 is 2048 / 2^9 = 4 wide, while the height of 512 has just reached 1. From here on only
  // the width halves.
  EXPECT_EQ(Mips[9].Width, 4);
  EXPECT_EQ(Mips[9].Height, 1);
}

TEST(ImageHookTest, LevelsAfterTheFirstHalveTheOneAbove) {
  struct Case {
    int W, H;
    bool bColour;
  };
  // Not powers of two (the first level is resized), sides of one pixel from the start, and
  // levels large enough that threads share their rows.
  for (const Case& C : {Case{6, 3, true}, Case{13, 10, false}, Case{1, 8, true}, Case{8, 1, false}, Case{1024, 512, true}, Case{512, 1024, false}}) {
    std::vector<FglTFRuntimeMipMap> Mips{{0, EPixelFormat::PF_B8G8R8A8, C.W, C.H, Checker(C.W, C.H)}};
    FLumivaleImageHook::MakeImageMipChain(Mips, C.bColour, 0, 2048);
    ASSERT_GT(Mips.size(), 1u) << C.W << "x" << C.H;
    if (C.W != Mips[0].Width || C.H != Mips[0].Height) {
      EXPECT_EQ(Mips[0].Pixels, FImageResize::ResizeBGRA(Checker(C.W, C.H), C.W, C.H, Mips[0].Width, Mips[0].Height, C.bColour, EResizeFilter::Default, 0));
    }
    for (size_t I = 1; I < Mips.size(); ++I) {
      ExpectHalvingOf(Mips[I - 1], Mips[I], C.bColour);
      std::vector<uint8_t> OnOneThread;
      ASSERT_TRUE(FImageResize::HalveBGRA(Mips[I - 1].Pixels.data(), Mips[I - 1].Width, Mips[I - 1].Height, C.bColour, OnOneThread));
      // Byte equality, with no tolerance: splitting rows among threads must not change a single
      // value compared with one direct call on the level above.
      EXPECT_EQ(Mips[I].Pixels, OnOneThread) << "level " << I << " of " << C.W << "x" << C.H;
    }
    EXPECT_EQ(Mips.back().Width * Mips.back().Height, 1);
  }
}

TEST(ImageHookTest, ReadsWrapColourAndTriplanarUseFromTheDocument) {
  const FJsonValue Doc = Json(R"({
    "samplers": [{"wrapS": 33071}, {"wrapS": 33648, "wrapT": 33071}, {}],
    "textures": [{"sampler": 0}, {"sampler": 1}, {"sampler": 2}, {}, {"sampler": 9}, {"sampler": 0}],
    "materials": [
      {"normalTexture": {"index": 0}, "extras": {"korvix_triplanar": {"tile_scale_mm": 500}}},
      {"pbrMetallicRoughness": {"baseColorTexture": {"index": 1}}, "extras": {"korvix_triplanar": {"tile_scale_mm": 500, "enabled": false}}},
      {"extensions": {"KHR_materials_specular": {"specularColorTexture": {"index": 2}}}, "emissiveTexture": {"index": 5},
       "extras": {"korvix_triplanar": {"tile_scale_mm": 0}}},
      {"occlusionTexture": {"index": 3}, "extras": {"korvix_triplanar": {"tile_scale_mm": 10, "texture_slug": "grass"}}}
    ]})");
  struct Case {
    int Texture;
    int32_t Wrap;
    bool bColour, bTriplanar;
  };
  // Wrap is a pair of bits: 33071 on wrapS clears 64, on wrapT clears 128, and 33648 or a missing
  // entry keeps the bit. Texture 1 therefore gives 64. A missing sampler, sampler 9 and the
  // indices -1 and 99 all fall back to 192. Triplanar holds for texture 0 alone; the other
  // materials have it disabled, a tile scale of 0, or a texture_slug.
  const Case Cases[] = {{0, 128, false, true}, {1, 64, true, false}, {2, 192, false, false}, {3, 192, false, false},
                        {4, 192, false, false}, {5, 128, true, false}, {-1, 192, false, false}, {99, 192, false, false}};
  for (const Case& C : Cases) {
    EXPECT_EQ(FLumivaleImageHook::SamplerRepeatFlags(Doc, C.Texture), C.Wrap) << C.Texture;
    EXPECT_EQ(FLumivaleImageHook::IsTriplanarImage(Doc, C.Texture), C.bTriplanar) << C.Texture;
    bool bColour = false;
    // ImageUsedAs looks at one material at a time, so the answers are combined: one colour use
    // anywhere is enough.
    for (const FJsonValue& M : Doc["materials"]) bColour = bColour || FLumivaleImageHook::ImageUsedAs(M, C.Texture, true);
    EXPECT_EQ(bColour, C.bColour) << C.Texture;
  }
  EXPECT_TRUE(FLumivaleImageHook::ImageUsedAs(Doc["materials"][2], 2, false));  // found inside an extension
}

TEST(SceneTasksTest, WaitingIsBoundedAndPostedFunctionsRunOnTheNextTick) {
  FGameThreadTasks::MarkCurrentThreadAsGameThread();
  std::mutex Lock;
  std::condition_variable Released;
  bool bRelease = false;
  FLumivaleSceneTasks::LaunchTrackedTask([&] {
    std::unique_lock Guard(Lock);
    // The wait gives up the mutex while it sleeps, which lets the test set the flag. The predicate
    // also covers a release that comes before the task gets this far.
    Released.wait(Guard, [&] { return bRelease; });
  });
  // The task can't finish until bRelease is set, so this wait has to run out and report false.
  EXPECT_FALSE(FLumivaleSceneTasks::WaitForSceneTasks(0.1));
  {
    std::lock_guard Guard(Lock);
    bRelease = true;
  }
  Released.notify_all();
  // Besides checking the result, this keeps the mutex, condition variable and flag alive until the
  // task, which holds them by reference, is done.
  EXPECT_TRUE(FLumivaleSceneTasks::WaitForSceneTasks(10.0));

  std::vector<std::string> Order;
  FLumivaleSceneTasks::PostToGameThread([&] {
    // Called from inside a posted task, this is deferred to the next ticker tick, hence "task"
    // comes first. Order is captured by reference to the test's own local, so it's still valid
    // after the outer function has ended.
    FLumivaleSceneTasks::RunOrPostOnGameThread([&] { Order.push_back("posted"); });
    Order.push_back("task");
  });
  FGameThreadTasks::ProcessUntilIdle();
  EXPECT_EQ(Order, (std::vector<std::string>{"task"}));
  FTSTicker::GetCoreTicker().Tick(0.01f);
  EXPECT_EQ(Order, (std::vector<std::string>{"task", "posted"}));
  // Outside a posted task, on the thread marked above, the function runs before the call returns,
  // with no tick needed.
  FLumivaleSceneTasks::RunOrPostOnGameThread([&] { Order.push_back("now"); });
  EXPECT_EQ(Order.back(), "now");
}
