// The game mode's side of signing in and out: the sign-in screen, the silent restore, password
// and browser sign-in, the browser's reply link, server changes, sign-out and the end of a
// session the platform refused. Game thread only; every completion and deferred step holds the
// game mode weakly.
#include "Shell/LumivaleGameMode.h"

#include "Core/Utf8.h"
#include "Platform/LumivalePlatform.h"
#include "Screens/LumivaleModelListScreen.h"
#include "Screens/LumivaleOverlayScreen.h"
#include "Screens/LumivaleSignInScreen.h"
#include "Shell/LumivaleGameInstance.h"
#include "Shell/LumivaleLinks.h"
#include "Shell/LumivaleStrings.h"
#include "Text/NumberFormat.h"
#include "Toolkit/LumivaleBackgroundVideo.h"
#include "Toolkit/LumivaleLayers.h"
#include "Window/GameWindow.h"

namespace {
void ChooseLanguage(const std::string& Code) {
  FLumivaleStrings& Strings = FLumivaleStrings::Get();
  Strings.SetLanguage(Code);
  FCulture::SetCurrentLanguage(Strings.GetLanguage());
}
}  // namespace

// A server that cannot be reached gets one shared text whatever was being tried; any other reason
// falls back to Key, so a refused sign-in in OnSignedIn shows the signInFailed text.
std::string ALumivaleGameMode::ReachabilityText(const std::string& Reason, const std::string& Key) {
  return LocalText(EqualsIgnoreCaseAscii(Reason, "unreachable") ? "serverUnreachable" : Key);
}

void ALumivaleGameMode::ShowSignIn() {
  ULumivalePlatform* Client = GetPlatformClient();
  if (!Client || !Layers) return;

  std::vector<std::string> ServerNames;
  for (const FServerEntry& Entry : ULumivaleGameInstance::ListServers()) ServerNames.push_back(Entry.Name);
  if (!SignInVideo) SignInVideo = std::make_unique<FLumivaleBackgroundVideo>("SignIn.mp4");

  TWeakObjectPtr<ALumivaleGameMode> Weak(this);
  // The client outlives the game mode (the game instance owns it); its cancel is held weakly.
  const TWeakObjectPtr<ULumivalePlatform> WeakClient(Client);
  SignInScreen =
      SNew(SLumivaleSignIn)
          .Email(ULumivaleGameInstance::LoadLastEmail())
          .KeepSignedIn(true)
          .Logo(LoadBrandMark())
          .Version(ULumivaleGameInstance::GetVersion())
          .Website(ULumivaleGameInstance::GetWebsite())
          .Servers(ServerNames)
          .Server(ULumivaleGameInstance::ServerOrDefault(Client->ServerBase).Name)
          .Background(SignInVideo->MakeWidget())
          .OnServerChosen([Weak](const std::string& Name) {
            if (auto* Mode = Weak.Get()) Mode->OnServerChosen(Name);
          })
          .OnSignIn([Weak](const std::string& User, const std::string& Password, bool bKeep) {
            if (auto* Mode = Weak.Get()) Mode->SignInWithPassword(User, Password, bKeep);
          })
          .OnExploreDemos([Weak] {
            if (auto* Mode = Weak.Get()) Mode->ExploreDemos();
          })
          .OnSignInWithGoogle([Weak](bool bKeep) {
            if (auto* Mode = Weak.Get()) Mode->StartBrowserSignIn(ELumivaleSignInVariant::Google, bKeep);
          })
          .OnCreateAccount([Weak](bool bKeep) {
            if (auto* Mode = Weak.Get()) Mode->StartBrowserSignIn(ELumivaleSignInVariant::CreateAccount, bKeep);
          })
          .OnCancelBrowserSignIn([WeakClient] {
            if (ULumivalePlatform* Held = WeakClient.Get()) Held->CancelBrowserSignIn();
          });
  Layers->SetBaseScreen(SignInScreen, SignInScreen, false, nullptr);

  // The flag is cleared before the request, so a stored session is tried once each time the flag
  // is set, as OnServerChosen does; a later return to this screen with the flag down does not sign
  // the user straight back in.
  if (bSilentRestorePending) {
    bSilentRestorePending = false;
    SignInScreen->SetBusy(true);
    bBusy = true;
    Client->ReadStoredSession([Weak](bool bOk, const std::string& Reason) {
      if (auto* Mode = Weak.Get()) Mode->OnSessionRestored(bOk, Reason);
    });
  }
}

