#pragma once
// Coverage masks (one byte a pixel) of what the interface draws again and again unchanged: a
// rounded box, its outline, a circle, a laid-out text. Cairo rasterizes each once, at the same
// place within a pixel as where it is drawn, and every frame after composites the kept mask
// with the colour of the moment, so a changed colour never needs a new mask and the pixels are
// those cairo would draw. A mask not drawn for a while is let go. Game thread only.
#include <cstdint>
#include <functional>
#include <list>
#include <unordered_map>

struct FSlateMaskKey {
  uint64_t Shape = 0;   // what is drawn: a kind of shape, or a text layout's serial number
  double Values[9] = {};  // its sizes, radii and line width, and where it lies within a pixel
  bool operator==(const FSlateMaskKey& Other) const;
};

struct FSlateMaskKeyHash {
  size_t operator()(const FSlateMaskKey& Key) const;
};

class FSlateMaskCache {
 public:
  FSlateMaskCache() = default;
  ~FSlateMaskCache();
  FSlateMaskCache(const FSlateMaskCache&) = delete;
  FSlateMaskCache& operator=(const FSlateMaskCache&) = delete;

  // The mask for a key (an A8 cairo_surface_t* of Width by Height pixels), rasterized by Draw
  // (given a cairo_t* on the cleared mask) when not kept. Null when the mask cannot be made.
  void* Find(const FSlateMaskKey& Key, int Width, int Height, const std::function<void(void* Cairo)>& Draw);
  // Ends a frame at Seconds of the application's clock: masks unused for MaxIdleFrames frames
  // and MaxIdleSeconds are let go (frames come fast while nothing changes, and a mask made
  // ahead of a screen's first showing is to be there when it shows), and the oldest ones while
  // more than MaxBytes are kept.
  void EndFrame(double Seconds);
  size_t GetBytes() const { return Bytes; }
  size_t GetCount() const { return Entries.size(); }
  uint64_t GetRasterized() const { return Rasterized; }

  static constexpr uint64_t MaxIdleFrames = 120;
  static constexpr double MaxIdleSeconds = 5.0;
  static constexpr size_t MaxBytes = size_t{32} << 20;

 private:
  struct FEntry {
    FSlateMaskKey Key;
    void* Surface = nullptr;
    size_t Bytes = 0;
    uint64_t LastUsed = 0;
    double LastUsedSeconds = 0;
  };
  std::list<FEntry> Order;  // most recently used first
  std::unordered_map<FSlateMaskKey, std::list<FEntry>::iterator, FSlateMaskKeyHash> Entries;
  uint64_t Frame = 0;
  double Seconds = 0;  // at the last frame's end
  size_t Bytes = 0;
  uint64_t Rasterized = 0;
};
