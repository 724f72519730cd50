#pragma once
// The last picture or video written, as the capture card and sharing see it.
#include <cmath>
#include <cstdint>
#include <string>

#include "Screens/LumivaleScreen.h"

struct FLumivaleCaptureRecord {
  std::string FilePath;     // absolute; empty until the first capture
  bool bIsVideo = false;    // an MP4, else a PNG
  int64_t DriveFileId = 0;  // 1 or more once uploaded
  bool bUploading = false;  // an upload of this file runs
  std::string Status;       // the card's status line
  FLumivaleProgress Progress;
};

// The percent shown for sent of total bytes: the nearest whole number, halves up; none for a
// total of 0.
struct FLumivaleUploadShare {
  float Fraction = 0;
  int32_t Percent = 0;
};
[[nodiscard]] inline bool UploadShareOf(int64_t Sent, int64_t Total, FLumivaleUploadShare& Out) {
  if (Total == 0) return false;
  Out.Fraction = static_cast<float>(static_cast<double>(Sent) / static_cast<double>(Total));
  // In single precision, as the fraction is kept: 1 of 200 is then exactly half a percent.
  Out.Percent = static_cast<int32_t>(std::floor(Out.Fraction * 100.0f + 0.5f));
  return true;
}
