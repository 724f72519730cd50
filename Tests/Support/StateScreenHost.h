/*
 * Turns six of the base host's fixed answers into plain fields and three of its commands into
 * entries in a list; the rest, including the record of walk settings, stays as inherited.
 */
#pragma once
// A screen host whose state a test sets, recording the commands it is given.
#include <string>
#include <vector>

#include "RecordingScreenHost.h"

struct FStateHost : FRecordingScreenHost {
  bool bSignedIn = false, bOverlay = false, bRecording = false, bSun = false, bFlying = false, bViewingFree = false;
  // Command names in call order, repeats included. Commands not overridden below leave no entry.
  std::vector<std::string> Ran;
  bool IsSignedIn() const override { return bSignedIn; }
  bool IsOverlayShown() const override { return bOverlay; }
  bool IsRecording() const override { return bRecording; }
  bool HasSun() const override { return bSun; }
  bool IsFlying() const override { return bFlying; }
  bool IsViewingFree() const override { return bViewingFree; }
  void TakePicture() override { Ran.push_back("TakePicture"); }
  void ToggleControls() override { Ran.push_back("ToggleControls"); }
  void SignOut() override { Ran.push_back("SignOut"); }
};
