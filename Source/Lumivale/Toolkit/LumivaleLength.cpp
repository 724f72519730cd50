/*
 * Draws a length between two buttons and turns each click into a clamped proposal for a new value.
 * Text and clicks both read the bound Value afresh, so no number is kept here. The display moves
 * only when the owner stores what OnChanged brings.
 */
#include "Toolkit/LumivaleLength.h"

#include <algorithm>

#include "Shell/LumivaleStyleNames.h"
#include "Shell/LumivaleUnits.h"
#include "Slate/Widgets/Box.h"
#include "Slate/Widgets/BoxPanel.h"
#include "Toolkit/LumivaleKit.h"

void SLumivaleLength::Construct(const FArguments& Args) {
  Value = Args._Value;
  Min = Args._Min;
  Max = Args._Max;
  // At least 1, so a zero or negative step can neither stall the buttons nor swap their
  // directions.
  Step = std::max(1, Args._Step);
  Unit = Args._Unit;
  OnChanged = Args._OnChanged;
  std::weak_ptr<SWidget> Weak = weak_from_this();
  // The handlers hold the widget weakly: it owns the buttons, so a shared pointer here would form
  // a cycle that is never freed.
  auto StepBy = [Weak](int32_t Direction) {
    return [Weak, Direction] {
      auto Self = std::static_pointer_cast<SLumivaleLength>(Weak.lock());
      return Self ? Self->OnStep(Direction) : FReply::Handled();
    };
  };
  auto Minus = MakeStyledButton(LumivaleStyle::ButtonGhost, StepBy(-1), MakeIcon("minus"));
  FocusWidget = Minus;
  std::weak_ptr<SWidget> WeakText = Weak;
  auto Text = MakeText(LumivaleStyle::TextBody, TAttribute<std::string>::Create([WeakText] {
    auto Self = std::static_pointer_cast<SLumivaleLength>(WeakText.lock());
    return Self ? Self->GetValueText() : std::string();
  }));
  ChildSlot.AttachWidget(SNew(SHorizontalBox) + SHorizontalBox::Slot().AutoWidth().VAlign(VAlign_Center)[Minus] +
                         SHorizontalBox::Slot().AutoWidth().VAlign(VAlign_Center)[SNew(SBox).MinDesiredWidth(88.f).HAlign(HAlign_Center)[Text]] +
                         SHorizontalBox::Slot().AutoWidth().VAlign(VAlign_Center)
                             [MakeStyledButton(LumivaleStyle::ButtonGhost, StepBy(+1), MakeIcon("plus"))]);
}

std::string SLumivaleLength::GetValueText() const {
  return FLumivaleUnits::Get().FormatLength(static_cast<double>(Value.Get(0)), Unit) + " " + DisplayUnitOrDefault(Unit);
}

FReply SLumivaleLength::OnStep(int32_t Direction) {
  const int64_t Current = Value.Get(0);
  // With Value 95, Step 10 and Max 100, plus gives 105, clamped to 100 and reported; the next plus
  // gives 100 again and stays silent. A value outside the range is pulled to the nearer bound.
  int64_t Next = Current + static_cast<int64_t>(Direction) * Step;
  if (Next > Max) Next = Max;
  if (Next < Min) Next = Min;
  const int32_t Clamped = static_cast<int32_t>(Next);
  if (Clamped != Value.Get(0) && OnChanged) OnChanged(Clamped);
  return FReply::Handled();
}
