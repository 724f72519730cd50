#pragma once
// The options and the body of one request sent through the platform client's request core.
#include <cstdint>
#include <string>
#include <vector>

#include "Platform/LumivaleRequestHandle.h"

// How long a request may take; the values are the platform's own numbering of the kinds.
enum class ELumivaleTimeoutKind : uint8_t {
  TwentySecondsInAll = 0,         // the whole request within 20 s
  ThreeMinutesWithoutData = 1,    // no total limit, 180 s without data; the body streamed into a buffer
  OneMinuteWithoutData = 2,       // no total limit, 60 s without data
};

struct FLumivaleRequestOptions {
  ELumivaleTimeoutKind TimeoutKind = ELumivaleTimeoutKind::TwentySecondsInAll;
  bool NoRefreshOn401 = false;              // a 401 goes to the caller; no refresh
  bool NoBearer = false;                    // no "Authorization" header
  bool NotSessionBound = false;             // delivered even when the session changed since sending
  bool AllowedWhileUpdateRequired = false;  // sent and delivered in the update-required state
  FLumivaleRequestHandlePtr Handle;         // lets the caller cancel
  uint64_t MaxAnswerBytes = 0;              // 0: the client's limit for the time-out kind
};

struct FLumivaleRequestBody {
  std::string JsonText;        // sent as "application/json" when not empty (and not Raw)
  std::vector<uint8_t> Bytes;  // sent as "application/octet-stream" when Raw
  bool Raw = false;
};