void ALumivaleGameMode::SignInWithPassword(const std::string& User, const std::string& Password, bool bKeep) {
  ULumivalePlatform* Client = GetPlatformClient();
  if (!Client) return;
  // A browser sign-in still waiting ends as "cancelled" now, which also ends the screen's wait.
  Client->CancelBrowserSignIn();
  // Busy is set only after the cancel above: the cancelled completion runs OnBrowserSignInEnded,
  // which clears bBusy and the screen's busy state, and would otherwise undo what is set here.
  if (SignInScreen) SignInScreen->SetBusy(true);
  Client->SetKeepSignedIn(bKeep);
  bBusy = true;
  TWeakObjectPtr<ALumivaleGameMode> Weak(this);
  Client->SignInWithPassword(User, Password, [Weak, User](bool bOk, const std::string& Reason) {
    if (auto* Mode = Weak.Get()) Mode->OnSignedIn(bOk, Reason, User);
  });
}

// Refused while another sign-in is running. bBusy stays false while the browser is waited for, so
// ExploreDemos still works until the reply link arrives and TakeSignInReply raises it.
void ALumivaleGameMode::StartBrowserSignIn(ELumivaleSignInVariant Variant, bool bKeep) {
  ULumivalePlatform* Client = GetPlatformClient();
  if (!Client || bBusy || !SignInScreen) return;
  Client->SetKeepSignedIn(bKeep);
  SignInScreen->SetWaitingForBrowser(true);
  TWeakObjectPtr<ALumivaleGameMode> Weak(this);
  Client->OpenBrowserSignIn(Variant, [Weak](bool bOk, const std::string& Reason) {
    if (auto* Mode = Weak.Get()) Mode->OnBrowserSignInEnded(bOk, Reason);
  });
}

// The result says whether Link was a sign-in reply at all, not whether the sign-in worked: a reply
// the client turns down still returns true. The outcome itself reaches OnBrowserSignInEnded
// through the completion given to OpenBrowserSignIn.
bool ALumivaleGameMode::TakeSignInReply(const std::string& Link) {
  FSignedInReply Parsed;
  if (!ParseSignedInLink(Link, Parsed)) return false;
  const FLumivaleSignInReply Reply{Parsed.Code, Parsed.State, Parsed.Iss, Parsed.Error};
  const bool bWasBusy = bBusy;
  // Raised before the call so that a completion running inside CompleteBrowserSignIn has the last
  // word on bBusy; raising it afterwards could leave it stuck at true. A reply not taken gets the
  // earlier value back, which keeps a password sign-in in progress busy.
  bBusy = true;
  ULumivalePlatform* Client = GetPlatformClient();
  if (Client && Client->CompleteBrowserSignIn(Reply)) {
    if (FGameWindow* Window = FGameWindow::Get()) Window->Raise();
  } else {
    bBusy = bWasBusy;
  }
  return true;
}

void ALumivaleGameMode::OnBrowserSignInEnded(bool bOk, const std::string& Reason) {
  if (!SignInScreen) return;
  SignInScreen->SetWaitingForBrowser(false);
  // A cancelled wait is not a failure, so no error text is shown. Any other result goes on to
  // OnSignedIn with an empty user name, since nothing was typed here.
  if (!bOk && EqualsIgnoreCaseAscii(Reason, "cancelled")) {
    bBusy = false;
    SignInScreen->SetBusy(false);
    return;
  }
  OnSignedIn(bOk, Reason, std::string());
}

void ALumivaleGameMode::OnSignedIn(bool bOk, const std::string& Reason, const std::string& TypedUser) {
  ULumivalePlatform* Client = GetPlatformClient();
  if (!Client || !SignInScreen) return;
  bBusy = false;
  SignInScreen->SetBusy(false);
  if (!bOk) {
    SignInScreen->SetError(ReachabilityText(Reason, "signInFailed"));
    return;
  }
  // A typed name is remembered as typed; after a browser sign-in TypedUser is empty, so the
  // account's email from the client is saved instead.
  ULumivaleGameInstance::SaveSignIn(Client->ServerBase, TypedUser.empty() ? Client->User.Email : TypedUser);
  EnterSignedIn();
}

