/*
 * Lets code that needs an ILumivaleScreenHost run in a test with no application behind it. Queries
 * return value-initialised results, false or an empty string, and commands do nothing, except that
 * ApplyWalkSettings appends to Applied. A test hands the object to the code it exercises and reads
 * Applied afterwards. A derived host overrides just the members whose answers or calls matter to
 * it.
 */
#pragma once
// A screen host that answers empty values and records the walk settings handed to it.
#include <vector>

#include "Shell/LumivaleScreenHost.h"
#include "Viewing/LumivaleWalkSettings.h"

class FRecordingScreenHost : public ILumivaleScreenHost {
 public:
  // One entry for each ApplyWalkSettings call, in call order and with repeats kept. Nothing here
  // clears it, so a test that reuses a host has to allow for earlier entries.
  std::vector<FLumivaleWalkSettings> Applied;

  bool IsSignedIn() const override { return {}; }
  std::string GetFirstName() const override { return {}; }
  std::string GetLastName() const override { return {}; }
  std::string GetDisplayName() const override { return {}; }
  std::string GetEmail() const override { return {}; }
  std::string GetOrganizationName() const override { return {}; }
  std::string GetServerBadge() const override { return {}; }
  std::string GetServerName() const override { return {}; }
  std::string GetLengthUnit() const override { return {}; }
  std::string GetVersion() const override { return {}; }
  std::string GetWebsite() const override { return {}; }
  std::string GetAvailableVersion() const override { return {}; }
  bool IsOverlayShown() const override { return {}; }
  bool IsRecording() const override { return {}; }
  bool AreControlsHidden() const override { return {}; }
  bool HasSun() const override { return {}; }
  bool IsSunPanelOpen() const override { return {}; }
  bool IsSurroundingsPanelOpen() const override { return {}; }
  bool AreDetailsShown() const override { return {}; }
  bool IsViewingFree() const override { return {}; }
  bool IsKeysPanelOpen() const override { return {}; }
  bool IsShotsPanelOpen() const override { return {}; }
  bool IsFlying() const override { return {}; }
  bool CanConfigureOnWeb() const override { return {}; }
  bool CanRefresh() const override { return {}; }
  bool IsRefreshing() const override { return {}; }
  bool CanShareCapture() const override { return {}; }
  bool AlwaysTrue() const override { return {}; }
  bool IsKeepSignedIn() const override { return {}; }
  void CloseMenu() override {}
  void OpenMenu() override {}
  void ToggleControls() override {}
  void ToggleSunPanel() override {}
  void ToggleSurroundingsPanel() override {}
  // The toggles keep no state: after this call AreDetailsShown still answers false, and the
  // returned bool is false too.
  bool ToggleDetails() override { return {}; }
  void ToggleKeysPanel() override {}
  void ToggleShotsPanel() override {}
  void ToggleWalkFly() override {}
  void CloseModel() override {}
  void ShowSettings() override {}
  void LeaveToSignIn() override {}
  void SignOut() override {}
  void Quit() override {}
  void OpenWebsite() override {}
  void InstallUpdate() override {}
  void ConfigureOnWeb() override {}
  void Refresh() override {}
  void TakePicture() override {}
  void ToggleVideoRecording() override {}
  void ShareCapture() override {}
  void SetKeepSignedIn(bool) override {}
  // push_back copies the settings, so a caller that changes its own object later does not alter
  // the record.
  void ApplyWalkSettings(const FLumivaleWalkSettings& Settings) override { Applied.push_back(Settings); }
  void ScheduleSurroundingsRefresh() override {}
  void OpenReport() override {}
};
