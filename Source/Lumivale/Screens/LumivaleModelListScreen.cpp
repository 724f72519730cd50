/*
 * Shows the signed-in user's models and the demos as two wrapping rows of picture tiles under a
 * fixed top bar. Construct builds the frame with both rows empty; SetModels and SetDemos fill
 * them, replacing what was there. Each tile's image starts hidden over a placeholder and is
 * remembered in a map by id, so that SetModelPicture and SetDemoPicture can reveal it when its
 * picture arrives. Clicks travel from a tile through a weak pointer to the screen and on to its
 * stored event. The setters need the widgets made in Construct.
 */
#include "Screens/LumivaleModelListScreen.h"

#include <ctime>

#include "Flows/LumivaleDemos.h"
#include "Screens/LumivaleAdapters.h"
#include "Screens/LumivaleSignInScreen.h"
#include "Shell/LumivaleStrings.h"
#include "Slate/Widgets/Border.h"
#include "Slate/Widgets/Box.h"
#include "Slate/Widgets/BoxPanel.h"
#include "Slate/Widgets/Image.h"
#include "Slate/Widgets/Overlay.h"
#include "Slate/Widgets/ScaleBox.h"
#include "Slate/Widgets/ScrollBox.h"
#include "Slate/Widgets/TextBlock.h"
#include "Slate/Widgets/WrapBox.h"
#include "Toolkit/LumivaleKit.h"
#include "Toolkit/LumivaleSentence.h"
#include "Toolkit/LumivaleStyle.h"
#include "Core/Utf8.h"

namespace {
EVisibility ShownOrCollapsed(bool bShown) { return bShown ? EVisibility::Visible : EVisibility::Collapsed; }

// "%Y-%m-%d" of seconds since 1970 as a UTC calendar date.
std::string UtcDate(int64_t Seconds) {
  // For example, 0 gives "1970-01-01" and 86400, one day later, gives "1970-01-02". The viewer's
  // time zone plays no part.
  const std::time_t Time = static_cast<std::time_t>(Seconds);
  std::tm Utc{};
  // The conversion fails when the year does not fit the calendar struct; the date is then an empty
  // string.
  if (!gmtime_r(&Time, &Utc)) return std::string();
  // Room enough for any year an int can hold: at most 11 characters with a sign, 6 for month and
  // day, and the terminator make 18.
  char Buffer[32];
  std::strftime(Buffer, sizeof Buffer, "%Y-%m-%d", &Utc);
  return Buffer;
}

// Used between tiles in a row and between rows alike, in both wrapping boxes.
constexpr float TileGap = 16;
}  // namespace

std::string SLumivaleModels::LowerCased(const std::string& Text) { return ToLowerAscii(Text); }

