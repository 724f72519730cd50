/*
 * Builds one button per tile, with a play and a record button below them, and forwards each press
 * to the caller's events. A row reports only its position in the list, so the receiver has to
 * resolve it against the same tiles in the same order. The panel keeps its own copy of the tiles,
 * and with it a share in their pictures.
 */
#include "Screens/LumivaleShotsPanel.h"

#include "Screens/LumivaleAdapters.h"
#include "Shell/LumivaleStrings.h"
#include "Slate/Widgets/Box.h"
#include "Slate/Widgets/BoxPanel.h"
#include "Slate/Widgets/Image.h"
#include "Slate/Widgets/Overlay.h"
#include "Toolkit/LumivaleKit.h"
#include "Toolkit/LumivaleStyle.h"

SLumivaleShotsPanel::~SLumivaleShotsPanel() = default;

void SLumivaleShotsPanel::Construct(const FArguments& InArgs) {
  Shots = InArgs._Shots;
  const ISlateStyle& Style = FLumivaleStyle::Get();
  const std::shared_ptr<SVerticalBox> Rows = SNew(SVerticalBox);
  for (size_t i = 0; i < Shots.size(); ++i) {
    const FLumivaleShotTile& Tile = Shots[i];
    // The handler takes its own copy of the event and the index, because InArgs and the loop
    // variable are gone by the time a row is pressed.
    const FOnShotChosen OnShot = InArgs._OnShot;
    const auto Index = static_cast<int32_t>(i);
    Rows->AddSlot().AutoHeight().Padding(0, 2, 0, 2)[
      MakeButtonAround(ELumivaleButtonKind::Row,
        SNew(SHorizontalBox)
        + SHorizontalBox::Slot().AutoWidth().VAlign(VAlign_Center).Padding(0, 0, 12, 0)[
          SNew(SBox).WidthOverride(112.0f).HeightOverride(63.0f)[
            SNew(SOverlay)
            + SOverlay::Slot()[SNew(SImage).Image(Style.GetBrush("Lumivale.Placeholder"))]
            + SOverlay::Slot()[
              SNew(SImage).OwnedImage(Tile.Picture)
                .Visibility(Tile.Picture ? EVisibility::HitTestInvisible : EVisibility::Collapsed)]]]
        + SHorizontalBox::Slot().FillWidth(1.0f).VAlign(VAlign_Center)[MakeText("Lumivale.Text.Body", Tile.Name)],
        [OnShot, Index] {
          // Calling an empty std::function would throw, so an unbound event is skipped; the press
          // still counts as handled.
          if (OnShot) OnShot(Index);
          return FReply::Handled();
        })];
  }

  const TAttribute<bool> IsPlaying = InArgs._IsPlaying;
  // The text is looked up at each read, with false as the fallback for IsPlaying, which gives the
  // play label.
  const auto PlayLabel = TAttribute<std::string>::Create(
      [IsPlaying] { return LocalText(IsPlaying.Get(false) ? "barStop" : "shotsPlay"); });
  ChildSlot[
    MakeSidePanel(
      SNew(SVerticalBox)
      + SVerticalBox::Slot().AutoHeight()[MakeSection(LocalText("menuShots"), Rows)]
      + SVerticalBox::Slot().AutoHeight().Padding(0, 12, 0, 0)[
        MakeButton(ELumivaleButtonKind::Primary, PlayLabel, ClickFrom(InArgs._OnPlay))]
      + SVerticalBox::Slot().AutoHeight().Padding(0, 6, 0, 0)[
        MakeButton(ELumivaleButtonKind::Ghost, LocalText("shotsRecord"), ClickFrom(InArgs._OnRecord), "video")],
      320.0f)];
}
