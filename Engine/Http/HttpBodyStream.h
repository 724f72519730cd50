#pragma once
// Where the body of an answer goes when it should not be kept in memory by the response:
// Serialize is called on the HTTP thread, in order, once per arriving piece of the body.
#include <cstddef>
#include <cstdint>

class IHttpBodyStream {
 public:
  virtual ~IHttpBodyStream() = default;
  virtual void Serialize(const uint8_t* Data, size_t Size) = 0;
};
