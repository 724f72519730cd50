#pragma once
// The process's memory set-up, made once at the start before any large allocation, and pages
// mapped for one piece of work on their own.
#include <cstddef>
#include <new>

class FPlatformMemory {
 public:
  // Blocks of a few megabytes and more (pictures, their mip levels, files, the GPU driver's
  // textures when it runs on the processor) are mapped on their own and go back to the system
  // the moment they are freed. Left to itself the allocator raises that line as large blocks
  // come and go, then keeps freed pictures in its heaps, where the next, larger block does not
  // fit: a placed model's pixels let go after their upload stayed resident beside the GPU's copy.
  // Embree's list of a tree's triangles while it builds (2 MiB for a mesh of 33k-65k triangles)
  // is such a block too: freed below the finished tree, it stayed behind as a hole in the heap of
  // each thread that built one, which nothing else of that size came to fill.
  static void Init();

  // Pages of their own for Bytes (rounded up to whole pages), outside every heap, zeroed; null
  // when the system has none. UnmapPages gives them straight back to the system: nothing waits
  // for a heap's lock, and nothing stays resident in a heap that another thread would not reuse.
  // Any thread.
  [[nodiscard]] static void* MapPages(std::size_t Bytes);
  static void UnmapPages(void* Pages, std::size_t Bytes);
  // What MapPages has handed out and UnmapPages not yet taken back, in bytes (whole pages).
  static std::size_t MappedPagesBytes();

  // Blocks at least this large are mapped on their own.
  static constexpr int LargeBlockBytes = 2 * 1024 * 1024;
  // Free memory at a heap's top beyond this goes back to the system as it is freed.
  static constexpr int TrimThresholdBytes = 256 * 1024 * 1024;
};

// A container's storage in pages of its own (FPlatformMemory::MapPages), for the large buffers of
// one piece of background work: freed, they leave nothing resident in the heap of whichever
// thread ran it. A page at least each, so for buffers of some size only.
template <typename T>
struct TMappedPagesAllocator {
  using value_type = T;
  TMappedPagesAllocator() = default;
  template <typename U>
  TMappedPagesAllocator(const TMappedPagesAllocator<U>&) {}
  T* allocate(std::size_t Count) {
    if (Count > std::size_t(-1) / sizeof(T)) throw std::bad_array_new_length();
    void* Pages = FPlatformMemory::MapPages(Count * sizeof(T));
    if (!Pages) throw std::bad_alloc();
    return static_cast<T*>(Pages);
  }
  void deallocate(T* Pages, std::size_t Count) { FPlatformMemory::UnmapPages(Pages, Count * sizeof(T)); }
  template <typename U>
  bool operator==(const TMappedPagesAllocator<U>&) const { return true; }
};
