#include "Core/PlatformMemory.h"

#include <malloc.h>

void FPlatformMemory::Init() {
  // A fixed threshold also fixes the trim threshold at its default, so the heaps' free tops are
  // given back too.
  (void)mallopt(M_MMAP_THRESHOLD, LargeBlockBytes);
}

void FPlatformMemory::ReleaseFreedPages() { (void)malloc_trim(0); }
