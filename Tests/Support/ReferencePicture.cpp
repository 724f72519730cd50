/*
 * Decodes PNG files with libpng's simplified API and judges a picture against one stored on disk.
 * MatchesReferencePicture drives the rest: it may first write the reference, then loads it with
 * ReadPng, compares the sizes and has DifferenceBetween reduce both pixel arrays to two figures
 * for the tolerance to judge. Only on a mismatch does KeepForALook write its files, and its text
 * ends the failure message.
 */
#include "ReferencePicture.h"

#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "Capture/PngWriter.h"

FPngRead ReadPng(const std::string& Path) {
  FPngRead Result;
  png_image Image;
  std::memset(&Image, 0, sizeof Image);
  Image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&Image, Path.c_str())) return Result;
  // Set after the header is read, this makes libpng convert whatever the file holds, such as grey
  // or palette pixels, to four 8-bit channels. The rows are decoded straight into the FColor
  // array, so FColor has to keep that byte layout.
  Image.format = PNG_FORMAT_BGRA;
  Result.Pixels.resize(static_cast<size_t>(Image.width) * Image.height);
  // A row stride of 0 means tightly packed rows. Width and Height are filled in even when decoding
  // fails, so callers must look at bOk first.
  Result.bOk = png_image_finish_read(&Image, nullptr, Result.Pixels.data(), 0, nullptr) != 0;
  Result.Width = static_cast<int32_t>(Image.width);
  Result.Height = static_cast<int32_t>(Image.height);
  png_image_free(&Image);
  return Result;
}

namespace {

int32_t LargestChannelDifference(const FColor& A, const FColor& B) {
  // Alpha is left out, so pixels that differ only in opacity count as equal. (10, 20, 30) against
  // (12, 15, 30) gives 5.
  return std::max({std::abs(A.R - B.R), std::abs(A.G - B.G), std::abs(A.B - B.B)});
}

// Writes the picture and its difference picture for a look; answers where, for the message.
std::string KeepForALook(const std::vector<FColor>& Pixels, const std::vector<FColor>& Reference, int32_t Width, int32_t Height,
                         const std::string& ReferencePath) {
  const std::filesystem::path Folder = LUMIVALE_TEST_OUTPUT_DIR;
  std::error_code Error;
  // The error_code overload does not throw; a folder that cannot be made shows up as "(not
  // written)" in the message.
  std::filesystem::create_directories(Folder, Error);
  const std::string Stem = std::filesystem::path(ReferencePath).stem().string();
  const std::string Picture = (Folder / (Stem + ".actual.png")).string();
  const std::string DifferencePicture = (Folder / (Stem + ".difference.png")).string();
  std::vector<FColor> Difference(Pixels.size());
  for (size_t I = 0; I < Pixels.size(); ++I) {
    // A difference of 3 is shown as 24; from 32 upwards the product passes 255 and is capped,
    // which keeps the cast from wrapping.
    const auto Shown = static_cast<uint8_t>(std::min(255, LargestChannelDifference(Pixels[I], Reference[I]) * 8));
    Difference[I] = FColor(Shown, Shown, Shown, 255);
  }
  std::ostringstream Message;
  Message << "; the picture: ";
  Message << (FPngWriter::WriteBgra(Picture, Width, Height, Pixels) == EPngError::None ? Picture : "(not written)");
  Message << ", the difference: ";
  Message << (FPngWriter::WriteBgra(DifferencePicture, Width, Height, Difference) == EPngError::None ? DifferencePicture : "(not written)");
  return Message.str();
}

}  // namespace

FPictureDifference DifferenceBetween(const std::vector<FColor>& A, const std::vector<FColor>& B, const FPictureTolerance& Tolerance) {
  const size_t Count = std::min(A.size(), B.size());
  double Sum = 0;
  size_t Far = 0;
  for (size_t I = 0; I < Count; ++I) {
    const int32_t Difference = LargestChannelDifference(A[I], B[I]);
    Sum += Difference;
    // The bool adds 0 or 1. The comparison is strict: with a FarDifference of 24, a pixel off by
    // 24 is not far, one off by 25 is.
    Far += Difference > Tolerance.FarDifference;
  }
  // Without this, empty input would divide zero by zero and give NaN, which fails every
  // comparison.
  if (Count == 0) return {};
  return {Sum / Count, static_cast<double>(Far) / Count};
}

::testing::AssertionResult MatchesReferencePicture(const std::vector<FColor>& Pixels, int32_t Width, int32_t Height,
                                                   const std::string& ReferencePath, const FPictureTolerance& Tolerance) {
  // The variable only has to exist; its value is not looked at. The fresh file is then read back
  // and compared like any other.
  if (std::getenv("LUMIVALE_WRITE_REFERENCES") && FPngWriter::WriteBgra(ReferencePath, Width, Height, Pixels) != EPngError::None)
    return ::testing::AssertionFailure() << "could not write the reference picture " << ReferencePath;
  const FPngRead Reference = ReadPng(ReferencePath);
  if (!Reference.bOk) return ::testing::AssertionFailure() << "no reference picture at " << ReferencePath;
  // This has to come before the comparison: DifferenceBetween would silently stop at the shorter
  // array, and KeepForALook indexes the reference with the picture's own indices.
  if (Reference.Width != Width || Reference.Height != Height)
    return ::testing::AssertionFailure() << ReferencePath << " is " << Reference.Width << "x" << Reference.Height << ", the picture "
                                         << Width << "x" << Height;
  const FPictureDifference Difference = DifferenceBetween(Pixels, Reference.Pixels, Tolerance);
  const double Mean = Difference.Mean, FarShare = Difference.FarShare;
  if (Difference.Within(Tolerance))
    return ::testing::AssertionSuccess() << "mean difference " << Mean << ", far off " << FarShare;
  return ::testing::AssertionFailure() << "differs from " << ReferencePath << ": mean difference " << Mean << " (allowed "
                                       << Tolerance.MeanDifference << "), far off " << FarShare << " of the pixels (allowed "
                                       << Tolerance.FarShare << ")" << KeepForALook(Pixels, Reference.Pixels, Width, Height, ReferencePath);
}
