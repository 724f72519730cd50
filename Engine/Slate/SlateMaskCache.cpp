/*
 * Keeps rasterized masks in a list ordered by last use, with a hash map from key to list node.
 * Find moves a hit to the front or rasterizes a new mask there, and EndFrame destroys from the
 * back. The cache owns the surfaces, so a returned one is only borrowed and may be gone after
 * EndFrame.
 */
#include "Slate/SlateMaskCache.h"

#include <cairo.h>

#include <cstring>

bool FSlateMaskKey::operator==(const FSlateMaskKey& Other) const {
  // Compares bits, as the hash does: 0.0 and -0.0 are different keys.
  return Shape == Other.Shape && std::memcmp(Values, Other.Values, sizeof(Values)) == 0;
}

size_t FSlateMaskKeyHash::operator()(const FSlateMaskKey& Key) const {
  uint64_t Hash = Key.Shape * 0x9E3779B97F4A7C15ull;
  for (double Value : Key.Values) {
    uint64_t Bits;
    std::memcpy(&Bits, &Value, sizeof(Bits));
    Hash = (Hash ^ Bits) * 0x100000001B3ull;
    Hash ^= Hash >> 29;
  }
  return static_cast<size_t>(Hash);
}

FSlateMaskCache::~FSlateMaskCache() {
  for (FEntry& Entry : Order) cairo_surface_destroy(static_cast<cairo_surface_t*>(Entry.Surface));
}

void* FSlateMaskCache::Find(const FSlateMaskKey& Key, int Width, int Height, const std::function<void(void* Cairo)>& Draw) {
  if (Width <= 0 || Height <= 0) return nullptr;
  // A hit ignores Width, Height and Draw, so the key must settle both size and content.
  if (auto It = Entries.find(Key); It != Entries.end()) {
    It->second->LastUsed = Frame;
    It->second->LastUsedSeconds = Seconds;
    // Splicing relinks the node without copying it, so the iterator in Entries stays valid.
    Order.splice(Order.begin(), Order, It->second);
    return It->second->Surface;
  }
  cairo_surface_t* Surface = cairo_image_surface_create(CAIRO_FORMAT_A8, Width, Height);
  if (cairo_surface_status(Surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(Surface);
    return nullptr;
  }
  cairo_t* C = cairo_create(Surface);
  Draw(C);
  cairo_destroy(C);
  cairo_surface_flush(Surface);
  ++Rasterized;
  FEntry Entry{Key, Surface, static_cast<size_t>(cairo_image_surface_get_stride(Surface)) * Height, Frame, Seconds};
  Bytes += Entry.Bytes;
  Order.push_front(Entry);
  Entries.emplace(Key, Order.begin());
  return Surface;
}

void FSlateMaskCache::EndFrame(double Now) {
  ++Frame;
  Seconds = Now;
  // Both limits must pass: a mask last used in frame 10 can go from frame 131 on, if over five
  // seconds have passed too.
  const auto Idle = [this](const FEntry& E) { return E.LastUsed + MaxIdleFrames < Frame && E.LastUsedSeconds + MaxIdleSeconds < Seconds; };
  while (!Order.empty() && (Idle(Order.back()) || Bytes > MaxBytes)) {
    FEntry& Oldest = Order.back();
    Bytes -= Oldest.Bytes;
    cairo_surface_destroy(static_cast<cairo_surface_t*>(Oldest.Surface));
    // Erased before pop_back, since Oldest refers into the node that frees.
    Entries.erase(Oldest.Key);
    Order.pop_back();
  }
}
