#include "Scene/Texture2D.h"

#include <map>
#include <mutex>

namespace {
std::mutex LODSettingsMutex;
std::map<ETextureGroup, int32_t>& LODSizes() {
  static std::map<ETextureGroup, int32_t> Sizes;
  return Sizes;
}
}  // namespace

int32_t FTextureLODSettings::GetMaxLODSize(ETextureGroup Group) {
  std::lock_guard Lock(LODSettingsMutex);
  auto It = LODSizes().find(Group);
  return It == LODSizes().end() ? DefaultMaxLODSize : It->second;
}

void FTextureLODSettings::SetMaxLODSize(ETextureGroup Group, int32_t MaxLODSize) {
  std::lock_guard Lock(LODSettingsMutex);
  LODSizes()[Group] = MaxLODSize;
}

bool UTexture2D::HasValidMips() const {
  if (Mips.empty()) return false;
  for (const FTexture2DMipMap& M : Mips)
    if (M.SizeX <= 0 || M.SizeY <= 0 || M.Pixels.size() != static_cast<std::size_t>(M.SizeX) * M.SizeY * 4) return false;
  return true;
}

std::shared_ptr<UTexture2D> UTexture2D::CreateTransient(int32_t SizeX, int32_t SizeY, std::vector<uint8_t> Pixels) {
  if (SizeX <= 0 || SizeY <= 0 || Pixels.size() != static_cast<std::size_t>(SizeX) * SizeY * 4) return nullptr;
  auto Texture = NewObject<UTexture2D>(nullptr);
  Texture->Mips.push_back({SizeX, SizeY, std::move(Pixels)});
  return Texture;
}
