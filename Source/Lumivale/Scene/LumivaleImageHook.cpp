#include "Scene/LumivaleImageHook.h"

#include <algorithm>
#include <atomic>
#include <semaphore>

#include "Image/ImageResize.h"
#include "Loop/GameThreadTasks.h"
#include "Loop/ThreadPool.h"

namespace {
constexpr int32_t ClampToEdge = 33071;
constexpr int MaxSearchDepth = 64;

bool EndsWithTexture(const std::string& Name) {
  static constexpr std::string_view Suffix = "texture";
  if (Name.size() < Suffix.size()) return false;
  return FJson::EqualsIgnoreCase(std::string_view(Name).substr(Name.size() - Suffix.size()), Suffix);
}

bool UsedAs(const FJsonValue& Object, int32_t T, bool bColourOnly, int Depth) {
  if (!Object.is_object() || Depth > MaxSearchDepth) return false;
  for (auto It = Object.begin(); It != Object.end(); ++It) {
    const FJsonValue& Value = It.value();
    if (!Value.is_object()) continue;
    const std::string& Name = It.key();
    const bool bColourName = FJson::EqualsIgnoreCase(Name, "baseColorTexture") || FJson::EqualsIgnoreCase(Name, "emissiveTexture");
    if (EndsWithTexture(Name) && (!bColourOnly || bColourName)) {
      const FJsonValue* Index = FJson::Find(Value, "index");
      if (Index && Index->is_number_integer() && Index->get<int64_t>() == T) return true;
    }
    if (UsedAs(Value, T, bColourOnly, Depth + 1)) return true;
  }
  return false;
}

// Halved pixels a thread takes at once: a 1024² level splits into 16 bands, levels of 256² and
// less stay on the building thread.
constexpr int64_t PixelsPerBand = 65536;
constexpr int32_t MaxBands = 32;

// The next level of a chain. Its rows are shared among the pool's threads (the chain builds on
// one of them, which works through the rows too, so a busy pool costs only the wait for itself).
bool HalveLevel(const FglTFRuntimeMipMap& Last, bool bColour, std::vector<uint8_t>& Pixels) {
  const int32_t Width = FImageResize::HalvedSide(Last.Width), Height = FImageResize::HalvedSide(Last.Height);
  const int64_t Halved = static_cast<int64_t>(Width) * Height;
  const int32_t Bands = static_cast<int32_t>(std::clamp<int64_t>(Halved / PixelsPerBand, 1, std::min(MaxBands, Height)));
  if (Bands == 1) return FImageResize::HalveBGRA(Last.Pixels.data(), Last.Width, Last.Height, bColour, Pixels);
  Pixels.resize(static_cast<std::size_t>(Halved) * 4);
  std::atomic<bool> bHalved{true};
  ParallelFor(Bands, [&](int Band) {
    const int32_t First = static_cast<int32_t>(static_cast<int64_t>(Height) * Band / Bands);
    const int32_t End = static_cast<int32_t>(static_cast<int64_t>(Height) * (Band + 1) / Bands);
    if (!FImageResize::HalveBGRARows(Last.Pixels.data(), Last.Width, Last.Height, bColour, Pixels.data(), First, End)) bHalved = false;
  });
  return bHalved;
}

// A first level of another size than its picture is filtered through a scratch of floats, four
// times a level row's bytes for every row of the picture: only a few at once, so a model of many
// such pictures does not hold a scratch for every texture building beside them. The game thread
// never waits for a slot (a frame would), and makes its own one at a time anyway.
constexpr std::ptrdiff_t ResizesAtOnce = 4;
std::counting_semaphore<ResizesAtOnce>& ResizeSlots() {
  static std::counting_semaphore<ResizesAtOnce> Slots(ResizesAtOnce);
  return Slots;
}

std::vector<uint8_t> ResizeFirstLevel(const std::vector<uint8_t>& Pixels, const FglTFRuntimeMipMap& Source, int32_t W, int32_t H, bool bColour,
                                      int32_t Wrap) {
  const bool bSlot = !FGameThreadTasks::IsInGameThread();
  if (bSlot) ResizeSlots().acquire();
  std::vector<uint8_t> Level = FImageResize::ResizeBGRA(Pixels, Source.Width, Source.Height, W, H, bColour, EResizeFilter::Default, Wrap);
  if (bSlot) ResizeSlots().release();
  return Level;
}

int32_t LargestPowerOfTwoNotAbove(int32_t V) {
  int32_t P = 1;
  while (P <= V / 2) P *= 2;
  return P;
}

bool UsedAsColour(const FJsonValue& Root, int32_t T) {
  const FJsonValue* Materials = FJson::GetArray(Root, "materials");
  if (!Materials) return false;
  for (const FJsonValue& M : *Materials)
    if (FLumivaleImageHook::ImageUsedAs(M, T, true)) return true;
  return false;
}

std::atomic<bool> bImageHookRegistered{false};
}  // namespace

bool FLumivaleImageHook::ImageUsedAs(const FJsonValue& Object, int32_t T, bool bColourOnly) { return UsedAs(Object, T, bColourOnly, 0); }

