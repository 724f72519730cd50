#pragma once
// The body of a long answer, appended on the HTTP thread as it arrives. The game thread takes it
// only in the completion, which is posted after the last byte was written. Kept in memory, room
// made once when the answer declares its length. An answer that can be large (an export) and
// declares no length is written as it arrives to an unnamed temporary file in the cache folder
// (gone with its descriptor), so that an endless one never piles up in memory; the file is read
// back on the HTTP thread when the answer is whole (reading tens of megabytes would hold a frame
// of the game thread). A large answer that declares its length (within the request's limit)
// stays in memory, where its completion needs it anyway: through a file it would be copied
// twice more and read back only after its last byte.
#include <cstdint>
#include <vector>

#include "Http/HttpBodyStream.h"

class FLumivaleAnswerBuffer : public IHttpBodyStream {
 public:
  enum class EStorage : uint8_t { Memory, Large };
  explicit FLumivaleAnswerBuffer(EStorage InStorage = EStorage::Memory) : Storage(InStorage) {}
  ~FLumivaleAnswerBuffer() override;
  FLumivaleAnswerBuffer(const FLumivaleAnswerBuffer&) = delete;
  FLumivaleAnswerBuffer& operator=(const FLumivaleAnswerBuffer&) = delete;

  void Expect(uint64_t DeclaredBytes) override;
  void Serialize(const uint8_t* Data, size_t Size) override;
  void Finished(bool bArrived) override;
  // The whole body, once; game thread, in the completion. Empty when the temporary file could not
  // be made, written or read (Failed then answers true).
  [[nodiscard]] std::vector<uint8_t> TakeBytes();
  [[nodiscard]] bool Failed() const { return bFailed; }

 private:
  EStorage Storage;
  std::vector<uint8_t> Bytes;
  int File = -1;
  uint64_t FileSize = 0;
  bool bFailed = false;
  bool bDeclared = false;
  // Reads the temporary file into Bytes and closes it.
  void ReadBack();
};
