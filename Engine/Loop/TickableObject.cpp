#include "Loop/TickableObject.h"

#include <algorithm>

std::vector<FTickableObject*>& FTickableObject::Registry() {
  // Never destroyed: objects held by other statics leave it during the program's exit.
  static auto* Objects = new std::vector<FTickableObject*>();
  return *Objects;
}

FTickableObject::FTickableObject() { Registry().push_back(this); }

FTickableObject::~FTickableObject() { std::erase(Registry(), this); }

void FTickableObject::TickAll(float DeltaSeconds) {
  const auto Snapshot = Registry();
  for (FTickableObject* Object : Snapshot) {
    const auto& Live = Registry();
    if (std::find(Live.begin(), Live.end(), Object) != Live.end()) Object->Tick(DeltaSeconds);
  }
}
