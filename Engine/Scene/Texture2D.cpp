/*
 * Keeps per-group size limits behind a mutex and manages the life of a texture's pixel levels.
 * Pixels can be dropped and later rebuilt: ReleasePixels empties the buffers but keeps the level
 * sizes, and RequestPixels runs RemakeMips on the pool, then hands the result to a game-thread
 * task that installs it. Both use HasValidMips to decide whether the pixels are present.
 */
#include "Scene/Texture2D.h"

#include <map>
#include <mutex>

#include "Loop/GameThreadTasks.h"
#include "Loop/ThreadPool.h"

namespace {
std::mutex LODSettingsMutex;
std::map<ETextureGroup, int32_t>& LODSizes() {
  static std::map<ETextureGroup, int32_t> Sizes;
  return Sizes;
}
}  // namespace

int32_t FTextureLODSettings::GetMaxLODSize(ETextureGroup Group) {
  std::lock_guard Lock(LODSettingsMutex);
  // Looking up with find leaves the map unchanged, so a group nobody has set yields
  // DefaultMaxLODSize rather than a newly inserted 0.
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

void UTexture2D::ReleasePixels() {
  if (!RemakeMips || !HasValidMips()) return;
  // Giving 20 MiB back to the system takes a while: the pool does it, not the frame.
  auto Gone = std::make_shared<std::vector<std::vector<uint8_t>>>();
  // A vector moved from is left empty.
  for (FTexture2DMipMap& Mip : Mips) Gone->push_back(std::move(Mip.Pixels));
  FThreadPool::Get().Post([Gone = std::move(Gone)]() mutable { Gone.reset(); });
}

bool UTexture2D::RequestPixels() {
  if (HasValidMips()) return true;
  if (!RemakeMips || bRemaking) return false;
  // Cleared again in the game-thread task; until then further requests return false without
  // posting more work.
  bRemaking = true;
  const uint64_t AskedAt = Revision;
  // The tasks carry only a weak reference, so a pending remake does not keep the texture alive.
  std::weak_ptr<UObject> Weak = weak_from_this();
  FThreadPool::Get().Post([Remake = RemakeMips, Weak, AskedAt] {
    auto Levels = std::make_shared<std::vector<FTexture2DMipMap>>(Remake());
    FGameThreadTasks::Post([Weak, AskedAt, Levels] {
      auto Texture = std::static_pointer_cast<UTexture2D>(Weak.lock());
      if (!Texture) return;
      Texture->bRemaking = false;
      // A texture given new pixels meanwhile keeps them; levels of another shape (or none) mean
      // the remaking cannot work, so it is not asked again.
      bool bSameShape = Levels->size() == Texture->Mips.size();
      for (std::size_t I = 0; bSameShape && I < Levels->size(); ++I)
        bSameShape = (*Levels)[I].SizeX == Texture->Mips[I].SizeX && (*Levels)[I].SizeY == Texture->Mips[I].SizeY;
      // The new levels are dropped here but RemakeMips stays, so a later request may try again.
      if (Texture->Revision != AskedAt || Texture->HasValidMips()) return;
      if (!bSameShape) {
        Texture->RemakeMips = nullptr;
        return;
      }
      Texture->Mips = std::move(*Levels);
    });
  });
  return false;
}

std::shared_ptr<UTexture2D> UTexture2D::CreateTransient(int32_t SizeX, int32_t SizeY, std::vector<uint8_t> Pixels) {
  // Widening before the multiplication matters: 32768 x 32768 x 4 is 4294967296, which does not
  // fit in 32 bits.
  if (SizeX <= 0 || SizeY <= 0 || Pixels.size() != static_cast<std::size_t>(SizeX) * SizeY * 4) return nullptr;
  auto Texture = NewObject<UTexture2D>(nullptr);
  Texture->Mips.push_back({SizeX, SizeY, std::move(Pixels)});
  return Texture;
}
