#include "Core/PlatformMemory.h"

#include <malloc.h>

void FPlatformMemory::Init() {
  (void)mallopt(M_MMAP_THRESHOLD, LargeBlockBytes);
  // A fixed mapping threshold would also fix the trim threshold at 128 KiB: every free leaving a
  // little more at a heap's top gives it back, and the next frame faults it in again. A software
  // renderer frees and takes again up to ~200 MiB a frame drawing a large model: with the top
  // given back past two large blocks, its first whole frame of a 1 M-triangle model still took
  // half as long again as the next (faults, and the other threads' mappings flushed with each
  // shrink). Tops of up to a quarter of a gigabyte stay; ReleaseFreedPages gives them back.
  (void)mallopt(M_TRIM_THRESHOLD, TrimThresholdBytes);
}

void FPlatformMemory::ReleaseFreedPages() { (void)malloc_trim(0); }
