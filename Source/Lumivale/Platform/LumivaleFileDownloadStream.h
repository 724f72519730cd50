#pragma once
// Writes the body of a resumable download to its file, on the HTTP thread. The file is chosen at
// the first body bytes from the answer's status: 206 with an offset appends to the partial file,
// 200 replaces the file, anything else writes nothing.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>

#include "Http/HttpBodyStream.h"

class FLumivaleFileDownloadStream : public IHttpBodyStream {
 public:
  FLumivaleFileDownloadStream(std::string InFilePath, int64_t InResumeOffset)
      : FilePath(std::move(InFilePath)), ResumeOffset(InResumeOffset) {}
  ~FLumivaleFileDownloadStream() override { Close(); }

  void Serialize(const uint8_t* Data, size_t Size) override;
  // Closes the file; false when a write or the close failed (the disk was full, say). True when
  // no file was opened.
  bool Close();

  std::atomic<int32_t> Status{0};  // written by the status event as soon as it arrives
  const std::string FilePath;
  const int64_t ResumeOffset;

 private:
  bool bOpened = false;
  bool bWriteFailed = false;
  std::FILE* Writer = nullptr;
};
