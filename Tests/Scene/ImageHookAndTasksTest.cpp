#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "Loop/GameThreadTasks.h"
#include "Loop/Ticker.h"
#include "Scene/LumivaleImageHook.h"
#include "Scene/LumivaleSceneTasks.h"
#include "TestImages.h"

namespace {
FJsonValue Json(const char* Text) { return FJson::Parse(Text).value_or(FJsonValue()); }

std::vector<FglTFRuntimeMipMap> OneLevel(int W, int H) { return {{0, EPixelFormat::PF_B8G8R8A8, W, H, TestImages::Solid(W, H, 50, 100, 150)}}; }
}  // namespace

TEST(ImageHookTest, MipChainsArePowersOfTwoWithinTheLimit) {
  struct Case {
    int W, H, Limit;
    int FirstW, FirstH;
    std::size_t Levels;
  };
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
  EXPECT_EQ(Mips[9].Width, 4);
  EXPECT_EQ(Mips[9].Height, 1);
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
  const Case Cases[] = {{0, 128, false, true}, {1, 64, true, false}, {2, 192, false, false}, {3, 192, false, false},
                        {4, 192, false, false}, {5, 128, true, false}, {-1, 192, false, false}, {99, 192, false, false}};
  for (const Case& C : Cases) {
    EXPECT_EQ(FLumivaleImageHook::SamplerRepeatFlags(Doc, C.Texture), C.Wrap) << C.Texture;
    EXPECT_EQ(FLumivaleImageHook::IsTriplanarImage(Doc, C.Texture), C.bTriplanar) << C.Texture;
    bool bColour = false;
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
    Released.wait(Guard, [&] { return bRelease; });
  });
  EXPECT_FALSE(FLumivaleSceneTasks::WaitForSceneTasks(0.1));
  {
    std::lock_guard Guard(Lock);
    bRelease = true;
  }
  Released.notify_all();
  EXPECT_TRUE(FLumivaleSceneTasks::WaitForSceneTasks(10.0));

  std::vector<std::string> Order;
  FLumivaleSceneTasks::PostToGameThread([&] {
    FLumivaleSceneTasks::RunOrPostOnGameThread([&] { Order.push_back("posted"); });
    Order.push_back("task");
  });
  FGameThreadTasks::ProcessUntilIdle();
  EXPECT_EQ(Order, (std::vector<std::string>{"task"}));
  FTSTicker::GetCoreTicker().Tick(0.01f);
  EXPECT_EQ(Order, (std::vector<std::string>{"task", "posted"}));
  FLumivaleSceneTasks::RunOrPostOnGameThread([&] { Order.push_back("now"); });
  EXPECT_EQ(Order.back(), "now");
}
