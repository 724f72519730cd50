/*
 * Builds a row of buttons, one for each option, whose look follows a value owned by the caller. A
 * click passes the option's index to OnChosen, and the highlight moves only when Chosen returns
 * the new index.
 */
#include "Toolkit/LumivaleChoice.h"

#include "Shell/LumivaleStyleNames.h"
#include "Slate/Widgets/Border.h"
#include "Slate/Widgets/BoxPanel.h"
#include "Toolkit/LumivaleKit.h"
#include "Toolkit/LumivalePalette.h"
#include "Toolkit/LumivaleStyle.h"

void SLumivaleChoice::Construct(const FArguments& Args) {
  const TAttribute<int32_t> Chosen = Args._Chosen;
  const FOnChosen OnChosen = Args._OnChosen;
  auto Row = SNew(SHorizontalBox);
  for (size_t I = 0; I < Args._Options.size(); ++I) {
    const int32_t Index = static_cast<int32_t>(I);
    // Captures copies, because the closure outlives Args and the loop. A value outside the
    // options, such as -1, highlights none.
    auto IsChosen = [Chosen, Index] { return Chosen.Get(0) == Index; };
    auto Segment = SNew(SBorder)
                       .Padding(FMargin(12, 6, 12, 6))
                       .BorderImage(TAttribute<const FSlateBrush*>::Create([IsChosen] {
                         return FLumivaleStyle::Get().GetBrush(IsChosen() ? LumivaleStyle::SegmentChosen : LumivaleStyle::Clear);
                       }))
                       .ForegroundColor(TAttribute<FSlateColor>::Create([IsChosen] {
                         return FSlateColor(IsChosen() ? LumivalePalette::Text : LumivalePalette::Muted);
                       }))[MakeText(LumivaleStyle::TextButton, Args._Options[I])];
    auto Button = MakeStyledButton(LumivaleStyle::ButtonLink, [OnChosen, Index] {
      // Also reports a click on the option already chosen, so the handler must accept a repeat.
      if (OnChosen) OnChosen(Index);
      return FReply::Handled();
    }, Segment);
    // Leaves the spacing to the segment's own border, 12 at the sides and 6 above and below.
    Button->SetContentPadding(FMargin(0));
    if (I == 0) FocusWidget = Button;
    Row->AddSlot().AutoWidth()[Button];
  }
  ChildSlot.AttachWidget(SNew(SBorder).BorderImage(FLumivaleStyle::Get().GetBrush(LumivaleStyle::Segments)).Padding(FMargin(2))[Row]);
}
