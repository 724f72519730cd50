#pragma once
// Pixel work over many rows, split into bands of rows that the engine's pool and the calling
// thread work at once; the caller returns only when every band is done (the game thread waits
// for its own frame's pixels, nothing outlives the call). Each band writes only its own rows and
// does to them what one pass over all rows does, so the pixels are the same however the rows
// are split. Small work stays on the calling thread: waking the pool would cost more than it
// saves.
#include <cstdint>
#include <functional>

class FSlateRowBands {
 public:
  // Calls Body(Top, Bottom) for bands of rows that together cover [Top, Bottom) once each.
  // WorkPerRow: what a row costs, in pixels copied (a blur's pass weighs several).
  static void Run(int32_t Top, int32_t Bottom, int64_t WorkPerRow, const std::function<void(int32_t, int32_t)>& Body);
  // At most this many bands (1: every pass on the calling thread). Set before painting starts.
  static void SetMostBands(int32_t Most);
  static int32_t GetMostBands();
};
