/*
 * Opens the file at the first Serialize call, remembers a short write in a flag and reports it
 * from Close, which therefore has to follow the last body bytes to be conclusive.
 */
#include "Platform/LumivaleFileDownloadStream.h"

void FLumivaleFileDownloadStream::Serialize(const uint8_t* Data, size_t Size) {
  if (!bOpened) {
    bOpened = true;
    const int32_t Answer = Status.load();
    if (Answer == 206 && ResumeOffset > 0) Writer = std::fopen(FilePath.c_str(), "ab");
    if (Answer == 200) Writer = std::fopen(FilePath.c_str(), "wb");
  }
  if (Writer && Size > 0 && std::fwrite(Data, 1, Size, Writer) != Size) bWriteFailed = true;
}

bool FLumivaleFileDownloadStream::Close() {
  if (!Writer) return !bWriteFailed;
  const bool bClosed = std::fclose(Writer) == 0;
  Writer = nullptr;
  return bClosed && !bWriteFailed;
}