// A failed restore stays quiet unless the server could not be reached: any other reason just
// leaves the form ready for input.
void ALumivaleGameMode::OnSessionRestored(bool bOk, const std::string& Reason) {
  if (!SignInScreen) return;
  bBusy = false;
  SignInScreen->SetBusy(false);
  if (bOk) {
    EnterSignedIn();
  } else if (EqualsIgnoreCaseAscii(Reason, "unreachable")) {
    SignInScreen->SetError(LocalText("serverUnreachable"));
  }
}

void ALumivaleGameMode::EnterSignedIn() {
  ULumivalePlatform* Client = GetPlatformClient();
  const std::string Language = Client ? Client->User.Language : std::string();
  ChooseLanguage(Language.empty() ? "en" : Language);
  bSignedIn = true;
  // A model opened from a link stays on screen. The language and bSignedIn are already updated by
  // this point; only the move to the model list is left out.
  if (bLinkModelOpen) return;
  // A model still open (a demo viewed while the browser sign-in ran) leaves through the same
  // teardown as "back to models", so a recording is saved and a tour stopped first.
  if (IsOverlayShown() || bOpening) TearDownModel();
  ShowModels();
}

void ALumivaleGameMode::OnServerChosen(const std::string& ServerName) {
  const std::optional<FServerEntry> Entry = ULumivaleGameInstance::FindServer(ServerName);
  if (!Entry || bBusy) return;
  ULumivalePlatform* Client = GetPlatformClient();
  if (!Client) return;
  Client->SetServer(Entry->Url);
  ULumivaleGameInstance::SaveServerChoice(Entry->Url);
  bSilentRestorePending = true;
  // The rebuild waits for the next tick because this runs inside a callback of the very screen
  // that ShowSignIn replaces. With bSilentRestorePending set, the new screen first tries a stored
  // session.
  RunNextTick([](ALumivaleGameMode& Mode) { Mode.ShowSignIn(); });
}

void ALumivaleGameMode::ExploreDemos() {
  if (bBusy) return;
  RunNextTick([](ALumivaleGameMode& Mode) { Mode.ShowModels(); });
}

void ALumivaleGameMode::SignInFromModels() {
  RunNextTick([](ALumivaleGameMode& Mode) { Mode.LeaveToSignIn(); });
}

void ALumivaleGameMode::SignOut() {
  AbortCaptureUpload();
  if (Overlay && Layers && Layers->IsBase(Overlay)) CloseModel();
  CloseSettings();
  CloseMenu();
  CloseLoadingScreen();
  bSignedIn = false;
  PendingNotice.clear();
  StopOpeningRequests();
  // Moving the generation on makes openings started before the sign-out stale, so an answer that
  // still arrives cannot bring a model back.
  ++OpenGeneration;
  bOpening = false;
  bOldModelDropped = false;
  bLinkModelOpen = false;
  ModelList.clear();
  ModelsScreen.reset();
  ChooseLanguage(FLumivaleStrings::Get().SystemLanguage());
  ULumivalePlatform* Client = GetPlatformClient();
  if (!Client) {
    ShowSignIn();
    return;
  }
  TWeakObjectPtr<ALumivaleGameMode> Weak(this);
  Client->SignOutDevice([Weak] { if (auto* Mode = Weak.Get()) Mode->ShowSignIn(); });
}

void ALumivaleGameMode::OnSessionEnded() {
  StopShotsTour();
  AbortCaptureUpload();
  // ToggleVideoRecording would start a recording if none were running, hence the check.
  if (IsRecording()) ToggleVideoRecording();
  CloseSettings();
  CloseMenu();
  CloseLoadingScreen();
  StopOpeningRequests();
  ++OpenGeneration;
  bOpening = false;
  bOldModelDropped = false;
  bLinkModelOpen = false;
  bSignedIn = false;
  ShownModel.Reset();
  Overlay.reset();
  ClearSceneActors();
  ModelList.clear();
  ModelsScreen.reset();
  ChooseLanguage(FLumivaleStrings::Get().SystemLanguage());
  // A sign-in screen already at the base is kept. The error is set last because ShowSignIn makes a
  // new SignInScreen, and a message given to the old one would be lost.
  if (!SignInScreen || !Layers || !Layers->IsBase(SignInScreen)) ShowSignIn();
  if (SignInScreen) SignInScreen->SetError(LocalText("sessionEnded"));
}
