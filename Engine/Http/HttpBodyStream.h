#pragma once
// Where the body of an answer goes when it should not be kept in memory by the response:
// Serialize is called on the HTTP thread, in order, once per arriving piece of the body, then
// Finished once, still on the HTTP thread and before the completion is posted (bArrived: the
// answer came whole), so that a stream can make its body ready off the game thread.
#include <cstddef>
#include <cstdint>

class IHttpBodyStream {
 public:
  virtual ~IHttpBodyStream() = default;
  virtual void Serialize(const uint8_t* Data, size_t Size) = 0;
  virtual void Finished(bool /*bArrived*/) {}
};
