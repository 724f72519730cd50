#pragma once
// The graphics speed test: a fixed scene (a lit plot with a few hundred boxes and their shadows)
// drawn by the scene renderer, timed by the wall clock up to the finished picture. Scores are
// relative to the scene drawn at 1920 x 1080 sixty times a second (= 100); a higher score is a
// faster machine. Runs on the calling thread in its current render context, or in a headless
// context of its own when none is current (any thread then: it touches nothing shared, and its
// context names its adapter only in the result); the caller's context is current again afterwards.
#include <cstdint>
#include <memory>

#include "Core/GraphicsInfo.h"

class UWorld;
struct FSceneView;

struct FRenderBenchmarkResult {
  bool bRan = false;            // false when no renderer could run (then both scores are 0)
  float GpuScore = 0;           // the whole frame, up to the finished picture
  float CpuScore = 0;           // the processor's share: issuing the frame's commands
  double SecondsPerFrame = 0;
  FGraphicsInfo Graphics;       // the adapter and driver that drew it
};

// WorkScale multiplies the frames drawn (at least one, besides a first frame that is not timed).
FRenderBenchmarkResult RunRenderBenchmark(int32_t WorkScale);

// The fixed scene of the speed test and the view it is timed from.
std::shared_ptr<UWorld> MakeRenderBenchmarkScene();
FSceneView RenderBenchmarkView();
