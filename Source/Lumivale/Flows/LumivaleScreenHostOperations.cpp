// The game mode's face as the screen host: what screens, the overlay and the action table read
// and the commands they give. Game thread only.
#include "Shell/LumivaleGameMode.h"

#include "Loop/EngineLoop.h"
#include "Platform/LumivalePlatform.h"
#include "Scene/LumivaleScene.h"
#include "Screens/LumivaleOverlayScreen.h"
#include "Screens/LumivaleSignInScreen.h"
#include "Shell/LumivaleGameInstance.h"
#include "Toolkit/LumivaleLayers.h"
#include "Viewing/LumivaleCapture.h"
#include "Viewing/LumivaleRest.h"

// Null without a game instance, so each caller checks it; the text getters below then give an
// empty string.
ULumivalePlatform* ALumivaleGameMode::GetPlatformClient() const {
  ULumivaleGameInstance* Instance = GetLumivaleGameInstance(this);
  return Instance ? Instance->GetPlatformClient() : nullptr;
}

bool ALumivaleGameMode::IsSignedIn() const {
  const ULumivalePlatform* Client = GetPlatformClient();
  // Either token is enough: a refresh token alone can still obtain a new access token, so an
  // absent access token does not mean signed out.
  return Client && (!Client->AccessToken.empty() || !Client->RefreshToken.empty());
}

std::string ALumivaleGameMode::GetFirstName() const {
  const ULumivalePlatform* Client = GetPlatformClient();
  return Client ? Client->User.FirstName : std::string();
}

std::string ALumivaleGameMode::GetLastName() const {
  const ULumivalePlatform* Client = GetPlatformClient();
  return Client ? Client->User.LastName : std::string();
}

std::string ALumivaleGameMode::GetDisplayName() const {
  const ULumivalePlatform* Client = GetPlatformClient();
  return Client ? Client->User.DisplayName() : std::string();
}

std::string ALumivaleGameMode::GetEmail() const {
  const ULumivalePlatform* Client = GetPlatformClient();
  return Client ? Client->User.Email : std::string();
}

std::string ALumivaleGameMode::GetOrganizationName() const {
  const ULumivalePlatform* Client = GetPlatformClient();
  return Client ? Client->OrganizationName : std::string();
}

std::string ALumivaleGameMode::GetServerBadge() const {
  const ULumivalePlatform* Client = GetPlatformClient();
  return Client ? ServerBadgeText(ULumivaleGameInstance::ServerOrDefault(Client->ServerBase).Name) : std::string();
}

std::string ALumivaleGameMode::GetServerName() const {
  const ULumivalePlatform* Client = GetPlatformClient();
  return Client ? ServerNameText(ULumivaleGameInstance::ServerOrDefault(Client->ServerBase).Name) : std::string();
}

// The scene's own unit counts only while the overlay is shown. On other screens the answer is
// millimetres, even if a scene is still standing.
std::string ALumivaleGameMode::GetLengthUnit() const {
  if (const ALumivaleScene* Live = Scene.Get(); Live && IsOverlayShown()) return Live->Description.DisplayUnit;
  return "mm";
}

std::string ALumivaleGameMode::GetVersion() const {
  return GetLumivaleGameInstance(this) ? ULumivaleGameInstance::GetVersion() : std::string();
}

std::string ALumivaleGameMode::GetWebsite() const {
  return GetLumivaleGameInstance(this) ? ULumivaleGameInstance::GetWebsite() : std::string();
}

// It is not enough that the overlay exists; it must be the base of the layers. While
// bPaintingOverlayUnseen is set the answer is yes regardless, so whatever depends on this answer,
// such as GetLengthUnit, behaves as if the overlay were up.
bool ALumivaleGameMode::IsOverlayShown() const { return bPaintingOverlayUnseen || (Overlay && Layers && Layers->IsBase(Overlay)); }

bool ALumivaleGameMode::IsRecording() const { return Capture && Capture->IsRecording(); }

bool ALumivaleGameMode::AreControlsHidden() const { return bControlsHidden; }

bool ALumivaleGameMode::AreDetailsShown() const { return bDetailsShown; }

bool ALumivaleGameMode::IsViewingFree() const { return Layers && Layers->IsGameOnly() && Layers->IsViewingFree(); }


// ConfigureOnWeb relies on this answer before it reads Demo, so the check that Demo is set has to
// stay part of it.
bool ALumivaleGameMode::CanConfigureOnWeb() const {
  const auto& Demo = ShownModel.Shown.Demo;
  return Demo && Demo->PageLink && !Demo->Page.empty();
}

bool ALumivaleGameMode::AlwaysTrue() const { return true; }

bool ALumivaleGameMode::IsKeepSignedIn() const {
  const ULumivalePlatform* Client = GetPlatformClient();
  return Client && Client->bKeepSignedIn;
}

bool ALumivaleGameMode::ToggleDetails() {
  bDetailsShown = !bDetailsShown;
  return bDetailsShown;
}

// Without an overlay the flag stays as it is, so it cannot drift from what the overlay was last
// told.
void ALumivaleGameMode::ToggleControls() {
  if (!Overlay) return;
  CloseMenu();
  bControlsHidden = !bControlsHidden;
  Overlay->SetControlsHidden(bControlsHidden);
}


// A model that is still opening is closed as well as one already shown, so its loading does not
// carry on behind the sign-in screen. The game mode lets go of its models screen before sign-in
// appears.
void ALumivaleGameMode::LeaveToSignIn() {
  CloseMenu();
  if (IsOverlayShown() || bOpening) CloseModel();
  ModelsScreen.reset();
  ShowSignIn();
}

void ALumivaleGameMode::ConfigureOnWeb() {
  ULumivalePlatform* Client = GetPlatformClient();
  if (!CanConfigureOnWeb() || !Client) return;
  ::OpenWebsite(Client->ServerBase + ShownModel.Shown.Demo->Page);
}

// The leading :: picks the free function. Unqualified, the name would find this member, which
// takes no argument.
void ALumivaleGameMode::OpenWebsite() { ::OpenWebsite(GetWebsite()); }

void ALumivaleGameMode::Quit() {
  // Only asks the loop to exit; the call itself does not end the program.
  if (FEngineLoop* Loop = FEngineLoop::Get()) Loop->RequestExit();
}

void ALumivaleGameMode::SetKeepSignedIn(bool bKeep) {
  if (ULumivalePlatform* Client = GetPlatformClient()) Client->SetKeepSignedIn(bKeep);
}



bool ALumivaleGameMode::HasSun() const { return bHasSun; }
// Needs an overlay, no model in the middle of opening, and a model that can be followed live.
bool ALumivaleGameMode::CanRefresh() const { return Overlay && !bOpening && CanFollowLive() != ELumivaleFollowKind::None; }
// True while any stage is under way: the check for a newer state, a pending generation (-1 means
// none), the loading screen, or a scene that is replacing or receiving its content.
bool ALumivaleGameMode::IsRefreshing() const {
  if (!CanRefresh()) return false;
  const ALumivaleScene* Live = Scene.Get();
  return FollowCheckRequest || ShownModel.PendingGeneration != -1 || LoadingScreen ||
         (Live && (Live->bReplacing || Live->GetArriving()));
}
// Marks the follow policy as due and runs the usual update at once, so a refresh by hand takes the
// same path as live following.
void ALumivaleGameMode::Refresh() {
  if (!CanRefresh()) return;
  FollowPolicy.Due = true;
  UpdateLiveFollow();
}
void ALumivaleGameMode::ScheduleSurroundingsRefresh() { ScheduleSurroundingsApply(); }
