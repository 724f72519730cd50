#pragma once
// The answer record every platform request hands its completion, on the game thread.
#include <cstdint>
#include <string>
#include <vector>

struct FLumivaleResponse {
  bool Ok = false;              // Status is 200 to 299
  int32_t Status = 0;           // HTTP status; 0 = no answer (no connection, time-out, cancel)
  std::vector<uint8_t> Body;
  std::string Error;            // "unreachable" without an answer, else what the request's own rules say
  std::string ExportTitle;      // "X-Export-Title", URL-decoded
  std::string FileVersion;      // "X-File-Version" as received
  std::string ExportLink;       // "X-Export-Link" (export file download only)

  // The body as UTF-8 text; a last byte 0 is ignored.
  std::string BodyText() const;
};

// The text to show or report for a failed answer: the body's "message" (also when empty),
// else Error, else "HTTP %d".
std::string ErrorTextOf(const FLumivaleResponse& Response);
