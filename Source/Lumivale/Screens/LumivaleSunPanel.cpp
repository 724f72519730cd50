/*
 * Stacks the time, date and place sections into a side panel of fixed width and wires the
 * toolkit's steppers and slider to the caller's attributes and events. The time stepper and the
 * slider share no state here: they agree only as far as the caller's TimeText and TimeOfDay do.
 */
#include "Screens/LumivaleSunPanel.h"

#include "Shell/LumivaleStrings.h"
#include "Shell/LumivaleStyleNames.h"
#include "Slate/Widgets/Box.h"
#include "Slate/Widgets/BoxPanel.h"
#include "Toolkit/LumivaleSlider.h"
#include "Toolkit/LumivaleStepper.h"

void SLumivaleSunPanel::Construct(const FArguments& InArgs) {
  // Copied so that the slider's handler owns it after InArgs is gone.
  const std::function<void(float)> OnTimeChanged = InArgs._OnTimeChanged;
  // The slider spans 0 to 24 hours in sixtieths, 1440 steps in all; 13.5 means 13:30.
  auto Time = SNew(SVerticalBox)
      + SVerticalBox::Slot().AutoHeight()[
          SNew(SLumivaleStepper)
              .Label(InArgs._TimeText)
              .TextStyle(LumivaleStyle::TextValue)
              .OnStep(InArgs._OnTimeStep)
              .OnBigStep(InArgs._OnTimeBigStep)]
      + SVerticalBox::Slot().AutoHeight().Padding(0, 8, 0, 0)[
          SNew(SLumivaleSlider)
              .Value(InArgs._TimeOfDay)
              .Min(0.0f)
              .Max(24.0f)
              .Step(MinuteStep)
              .OnValueChanged([OnTimeChanged](float Hours) {
                // An empty std::function would throw when called.
                if (OnTimeChanged) OnTimeChanged(Hours);
              })];
  auto Column = SNew(SVerticalBox)
      + SVerticalBox::Slot().AutoHeight()[MakeSection(LocalText("sunTime"), Time)]
      + SVerticalBox::Slot().AutoHeight().Padding(0, 14, 0, 14)[MakeDivider()]
      + SVerticalBox::Slot().AutoHeight()[
          MakeSection(LocalText("sunDate"),
                      SNew(SLumivaleStepper).Label(InArgs._DateText).OnStep(InArgs._OnDateStep).OnBigStep(InArgs._OnDateBigStep))]
      + SVerticalBox::Slot().AutoHeight().Padding(0, 14, 0, 14)[MakeDivider()]
      + SVerticalBox::Slot().AutoHeight()[
          MakeSection(LocalText("sunPlace"), SNew(SBox).HAlign(HAlign_Center)[MakeText(LumivaleStyle::TextMuted, InArgs._PlaceText)])];
  ChildSlot[MakeSidePanel(Column, Width)];
}
