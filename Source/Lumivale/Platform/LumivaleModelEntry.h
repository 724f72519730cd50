#pragma once
// One model of the organisation's drive listing.
#include <cstdint>
#include <string>

struct FLumivaleModelEntry {
  int64_t Id = 0;  // always above 0
  std::string Name;
  int64_t Updated = 0;  // the answer's "updated", truncated; 0 when absent
};