int32_t FLumivaleImageHook::SamplerRepeatFlags(const FJsonValue& Root, int32_t T) {
  constexpr int32_t Both = ResizeWrapFlags::RepeatX | ResizeWrapFlags::RepeatY;
  const FJsonValue* Textures = FJson::GetArray(Root, "textures");
  if (T < 0 || !Textures || static_cast<std::size_t>(T) >= Textures->size()) return Both;
  const FJsonValue* Sampler = FJson::Find((*Textures)[T], "sampler");
  const FJsonValue* Samplers = FJson::GetArray(Root, "samplers");
  if (!Sampler || !Sampler->is_number_integer() || !Samplers) return Both;
  const int64_t S = Sampler->get<int64_t>();
  if (S < 0 || static_cast<std::size_t>(S) >= Samplers->size()) return Both;
  auto Clamps = [&](const char* Key) {
    const FJsonValue* Wrap = FJson::Find((*Samplers)[S], Key);
    return Wrap && Wrap->is_number_integer() && Wrap->get<int64_t>() == ClampToEdge;
  };
  return (Clamps("wrapS") ? 0 : ResizeWrapFlags::RepeatX) + (Clamps("wrapT") ? 0 : ResizeWrapFlags::RepeatY);
}

bool FLumivaleImageHook::IsTriplanarImage(const FJsonValue& Root, int32_t T) {
  const FJsonValue* Materials = FJson::GetArray(Root, "materials");
  if (T < 0 || !Materials) return false;
  for (const FJsonValue& M : *Materials) {
    const FJsonValue* Extras = FJson::GetObject(M, "extras");
    const FJsonValue* Triplanar = Extras ? FJson::GetObject(*Extras, "korvix_triplanar") : nullptr;
    if (!Triplanar) continue;
    const auto Scale = FJson::GetNumber(*Triplanar, "tile_scale_mm");
    if (!Scale || !(*Scale > 0) || FJson::Find(*Triplanar, "enabled") || FJson::Find(*Triplanar, "texture_slug")) continue;
    if (ImageUsedAs(M, T, false)) return true;
  }
  return false;
}

void FLumivaleImageHook::MakeImageMipChain(std::vector<FglTFRuntimeMipMap>& Mips, bool bColour, int32_t Wrap, int32_t Limit) {
  if (Mips.empty()) return;
  const FglTFRuntimeMipMap Source{Mips[0].TextureIndex, Mips[0].PixelFormat, Mips[0].Width, Mips[0].Height, {}};
  const std::vector<uint8_t>& SourcePixels = Mips[0].Pixels;
  const int32_t L = std::max(Limit, 1);
  int32_t W = LargestPowerOfTwoNotAbove(std::max(Source.Width, 1));
  int32_t H = LargestPowerOfTwoNotAbove(std::max(Source.Height, 1));
  while (std::max(W, H) > L) {
    W = std::max(W / 2, 1);
    H = std::max(H / 2, 1);
  }
  std::vector<FglTFRuntimeMipMap> Chain;
  // A picture already of the first level's size becomes that level without a copy.
  const bool bSameSize = W == Source.Width && H == Source.Height;
  Chain.push_back({Source.TextureIndex, EPixelFormat::PF_B8G8R8A8, W, H,
                   bSameSize ? std::move(Mips[0].Pixels) : ResizeFirstLevel(SourcePixels, Source, W, H, bColour, Wrap)});
  // The first level is a power of two, so every further level is an exact halving.
  while (Chain.back().Width > 1 || Chain.back().Height > 1) {
    const FglTFRuntimeMipMap& Last = Chain.back();
    const int32_t NextW = std::max(Last.Width / 2, 1), NextH = std::max(Last.Height / 2, 1);
    std::vector<uint8_t> Pixels;
    if (!HalveLevel(Last, bColour, Pixels)) break;
    Chain.push_back({Source.TextureIndex, EPixelFormat::PF_B8G8R8A8, NextW, NextH, std::move(Pixels)});
  }
  Mips = std::move(Chain);
}

void FLumivaleImageHook::FitImageToLimit(const std::array<int32_t, 2>& ImageLimits, const FglTFRuntimeParser& Parser,
                                         std::vector<FglTFRuntimeMipMap>& Mips, const FglTFRuntimeImagesConfig& ImagesConfig) {
  if (Mips.size() != 1) return;
  const FglTFRuntimeMipMap& Level = Mips[0];
  const bool bModelGroup = ImagesConfig.Group == ETextureGroup::TEXTUREGROUP_Project02;
  const bool bTriplanarGroup = ImagesConfig.Group == ETextureGroup::TEXTUREGROUP_Project01;
  if (Level.PixelFormat != EPixelFormat::PF_B8G8R8A8 || (!bModelGroup && !bTriplanarGroup)) return;
  if (Level.Width <= 0 || Level.Height <= 0 || Level.Pixels.size() != static_cast<std::size_t>(Level.Width) * Level.Height * 4) return;
  if (Level.Width <= 1 && Level.Height <= 1) return;
  const int32_t T = Level.TextureIndex;
  const FJsonValue& J = Parser.GetJsonRoot();
  const bool bUseTriplanarLimit = bTriplanarGroup || IsTriplanarImage(J, T);
  MakeImageMipChain(Mips, UsedAsColour(J, T), SamplerRepeatFlags(J, T), ImageLimits[bUseTriplanarLimit ? 1 : 0]);
}

void FLumivaleImageHook::RegisterImageHook() {
  if (bImageHookRegistered.exchange(true)) return;
  const std::array<int32_t, 2> Limits = {FTextureLODSettings::GetMaxLODSize(ETextureGroup::TEXTUREGROUP_Project02),
                                         FTextureLODSettings::GetMaxLODSize(ETextureGroup::TEXTUREGROUP_Project01)};
  FglTFRuntimeParser::AddImageMipsHook([Limits](const FglTFRuntimeParser& Parser, std::vector<FglTFRuntimeMipMap>& Mips, const FglTFRuntimeImagesConfig& Config) {
    FitImageToLimit(Limits, Parser, Mips, Config);
  });
}
