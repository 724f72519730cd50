/*
 * Stacks steppers, two sliders and a choice of looks into one column, using small helpers that
 * keep titles and dividers alike. The room, building and pad sections each sit in a box of their
 * own together with one divider, so that a section and its line come and go as one. The values
 * stay with the caller.
 */
#include "Screens/LumivaleSurroundingsPanel.h"

#include "Screens/LumivaleAdapters.h"
#include "Shell/LumivaleStrings.h"
#include "Slate/Widgets/BoxPanel.h"
#include "Slate/Widgets/ScaleBox.h"
#include "Toolkit/LumivaleSlider.h"
#include "Toolkit/LumivaleStepper.h"

namespace {
void AddDivider(SVerticalBox& Column) { Column.AddSlot().AutoHeight().Padding(0, 14, 0, 14)[MakeDivider()]; }

void AddSection(SVerticalBox& Column, const std::string& TitleKey, std::shared_ptr<SWidget> Content) {
  Column.AddSlot().AutoHeight()[MakeSection(LocalText(TitleKey), std::move(Content))];
}

// Binds the plain step only; these steppers get no big-step event.
std::shared_ptr<SWidget> Stepper(const TAttribute<std::string>& Label, const FOnStep& OnStep) {
  return SNew(SLumivaleStepper).Label(Label).OnStep(OnStep);
}

std::shared_ptr<SWidget> Slider(const TAttribute<float>& Value, float Min, float Max, float Step, const std::function<void(float)>& OnChanged) {
  return SNew(SLumivaleSlider).Value(Value).Min(Min).Max(Max).Step(Step).OnValueChanged(OnChanged);
}
}  // namespace

void SLumivaleSurroundingsPanel::Construct(const FArguments& InArgs) {
  // The divider comes last in this block and the next, because both stand above the section of
  // looks, which is present in any case.
  auto RoomBlock = SNew(SVerticalBox).Visibility(HiddenByDefault(InArgs._RoomShown));
  AddSection(*RoomBlock, "surroundingsRoom", Stepper(InArgs._RoomText, InArgs._OnRoomStep));
  AddDivider(*RoomBlock);

  auto BuildingBlock = SNew(SVerticalBox).Visibility(HiddenByDefault(InArgs._BuildingShown));
  AddSection(*BuildingBlock, "surroundingsBuilding", Stepper(InArgs._BuildingText, InArgs._OnBuildingStep));
  AddDivider(*BuildingBlock);

  // Here the divider comes first. With the pad hidden, the single divider added to the column
  // after it still parts ground from plants; with it shown, each neighbour gets its own line.
  auto PadBlock = SNew(SVerticalBox).Visibility(ShownByDefault(InArgs._PadShown));
  AddDivider(*PadBlock);
  AddSection(*PadBlock, "surroundingsPad", Stepper(InArgs._PadText, InArgs._OnPadStep));

  // Slots appear in the order they are added, so the calls below set the order on screen.
  auto Column = SNew(SVerticalBox);
  Column->AddSlot().AutoHeight()[RoomBlock];
  Column->AddSlot().AutoHeight()[BuildingBlock];
  // The looks keep to one row: drawn smaller when their words are wider than the panel.
  AddSection(*Column, "surroundingsLook",
             SNew(SScaleBox).Stretch(EStretch::ScaleToFit)[
                 SNew(SLumivaleChoice).Options(InArgs._Looks).Chosen(InArgs._ChosenLook).OnChosen(InArgs._OnLookChosen)]);
  AddDivider(*Column);
  AddSection(*Column, "surroundingsGround", Stepper(InArgs._GroundText, InArgs._OnGroundStep));
  Column->AddSlot().AutoHeight()[PadBlock];
  AddDivider(*Column);
  AddSection(*Column, "surroundingsPlants", Slider(InArgs._PlantDensity, PlantsMin, PlantsMax, PlantsStep, InArgs._OnPlantsChanged));
  AddDivider(*Column);
  AddSection(*Column, "surroundingsReach", Slider(InArgs._Reach, ReachMin, ReachMax, ReachStep, InArgs._OnReachChanged));
  ChildSlot[MakeSidePanel(Column, Width)];
}
