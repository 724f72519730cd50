#pragma once
// The answer of a request that completed with a connection: status, headers, and the body when
// no body stream took it. Immutable once handed out, so any thread may read it.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class FHttpResponse {
 public:
  int32_t GetResponseCode() const { return ResponseCode; }
  const std::vector<uint8_t>& GetContent() const { return Content; }
  std::string GetContentAsString() const { return std::string(Content.begin(), Content.end()); }
  // The value of the last header of that name (compared ignoring ASCII case); empty when absent.
  std::string GetHeader(std::string_view Name) const;
  const std::vector<std::pair<std::string, std::string>>& GetAllHeaders() const { return Headers; }
  // The declared "Content-Length", or -1 when the answer did not declare one.
  int64_t GetContentLength() const { return ContentLength; }

 private:
  friend class FHttpManager;
  friend struct FHttpTransfer;
  int32_t ResponseCode = 0;
  int64_t ContentLength = -1;
  std::vector<std::pair<std::string, std::string>> Headers;
  std::vector<uint8_t> Content;
};

using FHttpResponsePtr = std::shared_ptr<const FHttpResponse>;