void SLumivaleModels::Construct(const FArguments& InArgs) {
  // These two are kept as members because tiles are made later, in SetModels and SetDemos. The
  // other events go straight into buttons built here.
  OnOpenModel = InArgs._OnOpenModel;
  OnOpenDemo = InArgs._OnOpenDemo;
  // A plain value, read once: it decides below which parts are collapsed, so a change of sign-in
  // state needs a newly constructed screen.
  const bool bSignedIn = InArgs._SignedIn;
  // Copied so that the link's handler does not depend on the arguments, which are gone by the time
  // it is pressed.
  const std::string Website = InArgs._Website;

  RefreshButton = MakeButton(ELumivaleButtonKind::Ghost, LocalText("refresh"), ClickFrom(InArgs._OnRefresh), "refresh-cw");
  SAssignNew(StatusLine, SLumivaleSentence);
  SAssignNew(ModelBox, SWrapBox).UseAllottedSize(true).InnerSlotPadding(FVector2D{TileGap, TileGap});
  SAssignNew(DemoBox, SWrapBox).UseAllottedSize(true).InnerSlotPadding(FVector2D{TileGap, TileGap});
  // Hidden until SetDemos brings at least one demo, so no heading stands over an empty row.
  SAssignNew(DemosHeading, SBox).Visibility(EVisibility::Collapsed)[MakeText("Lumivale.Text.Heading", LocalText("demos"))];

  const std::shared_ptr<SWidget> TopBar =
      SNew(SBorder).BorderImage(FLumivaleStyle::Get().GetBrush("Lumivale.Bar")).Padding(FMargin(28, 10, 20, 10))[
        SNew(SHorizontalBox)
        + SHorizontalBox::Slot().FillWidth(1.0f).VAlign(VAlign_Center)[MakeProductMark(InArgs._Mark)]
        + SHorizontalBox::Slot().AutoWidth().Padding(16, 0, 16, 0).VAlign(VAlign_Center)[
          SNew(SBox).Visibility(InArgs._ServerBadge.empty() ? EVisibility::Collapsed : EVisibility::HitTestInvisible)[
            MakeText("Lumivale.Text.Muted", InArgs._ServerBadge)]]
        + SHorizontalBox::Slot().AutoWidth().Padding(0, 0, 8, 0).VAlign(VAlign_Center)[
          SNew(SBox).Visibility(ShownOrCollapsed(bSignedIn))[RefreshButton]]
        + SHorizontalBox::Slot().AutoWidth().VAlign(VAlign_Center)[
          SNew(SBox).Visibility(ShownOrCollapsed(!bSignedIn))[
            MakeButton(ELumivaleButtonKind::Primary, LocalText("signIn"), ClickFrom(InArgs._OnSignIn))]]
        + SHorizontalBox::Slot().AutoWidth().VAlign(VAlign_Center)[
          SNew(SBox).Visibility(ShownOrCollapsed(bSignedIn))[
            MakeButtonAround(ELumivaleButtonKind::Row,
                             SNew(SHorizontalBox)
                             + SHorizontalBox::Slot().AutoWidth().Padding(0, 0, 10, 0).VAlign(VAlign_Center)[
                               MakeAvatar(InArgs._FirstName, InArgs._LastName, InArgs._Email, 30)]
                             + SHorizontalBox::Slot().AutoWidth().Padding(0, 0, 8, 0).VAlign(VAlign_Center)[
                               MakeText("Lumivale.Text.Strong", InArgs._Account)]
                             + SHorizontalBox::Slot().AutoWidth().VAlign(VAlign_Center)[MakeIcon("chevron-down")],
                             ClickFrom(InArgs._OnOpenMenu))]]];

  // The signed-in heading and the sign-in hint exclude each other through the same flag. The model
  // box is built in both states, so SetModels can run when signed out, though its tiles stay
  // hidden.
  const std::shared_ptr<SWidget> Page =
      SNew(SBox).Padding(FMargin(28, 20, 28, 28))[
        SNew(SVerticalBox)
        + SVerticalBox::Slot().AutoHeight().Padding(0, 0, 0, 16)[
          SNew(SBox).Visibility(ShownOrCollapsed(bSignedIn))[MakeText("Lumivale.Text.Heading", LocalText("yourModels"))]]
        + SVerticalBox::Slot().AutoHeight().Padding(0, 0, 0, 8)[
          SNew(SBox).Visibility(ShownOrCollapsed(!bSignedIn))[
            SNew(SHorizontalBox)
            + SHorizontalBox::Slot().AutoWidth().VAlign(VAlign_Center)[MakeText("Lumivale.Text.Muted", LocalText("signInForYourModels"))]
            + SHorizontalBox::Slot().AutoWidth().Padding(8, 0, 0, 0).VAlign(VAlign_Center)[
              MakeButton(ELumivaleButtonKind::Link, LocalText("getKorvix"), ClickFrom([Website] { OpenWebsite(Website); }))]]]
        + SVerticalBox::Slot().AutoHeight().Padding(0, 0, 0, 16)[StatusLine]
        + SVerticalBox::Slot().AutoHeight()[SNew(SBox).Visibility(ShownOrCollapsed(bSignedIn))[ModelBox]]
        + SVerticalBox::Slot().AutoHeight().Padding(bSignedIn ? FMargin(0, 36, 0, 16) : FMargin(0, 20, 0, 16))[DemosHeading]
        + SVerticalBox::Slot().AutoHeight()[DemoBox]];

  // Only the page sits in the scroll box, which takes the height left over; the top bar and
  // divider stay in place while tiles scroll.
  ChildSlot[
    SNew(SOverlay)
    + SOverlay::Slot()[
      SNew(SVerticalBox)
      + SVerticalBox::Slot().AutoHeight()[TopBar]
      + SVerticalBox::Slot().AutoHeight()[MakeDivider()]
      + SVerticalBox::Slot().FillHeight(1.0f)[SNew(SScrollBox) + SScrollBox::Slot()[Page]]]];
}

