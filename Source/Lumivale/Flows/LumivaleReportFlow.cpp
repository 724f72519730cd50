// Problem reports: the card (opened from the keys panel, or offered two seconds after a start
// that follows an unclean end), a screenshot of the window with its interface taken just before
// it opens, and the report sent with the system's description and both journals. Game thread
// only: the screenshot arrives from the viewport's frame, the timers are game timers and the
// submission answers there; every callback holds the game mode weakly.
#include "Shell/LumivaleGameMode.h"

#include <cstring>

#include "Capture/PngWriter.h"
#include "Config/Config.h"
#include "Console/ConsoleVariables.h"
#include "Core/GraphicsInfo.h"
#include "Image/ImageResize.h"
#include "Platform/LumivalePlatform.h"
#include "Platform/LumivaleReportBody.h"
#include "Platform/PlatformMisc.h"
#include "Render/SceneViewport.h"
#include "Screens/LumivaleReportCard.h"
#include "Slate/Widgets/EditableTextBox.h"
#include "Shell/LumivaleGameInstance.h"
#include "Shell/LumivaleJournal.h"
#include "Shell/LumivaleStrings.h"
#include "Toolkit/LumivaleLayers.h"
#include "Viewing/LumivaleSettings.h"
#include "Viewing/LumivaleUpscaler.h"
#include "World/World.h"

namespace {
constexpr double UncleanEndOfferSeconds = 2.0;
constexpr double ScreenshotWaitSeconds = 1.0;
constexpr int32_t ScreenshotMaxWidth = 1920;
constexpr long long JournalAttachmentCharacters = 1900000;
constexpr uint8_t KeptOverBaseChanges = 1;

// Gives an empty vector when a size is not positive or disagrees with the pixel count, and
// SendReport then leaves the picture out. Pictures up to the width limit are encoded as they come;
// only wider ones go through the resize.
std::vector<uint8_t> ScreenshotPng(int32_t Width, int32_t Height, const std::vector<FColor>& Pixels) {
  if (Width <= 0 || Height <= 0 || static_cast<int64_t>(Width) * Height != static_cast<int64_t>(Pixels.size())) return {};
  if (Width <= ScreenshotMaxWidth) return FPngWriter::EncodeBgra(Width, Height, Pixels);
  const int32_t ScaledWidth = ScreenshotMaxWidth;
  // The height keeps the proportion and rounds to the nearest pixel in whole numbers: adding Width
  // before dividing by twice Width adds one half. 2560 x 1440 gives 5532160 / 5120 = 1080. The
  // product is 64-bit so large windows cannot overflow it, and the floor of 1 keeps a very flat
  // picture from losing its height.
  const auto ScaledHeight = static_cast<int32_t>(std::max<int64_t>(
      1, (static_cast<int64_t>(ScaledWidth) * Height * 2 + Width) / (2 * static_cast<int64_t>(Width))));
  std::vector<uint8_t> Bytes(Pixels.size() * 4);
  std::memcpy(Bytes.data(), Pixels.data(), Bytes.size());
  const std::vector<uint8_t> Scaled =
      FImageResize::ResizeBGRA(Bytes, Width, Height, ScaledWidth, ScaledHeight, false, EResizeFilter::Default, 0);
  std::vector<FColor> Out(static_cast<size_t>(ScaledWidth) * static_cast<size_t>(ScaledHeight));
  // The copy below writes Scaled.size() bytes into Out, so the two sizes must agree first; an
  // empty resize result ends here as no picture.
  if (Scaled.size() != Out.size() * 4) return {};
  std::memcpy(Out.data(), Scaled.data(), Scaled.size());
  for (FColor& Pixel : Out) Pixel.A = 255;
  return FPngWriter::EncodeBgra(ScaledWidth, ScaledHeight, Out);
}
}  // namespace

// A one-shot timer that opens the card without a screenshot. It shares ReportTimer with the
// screenshot wait in ShowReportCard, whose first check also drops the offer if a card is already
// up or a screenshot is awaited.
void ALumivaleGameMode::OfferReportAfterUncleanEnd() {
  UWorld* World = GetWorld();
  if (!World) return;
  TWeakObjectPtr<ALumivaleGameMode> Weak(this);
  World->GetTimerManager().SetTimer(ReportTimer, this, [Weak] {
    if (auto* Mode = Weak.Get()) Mode->ShowReportCard(LocalText("reportAfterUncleanEnd"), false);
  }, UncleanEndOfferSeconds, false);
}

