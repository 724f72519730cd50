#pragma once
// The body of a long answer, appended on the HTTP thread as it arrives. The game thread reads it
// only in the completion, which is posted after the last byte was written.
#include <cstdint>
#include <vector>

#include "Http/HttpBodyStream.h"

class FLumivaleAnswerBuffer : public IHttpBodyStream {
 public:
  void Serialize(const uint8_t* Data, size_t Size) override { Bytes.insert(Bytes.end(), Data, Data + Size); }
  std::vector<uint8_t> Bytes;
};
