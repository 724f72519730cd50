#pragma once
// The process's one Embree device: making one starts Embree's threads, so every collision
// mesh and scene shares it. Made on first use, from any thread.
#include <embree3/rtcore.h>

struct FEmbreeDevice {
  static RTCDevice Get() {
    static RTCDevice Device = rtcNewDevice("threads=0");
    return Device;
  }
};
