// Links handed to the running application: the 0.25 s poll of the pending-link queue and the
// opening of a shared model's link, which then runs as any other opening. No link or token is
// ever written to the journal. Game thread only.
#include "Shell/LumivaleGameMode.h"

#include "Platform/LumivalePlatform.h"
#include "Scene/LumivaleScene.h"
#include "Screens/LumivaleLoadingScreen.h"
#include "Shell/LumivaleGameInstance.h"
#include "Shell/LumivaleLinks.h"
#include "Shell/LumivaleStrings.h"
#include "Toolkit/LumivaleLayers.h"
#include "Window/GameWindow.h"

namespace {
// The scene's name for a link's model whose export carries no title.
const char* const UntitledLinkName = "a link";
}  // namespace

void ALumivaleGameMode::PollIncomingLinks() {
  // The window is raised here, on the game thread, never from the link server's thread.
  if (TakeRaiseRequest())
    if (FGameWindow* Window = FGameWindow::Get()) Window->Raise();
  // The whole batch is taken once: nothing goes back into the queue.
  std::vector<std::string> Links = TakePendingLinks();
  std::erase_if(Links, [this](const std::string& Link) { return TakeSignInReply(Link); });
  if (!Links.empty()) OpenLink(Links.back());
}

void ALumivaleGameMode::OpenLink(const std::string& Link) {
  ULumivalePlatform* Client = GetPlatformClient();
  if (!Client || !Scene.IsValid() || IsUpdateRequired()) return;
  FOpenLink Parsed;
  if (!ParseOpenLink(Link, Parsed)) return;
  // The link's "s" only chooses among the configured servers; its text never becomes a host.
  const std::optional<FServerEntry> Server = ULumivaleGameInstance::FindServer(Parsed.Server);
  if (!Server || Server->Url.empty()) {
    if (Layers) Layers->ShowNotice(LocalText("linkUnknownServer"), false);
    return;
  }
  bLinkModelOpenBefore = bLinkModelOpen;
  bLinkModelOpen = true;
  StopOpeningRequests();
  bOpening = true;
  if (IsRecording()) ToggleVideoRecording();
  const int32_t Generation = ++OpenGeneration;
  ShownModel.BeginOpening(Generation);
  ShowLoadingScreen(LocalText("opening"));

  TWeakObjectPtr<ALumivaleGameMode> Weak(this);
  auto OnProgress = [Weak, Generation](uint64_t Received, uint64_t Total) {
    if (auto* Mode = Weak.Get()) Mode->OnOpenProgress(Generation, Received, Total);
  };
  auto OnComplete = [Weak, Generation, ServerUrl = Server->Url, Token = Parsed.Token](FLumivaleResponse& Response) {
    if (auto* Mode = Weak.Get()) Mode->OnLinkDownloaded(Generation, ServerUrl, Token, Response);
  };
  OpenRequest = Client->DownloadExport(Server->Url, Parsed.Token, std::move(OnComplete), std::move(OnProgress), std::string());
}

void ALumivaleGameMode::OnLinkDownloaded(int32_t Generation, const std::string& Server, const std::string& Link,
                                         FLumivaleResponse& Response) {
  if (Generation != OpenGeneration) return;
  OpenRequest.reset();
  if (!Response.Ok) {
    const std::string Message = Response.Status == 410   ? LocalText("modelGone")
                                : Response.Status == 404 ? LocalText("linkExpired")
                                                         : ReachabilityText(Response.Error, "openFailed");
    CloseWithMessage(Message, false);
    return;
  }
  FLumivaleShownModel::FEntry Entry;
  Entry.Title = Response.ExportTitle;
  Entry.Server = Server;
  Entry.LinkServer = Server;
  Entry.Link = Response.ExportLink.empty() ? Link : Response.ExportLink;
  Entry.FileVersion = Response.FileVersion;
  ShownModel.StagePending(Generation, Entry);
  if (LoadingScreen) {
    if (!Response.ExportTitle.empty()) LoadingScreen->SetTitle(Response.ExportTitle);
    LoadingScreen->SetStatus(LocalText("loadingReading"), FLumivaleProgress{});
  }
  if (ALumivaleScene* Live = Scene.Get())
    Live->LoadSceneBytes(Response.ExportTitle.empty() ? UntitledLinkName : Response.ExportTitle, std::move(Response.Body), Generation);
}
