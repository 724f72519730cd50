#include "Core/PlatformMemory.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>

namespace {
std::atomic<std::size_t> GMappedPagesBytes{0};

std::size_t WholePages(std::size_t Bytes) {
  static const std::size_t PageBytes = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  return (std::max<std::size_t>(Bytes, 1) + PageBytes - 1) / PageBytes * PageBytes;
}
}  // namespace

void FPlatformMemory::Init() {
  (void)mallopt(M_MMAP_THRESHOLD, LargeBlockBytes);
  // A fixed mapping threshold would also fix the trim threshold at 128 KiB: every free leaving a
  // little more at a heap's top gives it back, and the next frame faults it in again. A software
  // renderer frees and takes again up to ~200 MiB a frame drawing a large model: with the top
  // given back past two large blocks, its first whole frame of a 1 M-triangle model still took
  // half as long again as the next (faults, and the other threads' mappings flushed with each
  // shrink). Tops of up to a quarter of a gigabyte stay.
  (void)mallopt(M_TRIM_THRESHOLD, TrimThresholdBytes);
}

void* FPlatformMemory::MapPages(std::size_t Bytes) {
  const std::size_t Mapped = WholePages(Bytes);
  void* Pages = mmap(nullptr, Mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (Pages == MAP_FAILED) return nullptr;
  GMappedPagesBytes.fetch_add(Mapped);
  return Pages;
}

void FPlatformMemory::UnmapPages(void* Pages, std::size_t Bytes) {
  if (!Pages) return;
  const std::size_t Mapped = WholePages(Bytes);
  if (munmap(Pages, Mapped) == 0) GMappedPagesBytes.fetch_sub(Mapped);
}

std::size_t FPlatformMemory::MappedPagesBytes() { return GMappedPagesBytes.load(); }

FHeapRoom::FHeapRoom(std::size_t Bytes) {
  Blocks.reserve(Bytes / BlockBytes);
  for (std::size_t Taken = 0; Taken + BlockBytes <= Bytes; Taken += BlockBytes)
    if (void* Block = std::malloc(BlockBytes)) Blocks.push_back(Block);
}

FHeapRoom::~FHeapRoom() {
  for (void* Block : Blocks) std::free(Block);
}

void FHeapRoom::Touch(int Share, int Shares) const {
  static const auto PageBytes = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  for (std::size_t I = static_cast<std::size_t>(std::max(Share, 0)); I < Blocks.size(); I += static_cast<std::size_t>(std::max(Shares, 1))) {
    const auto Begin = reinterpret_cast<std::uintptr_t>(Blocks[I]);
    // Every page start inside the block (the first, partly the allocator's, it wrote already).
    for (std::uintptr_t Page = (Begin + PageBytes) / PageBytes * PageBytes; Page < Begin + BlockBytes; Page += PageBytes)
      *reinterpret_cast<volatile char*>(Page) = 0;
  }
}
