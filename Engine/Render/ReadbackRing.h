#pragma once
// Reads rendered pictures back to the processor without stalling the frame: each copy goes to
// one of a few pixel buffers with a fence, and is collected a frame or more later once the GPU
// has finished it. Frames come out in the order they went in. Render thread only.
#include <cstdint>
#include <vector>

class FRenderTarget;

struct FReadbackFrame {
  std::vector<uint8_t> Pixels;  // BGRA, rows top first, Width x 4 bytes a row
  double Time = 0;
  uint64_t Index = 0;
};

class FReadbackRing {
 public:
  FReadbackRing(int32_t SlotCount, int32_t Width, int32_t Height);
  ~FReadbackRing();
  FReadbackRing(const FReadbackRing&) = delete;
  FReadbackRing& operator=(const FReadbackRing&) = delete;

  // Starts copying Source (which must have the ring's size) into a free slot. False, and nothing
  // copied, when every slot still waits for the GPU or the size differs: the caller drops it.
  bool Enqueue(const FRenderTarget& Source, double Time);

  // The finished frames, oldest first, stopping at the first one that is not ready so that the
  // order holds. With bWait, waits for every frame in flight.
  std::vector<FReadbackFrame> Drain(bool bWait);

  int32_t GetInFlight() const;

 private:
  struct FSlot {
    uint32_t Buffer = 0;
    void* Fence = nullptr;  // GLsync
    double Time = 0;
    uint64_t Index = 0;
    bool bInUse = false;
  };
  std::vector<FSlot> Slots;
  int32_t Width, Height;
  uint64_t NextIndex = 0;
};
