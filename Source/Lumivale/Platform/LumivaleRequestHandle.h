#pragma once
// Lets the caller of a platform request cancel it. Shared by the caller and the request's
// completion; game thread only.
#include <memory>

#include "Http/HttpRequest.h"

struct FLumivaleRequestHandle {
  FHttpRequestPtr Request;  // the engine request while it runs; none before and after
  bool Cancelled = false;

  // A cancelled request never delivers its answer; cancelling again, or after the end, does
  // nothing more.
  void Cancel();
};

using FLumivaleRequestHandlePtr = std::shared_ptr<FLumivaleRequestHandle>;
