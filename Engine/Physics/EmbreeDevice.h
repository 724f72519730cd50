#pragma once
// The process's one Embree device: making one starts Embree's threads, so every collision
// mesh and scene shares it. Made on first use, from any thread; from then on the process faults
// plain pages only (see NewDevice).
#include <embree3/rtcore.h>

// Who builds a scene's tree.
enum class EEmbreeBuild {
  // Embree's worker threads with the caller, the workers below the game thread and the renderer
  // (at the placing pool's priority): for trees a person waits on.
  Shared,
  // The calling thread alone, at its own priority: for background work that must take only what
  // the rest leaves, and for small trees built on the game thread, which must not wait for a
  // free place among the shared builds (one that finds none waits for them to end).
  CallerOnly,
};

struct FEmbreeDevice {
  static RTCDevice Get() {
    static RTCDevice Device = NewDevice();
    return Device;
  }
  // rtcCommitScene on the threads Build names. Embree's workers (TBB's) start at normal priority
  // whoever asks, so left alone a build takes its cores from the frame.
  static void Commit(RTCScene Scene, EEmbreeBuild Build);

 private:
  static RTCDevice NewDevice();
};
