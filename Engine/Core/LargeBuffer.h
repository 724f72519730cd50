#pragma once
// Buffers of many megabytes (decoded pictures, mip levels) filled once: fresh memory, page by
// page, is a good part of what loading a model costs, so such a buffer asks the system to back
// it with large pages where it can (one fault fills 2 MiB instead of 4 KiB). Where the system
// has none to give, or does not use them, it is an ordinary buffer.
#include <cstddef>
#include <cstdint>
#include <vector>

// Buffer.resize(Size): the same bytes and zeros after them, the large-page advice taken for
// the part that grows into storage the buffer did not have yet.
void ResizeLargeBuffer(std::vector<uint8_t>& Buffer, std::size_t Size);
