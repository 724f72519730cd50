/*
 * Puts a throbber beside a wrapping text and lets one call, Set, decide the text and which of the
 * two takes up room.
 */
#include "Toolkit/LumivaleSentence.h"

#include "Shell/LumivaleStyleNames.h"
#include "Slate/Widgets/Box.h"
#include "Slate/Widgets/BoxPanel.h"
#include "Toolkit/LumivaleKit.h"
#include "Toolkit/LumivaleStyle.h"

void SLumivaleSentence::Construct(const FArguments& Args) {
  const std::string& StyleName = Args._TextStyle.empty() ? LumivaleStyle::TextMuted : Args._TextStyle;
  ThrobberBox = SNew(SBox)[MakeThrobber(false)];
  TextBlock = SNew(STextBlock).TextStyle(&FLumivaleStyle::Get().GetWidgetStyle<FTextBlockStyle>(StyleName)).AutoWrapText(true);
  ChildSlot.AttachWidget(SNew(SHorizontalBox) + SHorizontalBox::Slot().AutoWidth().VAlign(VAlign_Center).Padding(0, 0, 8, 0)[ThrobberBox] +
                         SHorizontalBox::Slot().FillWidth(1.0f).VAlign(VAlign_Center)[TextBlock]);
  // Starts collapsed; this has to come after both children are made, since Set uses them
  // unchecked.
  Set("", false);
}

void SLumivaleSentence::Set(const std::string& Text, bool bBusy) {
  TextBlock->SetText(Text);
  ThrobberBox->SetVisibility(bBusy ? EVisibility::HitTestInvisible : EVisibility::Collapsed);
  // Busy with an empty text still shows the throbber alone. When shown, the line is hit-test
  // invisible, so clicks pass through to what lies behind.
  SetVisibility(!Text.empty() || bBusy ? EVisibility::HitTestInvisible : EVisibility::Collapsed);
}
