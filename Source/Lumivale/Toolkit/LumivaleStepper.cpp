/*
 * Builds a row of step buttons around a label; each button passes -1 or +1 to its handler, and
 * nothing about the value is kept here.
 */
#include "Toolkit/LumivaleStepper.h"

#include "Shell/LumivaleStyleNames.h"
#include "Slate/Widgets/BoxPanel.h"

void SLumivaleStepper::Construct(const FArguments& Args) {
  auto Row = SNew(SHorizontalBox);
  // Decided once for both ends, so the big-step buttons appear as a pair or not at all.
  const bool bBig = static_cast<bool>(Args._OnBigStep);
  if (bBig) Row->AddSlot().AutoWidth().VAlign(VAlign_Center)[MakeStepButton(Args._OnBigStep, -1, "chevrons-left")];
  auto Back = MakeStepButton(Args._OnStep, -1, "chevron-left");
  FocusWidget = Back;
  Row->AddSlot().AutoWidth().VAlign(VAlign_Center)[Back];
  // The label takes all the spare width, which keeps the buttons at the row's edges whatever the
  // length of the text.
  Row->AddSlot().FillWidth(1.0f).HAlign(HAlign_Center).VAlign(VAlign_Center)
      [MakeText(Args._TextStyle.empty() ? LumivaleStyle::TextBody : Args._TextStyle, Args._Label.IsSet() ? Args._Label : TAttribute<std::string>(""))];
  Row->AddSlot().AutoWidth().VAlign(VAlign_Center)[MakeStepButton(Args._OnStep, +1, "chevron-right")];
  if (bBig) Row->AddSlot().AutoWidth().VAlign(VAlign_Center)[MakeStepButton(Args._OnBigStep, +1, "chevrons-right")];
  ChildSlot.AttachWidget(Row);
}
