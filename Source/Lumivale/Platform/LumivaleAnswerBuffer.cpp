/*
 * Collects the pieces of an answer either in memory or in a temporary file. Serialize picks the
 * place, ReadBack brings a file's content into Bytes, and TakeBytes moves the result out. The
 * first failure is remembered, and later pieces bound for the file are dropped.
 */
#include "Platform/LumivaleAnswerBuffer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "Paths/Paths.h"

namespace {
// An unnamed file in the cache folder (else the system's temporary folder), readable only here.
int OpenTemporaryFile() {
  std::error_code Error;
  const std::string Cache = FPaths::ProjectCacheDir();
  std::filesystem::create_directories(Cache, Error);
  for (const std::string& Folder : {Cache, std::filesystem::temp_directory_path(Error).string()}) {
    // O_TMPFILE fails on file systems that lack it; the next folder is tried, then tmpfile.
    const int File = open(Folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (File >= 0) return File;
  }
  std::FILE* Fallback = std::tmpfile();
  return Fallback ? dup(fileno(Fallback)) : -1;  // the stream's own descriptor closes with the process
}
}  // namespace

FLumivaleAnswerBuffer::~FLumivaleAnswerBuffer() {
  if (File >= 0) close(File);
}

void FLumivaleAnswerBuffer::Expect(uint64_t DeclaredBytes) {
  if (File >= 0 || !Bytes.empty()) return;  // told late: the body stays where it began
  bDeclared = true;
  Bytes.reserve(static_cast<size_t>(DeclaredBytes));
}

void FLumivaleAnswerBuffer::Serialize(const uint8_t* Data, size_t Size) {
  if (Storage == EStorage::Memory || bDeclared) {
    Bytes.insert(Bytes.end(), Data, Data + Size);
    return;
  }
  if (bFailed) return;
  if (File < 0) File = OpenTemporaryFile();
  while (File >= 0 && Size > 0) {
    // write may take only part of the data, so the loop continues with the rest.
    const ssize_t Written = write(File, Data, Size);
    if (Written <= 0) break;
    Data += Written;
    Size -= static_cast<size_t>(Written);
    FileSize += static_cast<uint64_t>(Written);
  }
  if (File < 0 || Size > 0) bFailed = true;
}

void FLumivaleAnswerBuffer::Finished(bool bArrived) {
  if (bArrived) ReadBack();
}

std::vector<uint8_t> FLumivaleAnswerBuffer::TakeBytes() {
  ReadBack();
  return std::move(Bytes);
}

void FLumivaleAnswerBuffer::ReadBack() {
  // After the first read File is -1, so TakeBytes following Finished does not read again.
  if (Storage == EStorage::Memory || File < 0) return;
  if (!bFailed) {
    Bytes.resize(FileSize);
    uint64_t Read = 0;
    while (Read < FileSize) {
      // pread takes its own offset; the descriptor's position is still at the end after writing.
      const ssize_t Got = pread(File, Bytes.data() + Read, FileSize - Read, static_cast<off_t>(Read));
      if (Got <= 0) break;
      Read += static_cast<uint64_t>(Got);
    }
    if (Read != FileSize) bFailed = true;
  }
  close(File);
  File = -1;
  // A partly read body is never handed out.
  if (bFailed) Bytes = {};
}