void ALumivaleGameMode::OpenReport() { ShowReportCard(LocalText("reportTitle"), true); }

void ALumivaleGameMode::ShowReportCard(const std::string& Title, bool bWithScreenshot) {
  // A valid screenshot handle means a card is already on its way. Without this check a second
  // request would bind a second handler and overwrite the handle needed to remove the first.
  if (!Layers || ReportCard || ReportScreenshotHandle.IsValid()) return;
  CloseSettings();
  // The picture is emptied so that a card opened without a screenshot cannot carry an earlier one.
  // The title is stored because the card may only be built later, from a callback.
  ReportScreenshot.clear();
  ReportTitle = Title;
  FSceneViewport* Viewport = FSceneViewport::Get();
  UWorld* World = GetWorld();
  if (bWithScreenshot && Viewport && World) {
    TWeakObjectPtr<ALumivaleGameMode> Weak(this);
    // The handler is bound before the screenshot is requested, so the frame that answers finds it.
    // The handle also serves as the mark that the wait is still running.
    ReportScreenshotHandle = Viewport->OnScreenshotCaptured.AddWeak(
        this, [Weak](int32_t Width, int32_t Height, const std::vector<FColor>& Pixels) {
          if (auto* Mode = Weak.Get()) Mode->OnReportScreenshot(Width, Height, Pixels);
        });
    Viewport->RequestScreenshot(true);
    // The way out when no frame answers within a second: unbind and open the card without a
    // picture. OnReportScreenshot resets the handle, so whichever of the two comes first opens the
    // card and the other does nothing.
    World->GetTimerManager().SetTimer(ReportTimer, this, [Weak] {
      auto* Mode = Weak.Get();
      if (!Mode || !Mode->ReportScreenshotHandle.IsValid()) return;
      if (FSceneViewport* Live = FSceneViewport::Get()) Live->OnScreenshotCaptured.Remove(Mode->ReportScreenshotHandle);
      Mode->ReportScreenshotHandle.Reset();
      Mode->ShowReportCardNow();
    }, ScreenshotWaitSeconds, false);
    return;
  }
  ShowReportCardNow();
}

// Unbinds itself first, since the viewport's event is not tied to this one request and a later
// screenshot would open the card again. Then it stops the fallback timer and encodes the picture
// before the card is shown.
void ALumivaleGameMode::OnReportScreenshot(int32_t Width, int32_t Height, const std::vector<FColor>& Pixels) {
  if (FSceneViewport* Viewport = FSceneViewport::Get()) Viewport->OnScreenshotCaptured.Remove(ReportScreenshotHandle);
  ReportScreenshotHandle.Reset();
  if (UWorld* World = GetWorld()) World->GetTimerManager().ClearTimer(ReportTimer);
  ReportScreenshot = ScreenshotPng(Width, Height, Pixels);
  ShowReportCardNow();
}

// Reached directly, from the screenshot or from the timeout. The last two come later than the
// check in ShowReportCard, so Layers is tested again.
void ALumivaleGameMode::ShowReportCardNow() {
  if (!Layers) return;
  TWeakObjectPtr<ALumivaleGameMode> Weak(this);
  // The same delegate goes to the card's cancel button and to the layers, so both ways of closing
  // end in CloseReportCard, which releases the card and the picture.
  const FSimpleDelegate Close = [Weak] {
    if (auto* Mode = Weak.Get()) Mode->CloseReportCard();
  };
  ReportCard = SNew(SLumivaleReportCard)
                   .Title(ReportTitle)
                   .OnSend([Weak](const std::string& Text) {
                     if (auto* Mode = Weak.Get()) Mode->SendReport(Text);
                   })
                   .OnCancel(Close);
  Layers->PushCard(ReportCard, Close, ReportCard->GetTextBox(), KeptOverBaseChanges);
}

