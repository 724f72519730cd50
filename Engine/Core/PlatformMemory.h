#pragma once
// The process's memory set-up, made once at the start before any large allocation.
class FPlatformMemory {
 public:
  // Blocks of a few megabytes and more (pictures, their mip levels, files, the GPU driver's
  // textures when it runs on the processor) are mapped on their own and go back to the system
  // the moment they are freed. Left to itself the allocator raises that line as large blocks
  // come and go, then keeps freed pictures in its heaps, where the next, larger block does not
  // fit: a placed model's pixels let go after their upload stayed resident beside the GPU's copy.
  static void Init();

  // Gives the pages of freed blocks that the heaps keep back to the system. Each thread mostly
  // allocates from a heap of its own, and what one thread freed is not reused by another: work
  // spread over many threads one piece after another leaves a piece's worth resident on each.
  // Takes each heap's lock in turn while it gives that heap's pages back, the game thread's heap
  // too (16-32 ms in all after a large model's lighting): a thread allocating from a heap then
  // waits. Worker threads only, between pieces of work, and seldom.
  static void ReleaseFreedPages();

  // Blocks at least this large are mapped on their own.
  static constexpr int LargeBlockBytes = 4 * 1024 * 1024;
  // Free memory at a heap's top beyond this goes back to the system as it is freed.
  static constexpr int TrimThresholdBytes = 256 * 1024 * 1024;
};
