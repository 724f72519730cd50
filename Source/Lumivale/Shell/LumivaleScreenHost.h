#pragma once
// The one way screens, the overlay, the action table and the settings rows ask about the
// application and give it commands. The game mode is its only implementation; screens hold a
// plain pointer to it and never change application state themselves. Game thread only.
// Texts are localised UTF-8 strings. Getters change nothing; without what they read (no game
// instance of the application's class, no platform client, no person, no layers) they answer
// empty values and commands do nothing.
#include <string>

struct FLumivaleWalkSettings;

class ILumivaleScreenHost {
 public:
  virtual ~ILumivaleScreenHost() = default;

  // The platform client holds an access token or a refresh token.
  virtual bool IsSignedIn() const = 0;
  virtual std::string GetFirstName() const = 0;
  virtual std::string GetLastName() const = 0;
  virtual std::string GetDisplayName() const = 0;
  virtual std::string GetEmail() const = 0;
  virtual std::string GetOrganizationName() const = 0;
  // Badge and name of the configured server that matches the client's server address.
  virtual std::string GetServerBadge() const = 0;
  virtual std::string GetServerName() const = 0;
  // The placed model's display unit while its overlay is the base screen, else "mm".
  virtual std::string GetLengthUnit() const = 0;
  virtual std::string GetVersion() const = 0;
  virtual std::string GetWebsite() const = 0;
  virtual std::string GetAvailableVersion() const = 0;
  // The overlay is the base screen: a model is viewed, whatever lies over it.
  virtual bool IsOverlayShown() const = 0;
  virtual bool IsRecording() const = 0;
  virtual bool AreControlsHidden() const = 0;
  virtual bool HasSun() const = 0;
  virtual bool IsSunPanelOpen() const = 0;
  virtual bool IsSurroundingsPanelOpen() const = 0;
  virtual bool AreDetailsShown() const = 0;
  // Game-only input is on, a model is viewed and no card is up.
  virtual bool IsViewingFree() const = 0;
  virtual bool IsKeysPanelOpen() const = 0;
  virtual bool IsShotsPanelOpen() const = 0;
  virtual bool IsFlying() const = 0;
  virtual bool CanConfigureOnWeb() const = 0;
  virtual bool CanRefresh() const = 0;
  virtual bool IsRefreshing() const = 0;
  virtual bool CanShareCapture() const = 0;
  virtual bool AlwaysTrue() const = 0;
  virtual bool IsKeepSignedIn() const = 0;

  virtual void CloseMenu() = 0;
  virtual void OpenMenu() = 0;
  virtual void ToggleControls() = 0;
  virtual void ToggleSunPanel() = 0;
  virtual void ToggleSurroundingsPanel() = 0;
  // Inverts the details flag and answers the new value.
  virtual bool ToggleDetails() = 0;
  virtual void ToggleKeysPanel() = 0;
  virtual void ToggleShotsPanel() = 0;
  virtual void ToggleWalkFly() = 0;
  // Closes the shown model: back to the model list, or to sign-in when not signed in.
  virtual void CloseModel() = 0;
  virtual void ShowSettings() = 0;
  virtual void LeaveToSignIn() = 0;
  virtual void SignOut() = 0;
  // Asks the engine for an orderly exit.
  virtual void Quit() = 0;
  virtual void OpenWebsite() = 0;
  virtual void InstallUpdate() = 0;
  virtual void ConfigureOnWeb() = 0;
  virtual void Refresh() = 0;
  virtual void TakePicture() = 0;
  virtual void ToggleVideoRecording() = 0;
  virtual void ShareCapture() = 0;
  virtual void SetKeepSignedIn(bool bKeep) = 0;
  virtual void ApplyWalkSettings(const FLumivaleWalkSettings& Settings) = 0;
  virtual void ScheduleSurroundingsRefresh() = 0;
  virtual void OpenReport() = 0;
};
