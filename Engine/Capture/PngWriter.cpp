/*
 * Encodes BGRA pixels as PNG, either into a file or into memory. Both ways first check the sizes
 * with SizesMatch and describe the picture to libpng with MakeImage. The file version writes under
 * a temporary name, forces the data to disk and then renames, in that order, so that a reader of
 * the target name does not meet half a picture.
 */
#include "Capture/PngWriter.h"

#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>

namespace {

// Multiplied in 64 bits: in 32 bits 65536 x 65536 would wrap to 0 and match an empty vector.
bool SizesMatch(int32_t Width, int32_t Height, const std::vector<FColor>& Pixels) {
  return Width > 0 && Height > 0 && static_cast<uint64_t>(Width) * static_cast<uint64_t>(Height) == Pixels.size();
}

// libpng's simplified interface: no setjmp in our code, and the sRGB chunk comes with 8-bit data.
png_image MakeImage(int32_t Width, int32_t Height) {
  png_image Image;
  // libpng requires the structure's opaque pointer to be null before the first call.
  std::memset(&Image, 0, sizeof Image);
  Image.version = PNG_IMAGE_VERSION;
  Image.width = static_cast<png_uint_32>(Width);
  Image.height = static_cast<png_uint_32>(Height);
  Image.format = PNG_FORMAT_BGRA;
  // Pictures are written on a background thread while the person goes on; speed beats the last
  // few per cent of file size here.
  Image.flags = PNG_IMAGE_FLAG_FAST;
  return Image;
}

// The process id separates processes and the counter separates calls within one. The name extends
// Path, so the file lies in the target's folder and the rename need not cross file systems.
std::string TemporaryNameFor(const std::string& Path) {
  static std::atomic<uint32_t> Counter{0};
  return Path + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(Counter.fetch_add(1));
}

}  // namespace

const char* LexToString(EPngError Error) {
  switch (Error) {
    case EPngError::None: return "none";
    case EPngError::SizeMismatch: return "size mismatch";
    case EPngError::CannotCreate: return "cannot create";
    case EPngError::EncodeFailed: return "encode failed";
    case EPngError::CannotRename: return "cannot rename";
  }
  return "unknown";
}

EPngError FPngWriter::WriteBgra(const std::string& Path, int32_t Width, int32_t Height, const std::vector<FColor>& Pixels) {
  if (!SizesMatch(Width, Height, Pixels)) return EPngError::SizeMismatch;
  const std::string Temporary = TemporaryNameFor(Path);
  // O_EXCL: never write through a name someone else put there; 0666 lets the umask decide.
  const int Descriptor = open(Temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (Descriptor < 0) return EPngError::CannotCreate;
  FILE* File = fdopen(Descriptor, "wb");
  // Without a FILE the descriptor is still ours to close; after success fclose closes it too.
  if (!File) {
    close(Descriptor);
    unlink(Temporary.c_str());
    return EPngError::CannotCreate;
  }
  png_image Image = MakeImage(Width, Height);
  // Row stride 0 means tightly packed rows, top first.
  bool bWritten = png_image_write_to_stdio(&Image, File, 0, Pixels.data(), 0, nullptr) != 0;
  png_image_free(&Image);
  // fflush hands the C buffer to the kernel and fsync sends it on to the disk, so their order
  // matters.
  bWritten = bWritten && std::fflush(File) == 0 && fsync(fileno(File)) == 0;
  // fclose stands on the left so that it also runs after a failed write.
  bWritten = (std::fclose(File) == 0) && bWritten;
  if (!bWritten) {
    unlink(Temporary.c_str());
    return EPngError::EncodeFailed;
  }
  if (std::rename(Temporary.c_str(), Path.c_str()) != 0) {
    unlink(Temporary.c_str());
    return EPngError::CannotRename;
  }
  return EPngError::None;
}

std::vector<uint8_t> FPngWriter::EncodeBgra(int32_t Width, int32_t Height, const std::vector<FColor>& Pixels) {
  if (!SizesMatch(Width, Height, Pixels)) return {};
  png_image Image = MakeImage(Width, Height);
  png_alloc_size_t Size = 0;
  // With no buffer this call just reports the size needed; the second call does the writing.
  if (!png_image_write_to_memory(&Image, nullptr, &Size, 0, Pixels.data(), 0, nullptr) || Size == 0) {
    png_image_free(&Image);
    return {};
  }
  std::vector<uint8_t> Bytes(Size);
  const bool bWritten = png_image_write_to_memory(&Image, Bytes.data(), &Size, 0, Pixels.data(), 0, nullptr) != 0;
  png_image_free(&Image);
  if (!bWritten) return {};
  // Size now holds the number of bytes really written.
  Bytes.resize(Size);
  return Bytes;
}
