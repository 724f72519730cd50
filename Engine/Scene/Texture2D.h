#pragma once
// Textures: 8-bit BGRA pixels with a mip chain, a colour space and a texture group whose size
// limit comes from the device profile (FTextureLODSettings). Game thread, except that the mip
// data may be built on any thread before it is handed to the texture, and RemakeMips runs on
// the thread pool.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "Core/Object.h"

enum class EPixelFormat : uint8_t { PF_Unknown, PF_B8G8R8A8 };

// Texture groups keep the engine's numbering; the device profile sets each one's size limit.
enum class ETextureGroup : int32_t {
  TEXTUREGROUP_World = 0,
  TEXTUREGROUP_UI = 13,
  TEXTUREGROUP_Project01 = 34,
  TEXTUREGROUP_Project02 = 35,
};

enum class ETextureAddress : uint8_t { Wrap, Clamp, Mirror };

struct FTexture2DMipMap {
  int32_t SizeX = 0;
  int32_t SizeY = 0;
  std::vector<uint8_t> Pixels;  // SizeX * SizeY * 4 bytes, BGRA, rows top to bottom
};

// The active device profile's texture settings.
class FTextureLODSettings {
 public:
  static constexpr int32_t DefaultMaxLODSize = 2048;
  // The largest side a texture of the group may have; 0 means "no mip above 1 x 1" to callers
  // that treat it as at least 1. Thread-safe.
  static int32_t GetMaxLODSize(ETextureGroup Group);
  static void SetMaxLODSize(ETextureGroup Group, int32_t MaxLODSize);
};

class UTexture2D : public UObject {
 public:
  EPixelFormat PixelFormat = EPixelFormat::PF_B8G8R8A8;
  bool SRGB = true;
  ETextureGroup LODGroup = ETextureGroup::TEXTUREGROUP_World;
  ETextureAddress AddressX = ETextureAddress::Wrap;
  ETextureAddress AddressY = ETextureAddress::Wrap;
  // Objects that loaders attach to the texture (for example to remember where it came from).
  std::vector<std::shared_ptr<UObject>> AssetUserData;
  // Level 0 is the full size; each next level halves both sides (at least 1).
  std::vector<FTexture2DMipMap> Mips;

  int32_t GetSizeX() const { return Mips.empty() ? 0 : Mips[0].SizeX; }
  int32_t GetSizeY() const { return Mips.empty() ? 0 : Mips[0].SizeY; }
  // True when every level holds SizeX * SizeY * 4 bytes.
  bool HasValidMips() const;

  // A creator that can make the same levels again (on any thread, from what it keeps anyway)
  // sets this: the renderer then lets the pixels go once it has uploaded them (a model's
  // pictures would otherwise sit in memory twice), and asks for them again only when it must
  // upload anew (another renderer, a new texture detail). Null keeps the pixels for good.
  std::function<std::vector<FTexture2DMipMap>()> RemakeMips;
  // Lets the pixels go when RemakeMips can bring them back; the levels keep their sizes.
  void ReleasePixels();
  bool ArePixelsReleased() const { return RemakeMips && !Mips.empty() && !HasValidMips(); }
  // Game thread. True when the pixels are here. Otherwise starts making them again on the thread
  // pool (one request at a time) and answers false; they arrive in a later game-thread task,
  // unless the texture was changed meanwhile. Levels that cannot be made again end the asking.
  bool RequestPixels();

  // Call after changing any field: the renderer re-uploads when the revision moved.
  void UpdateResource() { ++Revision; }
  uint64_t GetRevision() const { return Revision; }

  // A transient texture of one level from BGRA pixels; null when the size does not match.
  static std::shared_ptr<UTexture2D> CreateTransient(int32_t SizeX, int32_t SizeY, std::vector<uint8_t> Pixels);

 private:
  uint64_t Revision = 1;
  bool bRemaking = false;
};