// Makes one tile and hands its still hidden image back through OutPicture, which the caller must
// store if a picture is to be shown later. With an empty Muted the second line collapses and the
// name's bottom padding grows from 2 to 14 to make up for it. The picture area is 240 wide (256
// less 8 on each side) and 160 high; ScaleToFit keeps proportions, so a 480 by 160 picture shrinks
// to 240 by 80 with the placeholder visible around it.
std::shared_ptr<SWidget> SLumivaleModels::MakeTile(const std::string& Name, const std::string& Muted, FOnClicked OnClick,
                                                   std::shared_ptr<SImage>& OutPicture) {
  SAssignNew(OutPicture, SImage).Visibility(EVisibility::Collapsed);
  // A long name is cut inside the tile rather than widening it.
  const auto NameText = MakeText("Lumivale.Text.Strong", Name);
  NameText->SetOverflowPolicy(ETextOverflowPolicy::Ellipsis);
  return MakeButtonAround(
      ELumivaleButtonKind::Tile,
      SNew(SBox).WidthOverride(256.0f)[
        SNew(SVerticalBox)
        + SVerticalBox::Slot().AutoHeight().Padding(8, 8, 8, 0)[
          SNew(SBox).HeightOverride(160.0f)[
            SNew(SOverlay)
            + SOverlay::Slot()[SNew(SImage).Image(FLumivaleStyle::Get().GetBrush("Lumivale.Placeholder"))]
            + SOverlay::Slot().HAlign(HAlign_Center).VAlign(VAlign_Center)[
              SNew(SScaleBox).Stretch(EStretch::ScaleToFit)[OutPicture]]]]
        + SVerticalBox::Slot().AutoHeight().Padding(Muted.empty() ? FMargin(14, 12, 14, 14) : FMargin(14, 12, 14, 2))[
          NameText]
        + SVerticalBox::Slot().AutoHeight().Padding(14, 0, 14, 14)[
          SNew(SBox).Visibility(Muted.empty() ? EVisibility::Collapsed : EVisibility::HitTestInvisible)[
            MakeText("Lumivale.Text.Muted", Muted)]]],
      std::move(OnClick));
}

// Shares the one status line with ShowLoading and SetModels; whichever is called last decides what
// it says.
void SLumivaleModels::SetMessage(const std::string& Text, bool bBusy) { StatusLine->Set(Text, bBusy); }

std::string SLumivaleModels::GetStatusText() const { return StatusLine->TextBlock->GetText(); }

int32_t SLumivaleModels::CountShownPictures() const {
  int32_t Count = 0;
  // Each comparison adds 0 or 1. Images start collapsed and are made visible only when a picture
  // is set, so three models with two pictures and one demo with its picture count as 3.
  for (const auto& [Id, Picture] : ModelPictures) Count += Picture->GetVisibility() != EVisibility::Collapsed;
  for (const auto& [Id, Picture] : DemoPictures) Count += Picture->GetVisibility() != EVisibility::Collapsed;
  return Count;
}

// Prefers the first model, then the first demo. Since the model and demo setters reset these
// pointers, the answer can change with every reload and should be asked for anew.
std::shared_ptr<SWidget> SLumivaleModels::GetFocusTarget() {
  if (FirstModelTile) return FirstModelTile;
  if (FirstDemoTile) return FirstDemoTile;
  return RefreshButton;
}

