#pragma once
// Pixel work over many rows, split into bands of rows that the engine's pool and the calling
// thread work at once; the caller returns only when every band is done (the game thread waits
// for its own frame's pixels, nothing outlives the call). Each band writes only its own rows and
// does to them what one pass over all rows does, so the pixels are the same however the rows
// are split. Small work stays on the calling thread: waking the pool would cost more than it
// saves. A pass that waited long for a starved helper keeps the passes of the next half
// second on the calling thread. Work asked for from inside a band runs there, in one piece.
#include <cstdint>
#include <functional>

class FSlateRowBands {
 public:
  // Calls Body(Top, Bottom) for bands of rows that together cover [Top, Bottom) once each.
  // WorkPerRow: what a row costs, in pixels copied (a blur's pass weighs several).
  static void Run(int32_t Top, int32_t Bottom, int64_t WorkPerRow, const std::function<void(int32_t, int32_t)>& Body);
  // How many bands Run splits such work into (1 inside a band, or while passes stay alone).
  static int32_t BandsFor(int32_t Rows, int64_t WorkPerRow);
  // Row Band of Bands splits [Top, Bottom) at, as Run splits them: band B covers
  // [RowOf(B), RowOf(B + 1)).
  static int32_t RowOf(int32_t Top, int32_t Bottom, int32_t Bands, int32_t Band);
  // Calls Body(Band) for every band of Bands at once on the pool and the calling thread, as Run
  // does its bands (Bands from BandsFor), on at most Threads threads (0: one a band; 1: the
  // calling thread, band after band), each taking the next band left when done with one.
  static void RunEach(int32_t Bands, const std::function<void(int32_t)>& Body, int32_t Threads = 0);
  // At most this many bands (1: every pass on the calling thread), starting afresh. Set before
  // painting starts.
  static void SetMostBands(int32_t Most);
  static int32_t GetMostBands();
};
