#include "Core/LargeBuffer.h"

#include <sys/mman.h>

namespace {
constexpr std::uintptr_t LargePage = std::uintptr_t{2} << 20;
// Smaller buffers do not hold a whole large page often enough to be worth a system call.
constexpr std::size_t SmallestAdvised = 2 * LargePage;
}  // namespace

void ResizeLargeBuffer(std::vector<uint8_t>& Buffer, std::size_t Size) {
  if (Size >= SmallestAdvised && Size > Buffer.capacity()) {
    Buffer.reserve(Size);
    // Only whole large pages inside the new storage; the advice changes no byte.
    const auto Start = reinterpret_cast<std::uintptr_t>(Buffer.data());
    const std::uintptr_t First = (Start + LargePage - 1) & ~(LargePage - 1);
    const std::uintptr_t End = (Start + Size) & ~(LargePage - 1);
    if (End > First) (void)madvise(reinterpret_cast<void*>(First), End - First, MADV_HUGEPAGE);
  }
  Buffer.resize(Size);
}
