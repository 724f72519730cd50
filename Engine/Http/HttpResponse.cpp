#include "Http/HttpResponse.h"

#include <strings.h>

std::string FHttpResponse::GetHeader(std::string_view Name) const {
  const std::string Wanted(Name);
  for (auto It = Headers.rbegin(); It != Headers.rend(); ++It)
    if (strcasecmp(It->first.c_str(), Wanted.c_str()) == 0) return It->second;
  return {};
}
