/*
 * Edits a request's headers and passes its start and cancel on to the manager, which it holds only
 * weakly, so a request never keeps the client alive.
 */
#include "Http/HttpRequest.h"

#include <strings.h>

#include "Http/HttpManager.h"
#include "Core/Utf8.h"

namespace {
bool SameHeaderName(const std::string& A, const std::string& B) { return EqualsIgnoreCaseAscii(A, B); }
}  // namespace

void FHttpRequest::SetHeader(const std::string& Name, std::string Value) {
  for (auto& Header : Headers) {
    if (SameHeaderName(Header.first, Name)) {
      Header.second = std::move(Value);
      return;
    }
  }
  Headers.emplace_back(Name, std::move(Value));
}

std::string FHttpRequest::GetHeader(const std::string& Name) const {
  for (const auto& Header : Headers)
    if (SameHeaderName(Header.first, Name)) return Header.second;
  return {};
}

bool FHttpRequest::ProcessRequest() {
  auto Owner = Manager.lock();
  if (!Owner || bStarted) return false;
  // Set before Start and never cleared, so a request runs at most once, even if Start refuses it.
  bStarted = true;
  return Owner->Start(*this);
}

void FHttpRequest::CancelRequest() {
  if (!bStarted) return;
  if (auto Owner = Manager.lock()) Owner->Cancel(TransferId);
}
