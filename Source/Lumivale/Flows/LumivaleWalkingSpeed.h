#pragma once
// What the walking-speed governor keeps for one run of the game mode: the frame times since the
// last speed line and the count towards the one quality decision of the run. Nothing is saved.
#include <cstdint>
#include <vector>

struct FLumivaleWalkingSpeed {
  std::vector<float> WalkingFrameTimes;  // seconds, frames with the person walking
  std::vector<float> StillFrameTimes;    // seconds, the other counted frames
  double SecondsSinceLine = 0;           // counted time since the last speed line
  double WalkingSeconds = 0;             // counted walking time until the decision
  int32_t WalkingFrames = 0;             // counted walking frames until the decision
  bool bDecided = false;                 // the decision of this run was taken

  static constexpr double WalkingFromCmPerSecond = 10.0;  // horizontal speed
  static constexpr float LongestCountedFrameSeconds = 1.0f;
  static constexpr double DecideAfterWalkingSeconds = 60.0;
  static constexpr double LineEverySeconds = 60.0;
};