// Gathers the diagnostics and attachments and hands them to the platform client. The card stays
// open in its sending state until OnReportSent, which closes it or makes it usable again.
void ALumivaleGameMode::SendReport(const std::string& Text) {
  ULumivalePlatform* Client = GetPlatformClient();
  if (!GetLumivaleGameInstance(this) || !Client || !ReportCard) return;
  // The client sends nothing once an update is required, so no answer would ever come.
  if (Client->bUpdateRequired) {
    ReportCard->SetStatus(LocalText("reportFailed"));
    return;
  }
  const FGraphicsInfo& Graphics = FGraphicsInfo::Get();
  FLumivaleJsonObject Diagnostics;
  Diagnostics["app"] = "KORVIX Lumivale";
  Diagnostics["version"] = GetVersion();
  Diagnostics["system"] = std::string("Linux ") + FPlatformMisc::OSVersion();
  Diagnostics["graphics"] = Graphics.AdapterName + " (driver " + Graphics.DriverVersion + ")";
  Diagnostics["built_in_graphics"] = Graphics.bIntegrated;
  // The shift divides by 2^30 and drops the remainder, so 15.6 GiB is reported as 15.
  Diagnostics["memory_gb"] = static_cast<double>(FPlatformMisc::PhysicalMemoryBytes() >> 30);
  Diagnostics["quality_level"] = FLumivaleSettings::GetQualityLevelOrBest();
  const FConsoleVariable* ScreenPercentage = FConsoleVariables::Get().Find("r.ScreenPercentage");
  // 100 stands in when the console variable is not registered.
  Diagnostics["render_scale"] = ScreenPercentage ? static_cast<double>(ScreenPercentage->GetFloat()) : 100.0;
  Diagnostics["quality_chosen_by_person"] =
      FConfigCache::Get().GetBool(EConfigFile::GameUserSettings, "Lumivale", "bQualityChosen").value_or(false);
  if (const FSceneViewport* Viewport = FSceneViewport::Get()) {
    const FIntPoint Size = Viewport->GetSize();
    Diagnostics["window"] = std::to_string(Size.X) + " x " + std::to_string(Size.Y);
  }
  Diagnostics["upscaler"] = FLumivaleUpscaler::IsOn() ? "NVIDIA DLSS" : "TSR";
  Diagnostics["server"] = Client->ServerBase;
  // A signed-in person's email address goes out with the report; otherwise the field says "no".
  Diagnostics["signed_in"] = IsSignedIn() ? GetEmail() : std::string("no");

  // Texts fill the third field of an attachment and the picture's bytes the fourth. An empty
  // journal or a missing screenshot adds no attachment at all.
  std::vector<FLumivaleReportAttachment> Attachments;
  if (std::string Journal = KeepTail(ReadJournal(), JournalAttachmentCharacters); !Journal.empty())
    Attachments.push_back({"journal.txt", "text/plain", std::move(Journal), {}});
  if (std::string Before = KeepTail(ReadJournalBefore(), JournalAttachmentCharacters); !Before.empty())
    Attachments.push_back({"journal-before.txt", "text/plain", std::move(Before), {}});
  // The picture is passed without a move, so ReportScreenshot is still there for another try after
  // a failed sending.
  if (!ReportScreenshot.empty()) Attachments.push_back({"screen.png", "image/png", {}, ReportScreenshot});

  // Clears the message of an earlier failed try before the card goes into its sending state.
  ReportCard->SetStatus(std::string());
  ReportCard->SetSending(true);
  // Written after the journal was read above, so this line is not in the report it speaks of.
  JournalWrite("Report sent by the person");
  TWeakObjectPtr<ALumivaleGameMode> Weak(this);
  Client->SubmitContact(BuildReportBody(Text, Diagnostics, Attachments), [Weak](bool bOk) {
    if (auto* Mode = Weak.Get()) Mode->OnReportSent(bOk);
  });
}

// The card may have been closed while the request was under way; the answer is then dropped
// without a notice. After a failure the card stays open with sending switched off, so the person
// can try again.
void ALumivaleGameMode::OnReportSent(bool bOk) {
  if (!ReportCard) return;
  if (bOk) {
    CloseReportCard();
    if (Layers) Layers->ShowNotice(LocalText("reportSent"), false);
    return;
  }
  ReportCard->SetSending(false);
  ReportCard->SetStatus(LocalText("reportFailed"));
}

// The card is taken off the layers while the pointer still names it. Resetting ReportCard
// afterwards is what lets ShowReportCard open a new one.
void ALumivaleGameMode::CloseReportCard() {
  if (ReportCard && Layers) Layers->RemoveCard(ReportCard);
  ReportCard.reset();
  ReportScreenshot.clear();
}