void SLumivaleModels::ShowLoading() {
  // The pointer and the map are cleared along with the tiles; otherwise focus could go to a
  // removed tile and a late picture to a removed image. The demos are left alone.
  FirstModelTile.reset();
  ModelBox->ClearChildren();
  ModelPictures.clear();
  StatusLine->Set(LocalText("loadingModels"), true);
}

void SLumivaleModels::SetModels(const std::vector<FLumivaleModelEntry>& Entries) {
  FirstModelTile.reset();
  ModelBox->ClearChildren();
  ModelPictures.clear();
  // An empty list shows the "noModels" text; otherwise the line is emptied, which also ends the
  // busy state left by ShowLoading.
  StatusLine->Set(Entries.empty() ? LocalText("noModels") : std::string(), false);
  std::weak_ptr<SLumivaleModels> Self = SharedThis<SLumivaleModels>();
  for (const FLumivaleModelEntry& Entry : Entries) {
    const std::string Muted = FormatLocalText("changed", {{"when", UtcDate(Entry.Updated)}});
    std::shared_ptr<SImage> Picture;
    // The handler holds its own copy of the entry, so the caller's list may go away. The screen is
    // held weakly because it owns the tile; a strong pointer would keep both alive for good. The
    // locked pointer keeps the screen alive while the event runs.
    auto Tile = MakeTile(Entry.Name, Muted, ClickFrom([Self, Entry] {
      const auto Screen = Self.lock();
      if (Screen && Screen->OnOpenModel) Screen->OnOpenModel(Entry);
    }), Picture);
    // Should two entries have the same id, both get a tile, but the later one takes the map entry
    // and only it can receive a picture.
    ModelPictures[Entry.Id] = Picture;
    if (!FirstModelTile) FirstModelTile = Tile;
    ModelBox->AddSlot()[Tile];
  }
}

void SLumivaleModels::SetDemos(const std::vector<FDemo>& Demos) {
  FirstDemoTile.reset();
  DemoBox->ClearChildren();
  DemoPictures.clear();
  // Set again on each call, so a later empty list hides the heading once more.
  DemosHeading->SetVisibility(Demos.empty() ? EVisibility::Collapsed : EVisibility::HitTestInvisible);
  std::weak_ptr<SLumivaleModels> Self = SharedThis<SLumivaleModels>();
  for (const FDemo& Demo : Demos) {
    std::shared_ptr<SImage> Picture;
    // The empty second argument gives demo tiles no muted line, as there is no date to show.
    auto Tile = MakeTile(LocalWord(Demo), std::string(), ClickFrom([Self, Demo] {
      const auto Screen = Self.lock();
      if (Screen && Screen->OnOpenDemo) Screen->OnOpenDemo(Demo);
    }), Picture);
    // Keys are lower-cased here and in SetDemoPicture, so "House" and "HOUSE" reach the same tile.
    // Changing one place alone would lose pictures.
    DemoPictures[LowerCased(Demo.Id)] = Picture;
    if (!FirstDemoTile) FirstDemoTile = Tile;
    DemoBox->AddSlot()[Tile];
  }
}

// Has to come after the SetModels that made the tile: a picture for an unknown id is dropped, not
// kept for later. Rebuilding the list also forgets pictures already shown, so they must be set
// again.
void SLumivaleModels::SetModelPicture(int64_t Id, const std::shared_ptr<const FSlateBrush>& Brush) {
  const auto Found = ModelPictures.find(Id);
  // A null brush changes nothing: the tile keeps its placeholder or the picture it already has.
  if (Found == ModelPictures.end() || !Brush) return;
  Found->second->SetOwnedImage(Brush);
  Found->second->SetVisibility(EVisibility::HitTestInvisible);
}

void SLumivaleModels::SetDemoPicture(const std::string& Id, const std::shared_ptr<const FSlateBrush>& Brush) {
  const auto Found = DemoPictures.find(LowerCased(Id));
  if (Found == DemoPictures.end() || !Brush) return;
  // The image is set before it is made visible, so it does not appear without its picture.
  Found->second->SetOwnedImage(Brush);
  Found->second->SetVisibility(EVisibility::HitTestInvisible);
}
