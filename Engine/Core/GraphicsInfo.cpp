/*
 * Holds one graphics record for the whole process, which Set replaces entirely.
 */
#include "Core/GraphicsInfo.h"

namespace {
FGraphicsInfo& Current() {
  static FGraphicsInfo Info;
  return Info;
}
}  // namespace

const FGraphicsInfo& FGraphicsInfo::Get() { return Current(); }

void FGraphicsInfo::Set(FGraphicsInfo Info) { Current() = std::move(Info); }
