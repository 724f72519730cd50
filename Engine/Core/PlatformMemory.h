#pragma once
// The process's memory set-up, made once at the start before any large allocation, and pages
// mapped for one piece of work on their own.
#include <cstddef>
#include <new>
#include <vector>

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

// Room in the calling thread's heap for a burst of allocations it is about to make (a software
// rasteriser's working memory for its first frame of a large model): the heap grows by Bytes now,
// in blocks small enough to come from it; Touch faults their pages in, a share on each of several
// threads at once (fresh pages cost ~3 us each here, a whole frame's worth on one thread). When
// the room goes, the blocks go back to the heap, which keeps them resident and whole (the trim
// threshold) for the burst to take. Touching faults pages one by one on purpose: asking the
// kernel to fill a range holds the process's map for its length, and the game thread growing its
// heap meanwhile would wait for it.
class FHeapRoom {
 public:
  explicit FHeapRoom(std::size_t Bytes);
  ~FHeapRoom();
  FHeapRoom(const FHeapRoom&) = delete;
  FHeapRoom& operator=(const FHeapRoom&) = delete;
  // Faults in the pages of every Shares-th block from Share on. Any thread.
  void Touch(int Share, int Shares) const;

  // Below the mapping threshold (Init), so the blocks come from the heap; few, so taking them
  // faults in hardly a page on the calling thread.
  static constexpr std::size_t BlockBytes = FPlatformMemory::LargeBlockBytes / 2;

 private:
  std::vector<void*> Blocks;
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
