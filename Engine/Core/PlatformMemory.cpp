#include "Core/PlatformMemory.h"

#include <malloc.h>

void FPlatformMemory::Init() {
  (void)mallopt(M_MMAP_THRESHOLD, LargeBlockBytes);
  // A fixed mapping threshold would also fix the trim threshold at 128 KiB: every free leaving a
  // little more at a heap's top gives it back, and the next frame faults it in again (a software
  // renderer's first draw of a large model took half as long again). Twice the mapping
  // threshold, as the allocator itself keeps them, gives back what is larger than a large block.
  (void)mallopt(M_TRIM_THRESHOLD, 2 * LargeBlockBytes);
}

void FPlatformMemory::ReleaseFreedPages() { (void)malloc_trim(0); }
