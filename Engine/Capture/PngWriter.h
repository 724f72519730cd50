#pragma once
// Writes 8-bit BGRA pixels (sRGB, rows top first) as PNG files through libpng.
#include <cstdint>
#include <string>
#include <vector>

#include "Core/Math.h"

enum class EPngError {
  None,           // written
  SizeMismatch,   // width or height not above 0, or width x height differs from the pixels given
  CannotCreate,   // the temporary file beside the target could not be made
  EncodeFailed,   // libpng refused the image or writing the bytes failed (disk full, I/O error)
  CannotRename,   // the finished temporary file could not take the target's name
};

const char* LexToString(EPngError Error);

class FPngWriter {
 public:
  // Encodes the pixels and writes them to a temporary file in the target's folder, flushes it to
  // disk and renames it to Path, so that a file under Path is always complete. The folder must
  // exist. Any failure leaves no file behind (nor a temporary one) and never touches an older file
  // at Path. Safe for any sizes: they are checked against the pixels before anything is read.
  [[nodiscard]] static EPngError WriteBgra(const std::string& Path, int32_t Width, int32_t Height, const std::vector<FColor>& Pixels);

  // The same encoding into memory (for attachments); empty on any failure.
  static std::vector<uint8_t> EncodeBgra(int32_t Width, int32_t Height, const std::vector<FColor>& Pixels);
};
