#pragma once
// The body of a problem report, sent through the contact submission: {"kind": "report",
// "message", "diagnostics", "attachments"}, written as every JSON body of the client is.
#include <cstdint>
#include <string>
#include <vector>

#include "Platform/LumivaleJsonText.h"

struct FLumivaleReportAttachment {
  std::string Name;         // "journal.txt", "screen.png", ...
  std::string ContentType;  // "text/plain", "image/png"
  std::string Text;         // a text attachment's content
  std::vector<uint8_t> Bytes;  // any bytes: sent as base64, and the text is dropped
};

// Diagnostics is passed on unchanged; each attachment has "name", "content_type" and one of
// "text" or "base64".
[[nodiscard]] std::string BuildReportBody(const std::string& Message, const FLumivaleJsonObject& Diagnostics,
                                          const std::vector<FLumivaleReportAttachment>& Attachments);

// The last Count characters of the text (whole characters, never inside a UTF-8 sequence),
// starting after the first line feed among them when there is one; the whole text when it has
// at most Count characters.
[[nodiscard]] std::string KeepTail(const std::string& Text, long long Count);
