/*
 * Finds a response header from the last one back, so the latest duplicate wins; none gives an
 * empty string.
 */
#include "Http/HttpResponse.h"

#include <strings.h>
#include "Core/Utf8.h"

std::string FHttpResponse::GetHeader(std::string_view Name) const {
  const std::string Wanted(Name);
  for (auto It = Headers.rbegin(); It != Headers.rend(); ++It)
    if (EqualsIgnoreCaseAscii(It->first, Wanted)) return It->second;
  return {};
}
