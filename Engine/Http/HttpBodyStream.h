#pragma once
// Where the body of an answer goes when it should not be kept in memory by the response:
// Serialize is called on the HTTP thread, in order, once per arriving piece of the body, then
// Finished once, still on the HTTP thread and before the completion is posted (bArrived: the
// answer came whole), so that a stream can make its body ready off the game thread. Before the
// first piece, Expect gives the length the answer declares when the request has a limit and the
// length is within it (a body can still end shorter, cut off).
#include <cstddef>
#include <cstdint>

class IHttpBodyStream {
 public:
  virtual ~IHttpBodyStream() = default;
  virtual void Expect(uint64_t /*DeclaredBytes*/) {}
  virtual void Serialize(const uint8_t* Data, size_t Size) = 0;
  virtual void Finished(bool /*bArrived*/) {}
};
