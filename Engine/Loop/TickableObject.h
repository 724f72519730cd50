#pragma once
// An object ticked once a frame by the engine loop from its construction to its destruction
// (after timers and the core ticker, before actors). Game thread only.
#include <vector>

class FTickableObject {
 public:
  FTickableObject();
  virtual ~FTickableObject();
  FTickableObject(const FTickableObject&) = delete;
  FTickableObject& operator=(const FTickableObject&) = delete;

  virtual void Tick(float DeltaSeconds) = 0;

  // Ticks every registered object; objects made or destroyed meanwhile are handled safely.
  static void TickAll(float DeltaSeconds);

 private:
  static std::vector<FTickableObject*>& Registry();
};
