// The home of the application: the model list with the demos and, signed in, the
// organisation's models and their preview pictures. Game thread only.
#include "Shell/LumivaleGameMode.h"

#include "Core/FileHelper.h"
#include "Core/Utf8.h"
#include "Flows/LumivaleDemos.h"
#include "Flows/LumivalePictureDecoding.h"
#include "Paths/Paths.h"
#include "Platform/LumivalePlatform.h"
#include "Screens/LumivaleModelListScreen.h"
#include "Shell/LumivaleGameInstance.h"
#include "Shell/LumivaleStrings.h"
#include "Toolkit/LumivaleLayers.h"

// Builds the list screen anew each time, also on its own refresh, and makes it the base. The demos
// appear at once; the organisation's models follow in OnModelsListed when signed in.
void ALumivaleGameMode::ShowModels() {
  ULumivalePlatform* Client = GetPlatformClient();
  if (!Client || !Layers) return;
  ClearSceneActors();

  const bool bClientSignedIn = IsSignedIn();
  const FLumivaleUser& User = Client->User;
  TWeakObjectPtr<ALumivaleGameMode> Weak(this);
  // The model list never outlives the game mode (the layers are cleared at the end of play),
  // so its events hold it directly; the sign-in button goes a tick later and holds it weakly.
  ModelsScreen = SNew(SLumivaleModels)
                     .FirstName(User.FirstName)
                     .LastName(User.LastName)
                     .Email(User.Email)
                     .Account(User.DisplayName())
                     .ServerBadge(GetServerBadge())
                     .Mark(LoadBrandMark())
                     .OnOpenModel([this](const FLumivaleModelEntry& Entry) { OpenModel(Entry); })
                     .OnOpenDemo([this](const FDemo& Demo) { OpenDemo(Demo); })
                     .OnRefresh([this] { ShowModels(); })
                     .OnOpenMenu([this] { ShowMenu(false); })
                     .SignedIn(bClientSignedIn)
                     .OnSignIn([Weak] {
                       if (auto* Mode = Weak.Get()) Mode->SignInFromModels();
                     })
                     .Website(ULumivaleGameInstance::GetWebsite());
  Layers->SetBaseScreen(ModelsScreen, ModelsScreen, false, nullptr);
  // Another server than the one last asked: its own status decides what is offered.
  if (!EqualsIgnoreCaseAscii(Client->ServerBase, StatusServer)) {
    AppStatus.Reset();
    CheckForUpdate();
  }
  ShowUpdateNotice();

  // The demos are in the list before their pictures are asked for, so each picture that arrives
  // has an entry to go to.
  ModelsScreen->SetDemos(GetDemos());
  RequestDemoPictures();

  if (bClientSignedIn) {
    ModelsScreen->ShowLoading();
    Client->ListModels([Weak](bool bOk, const std::vector<FLumivaleModelEntry>& Entries, const std::string& Reason) {
      if (auto* Mode = Weak.Get()) Mode->OnModelsListed(bOk, Entries, Reason);
    });
  } else {
    // Signed out there is no list answer to wait for, so the input mode is applied here and not in
    // OnModelsListed.
    Layers->ApplyInputMode();
  }
}

// The answer goes to whichever list screen is current, which after a refresh may be a newer one
// than the one that asked. A failure shows its reason and leaves the stored list and a pending
// notice as they were.
void ALumivaleGameMode::OnModelsListed(bool bOk, const std::vector<FLumivaleModelEntry>& Entries, const std::string& Reason) {
  if (!ModelsScreen) return;
  if (!bOk) {
    ModelsScreen->SetMessage(ReachabilityText(Reason, "modelsFailed"), false);
    return;
  }
  // The entries belong to the caller, so they are copied before the screen and the preview
  // requests below use them.
  ModelList = Entries;
  ModelsScreen->SetModels(ModelList);
  Layers->ApplyInputMode();
  // A notice left by a closed or failed opening is shown once, after the models are set, and then
  // forgotten.
  if (!PendingNotice.empty()) {
    ModelsScreen->SetMessage(PendingNotice, false);
    PendingNotice.clear();
  }
  ULumivalePlatform* Client = GetPlatformClient();
  if (!Client) return;
  TWeakObjectPtr<ALumivaleGameMode> Weak(this);
  for (const FLumivaleModelEntry& Entry : ModelList) {
    // The id is captured by value: a refresh can replace ModelList before the picture arrives.
    const int64_t Id = Entry.Id;
    Client->RequestPreview(Id, [Weak, Id](const FLumivaleResponse& Response) {
      if (auto* Mode = Weak.Get()) Mode->OnModelPicture(Id, Response);
    });
  }
}

void ALumivaleGameMode::RequestDemoPictures() {
  ULumivalePlatform* Client = GetPlatformClient();
  if (!Client) return;
  TWeakObjectPtr<ALumivaleGameMode> Weak(this);
  for (const FDemo& Demo : GetDemos()) {
    if (Demo.Picture.empty()) continue;
    const std::string Id = Demo.Id;
    Client->RequestPicture(Demo.Picture, [Weak, Id](const FLumivaleResponse& Response) {
      if (auto* Mode = Weak.Get()) Mode->OnDemoPicture(Id, Response);
    });
  }
}

// A failed download or a picture that cannot be decoded is passed over in silence, and the entry
// keeps the look it has.
void ALumivaleGameMode::OnDemoPicture(const std::string& Id, const FLumivaleResponse& Response) {
  if (!Response.Ok || !ModelsScreen) return;
  if (auto Brush = CacheDecodedPicture("demo " + Id, Response.Body)) ModelsScreen->SetDemoPicture(Id, Brush);
}

void ALumivaleGameMode::OnModelPicture(int64_t Id, const FLumivaleResponse& Response) {
  if (!Response.Ok || !ModelsScreen) return;
  // The prefix keeps the two kinds of id apart in the picture cache: model 7 is kept as "model 7"
  // and a demo with the id 7 as "demo 7".
  if (auto Brush = CacheDecodedPicture("model " + std::to_string(Id), Response.Body)) ModelsScreen->SetModelPicture(Id, Brush);
}

// The overlay's way to the menu, handed to the layers in OnScenePlaced; unlike the list's menu
// button it asks for focus at once.
void ALumivaleGameMode::ShowMenuFromModels() { ShowMenu(true); }

std::shared_ptr<const FSlateBrush> ALumivaleGameMode::LoadBrandMark() {
  ULumivaleGameInstance* Instance = GetLumivaleGameInstance(this);
  return Instance ? Instance->LoadBrandMark() : nullptr;
}
