#pragma once
// The platform's events stream: a server-sent-events answer that never ends by itself. The body
// arrives on the HTTP thread; the splitter cuts it into blocks ended by an empty line and gives
// the names of their "event:" lines; each name reaches the game thread as a posted task, unless
// the request was cancelled by the time it runs there.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Http/HttpBodyStream.h"
#include "Platform/LumivaleRequestHandle.h"

// Appends NewBytes to Pending and takes out every complete block (ended by LF LF or CR LF CR
// LF); gives the trimmed rest of each line that begins with "event:" (any letter case), in order.
// Bytes of an unfinished block stay in Pending. Safe for untrusted bytes.
std::vector<std::string> ParseEventStream(std::vector<uint8_t>& Pending, const uint8_t* NewBytes, size_t Size);

class FLumivaleEventStream : public IHttpBodyStream {
 public:
  using FOnEvent = std::function<void(const std::string& Name)>;
  FLumivaleEventStream(const FLumivaleRequestHandlePtr& InHandle, FOnEvent InOnEvent)
      : Handle(InHandle), OnEvent(std::move(InOnEvent)) {}

  // On the HTTP thread only: the pending bytes belong to it.
  void Serialize(const uint8_t* Data, size_t Size) override;

 private:
  // Weak: the handle holds the request, which holds this stream; the request's completion keeps
  // the handle alive while the stream runs.
  const std::weak_ptr<FLumivaleRequestHandle> Handle;
  const FOnEvent OnEvent;
  std::vector<uint8_t> Pending;
};
