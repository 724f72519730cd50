#pragma once
// Render checks against committed reference pictures. Drivers differ in the last bits of
// filtering and shadows, so a picture matches when its mean difference is small and only a few
// stray pixels are far off; a moved model or a changed light is not within that. When a picture
// does not match, it is written to the build's test-output folder with a difference picture
// beside it (each pixel's largest channel difference, made brighter to be seen), and the message
// names both. With LUMIVALE_WRITE_REFERENCES set, the reference is written anew from the picture.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Core/Math.h"

struct FPngRead {
  bool bOk = false;
  int32_t Width = 0, Height = 0;
  std::vector<FColor> Pixels;
};

// A PNG file's pixels as BGRA, rows top to bottom.
[[nodiscard]] FPngRead ReadPng(const std::string& Path);

struct FPictureTolerance {
  double MeanDifference = 3.0;  // mean over the pixels of each one's largest channel difference (0-255)
  int32_t FarDifference = 24;   // a pixel whose largest channel difference passes this is far off
  double FarShare = 0.01;       // the share of the pixels that may be far off
};

// How far two pictures of one size lie apart, in the tolerance's terms.
struct FPictureDifference {
  double Mean = 0;      // of each pixel's largest channel difference
  double FarShare = 0;  // of the pixels whose largest channel difference passes FarDifference
  [[nodiscard]] bool Within(const FPictureTolerance& Tolerance) const {
    return Mean < Tolerance.MeanDifference && FarShare < Tolerance.FarShare;
  }
};
[[nodiscard]] FPictureDifference DifferenceBetween(const std::vector<FColor>& A, const std::vector<FColor>& B, const FPictureTolerance& Tolerance);

[[nodiscard]] ::testing::AssertionResult MatchesReferencePicture(const std::vector<FColor>& Pixels, int32_t Width, int32_t Height,
                                                                 const std::string& ReferencePath, const FPictureTolerance& Tolerance = {});
