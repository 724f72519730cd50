#pragma once
// Which rendered frames a recording takes: at most 30 a second, never catching up after a stall,
// so the viewer's own frame rate decides and no frame is ever taken twice.

struct FLumivaleFramePacer {
  static constexpr double FrameSeconds = 1.0 / 30.0;
  // A frame a little early still counts, so a steady 60 fps gives every second frame.
  static constexpr double EarlySeconds = 1.0 / 120.0;

  double NextFrameTime = 0;  // seconds on the caller's clock

  void Start(double Now) { NextFrameTime = Now; }

  // True when the frame rendered at Now is to be recorded; moves the pacing on.
  bool TakeFrame(double Now) {
    if (Now < NextFrameTime - EarlySeconds) return false;
    NextFrameTime += FrameSeconds;
    if (Now > NextFrameTime) NextFrameTime = Now + FrameSeconds;
    return true;
  }
};
