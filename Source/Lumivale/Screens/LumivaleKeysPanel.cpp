/*
 * Lays out the fixed list of keys and gestures, section by section, and ends it with the report
 * button. Construct passes each section's rows to MakeSection, which appends them to one shared
 * column, so the order of the calls is the order on screen.
 */
#include "Screens/LumivaleKeysPanel.h"

#include "Screens/LumivaleAdapters.h"
#include "Shell/LumivaleStrings.h"
#include "Slate/Widgets/BoxPanel.h"
#include "Toolkit/LumivaleKit.h"

namespace {
const char* const LeftArrow = "\u2190";
const char* const RightArrow = "\u2192";
const char* const UpArrow = "\u2191";
const char* const DownArrow = "\u2193";
}  // namespace

void SLumivaleKeysPanel::MakeSection(SVerticalBox& Content, const std::string& TitleKey, const std::vector<FKeyRow>& Rows) {
  // The slot count tells whether a section is already there: the first call finds 0 and adds no
  // divider, the later ones find at least 1.
  if (Content.NumSlots() > 0) Content.AddSlot().AutoHeight().Padding(0, 10, 0, 10)[MakeDivider()];
  auto RowBox = SNew(SVerticalBox);
  for (const FKeyRow& Row : Rows) RowBox->AddSlot().AutoHeight().Padding(0, 3, 0, 3)[MakeKeyRow(Row.first, LocalText(Row.second))];
  // The leading :: is needed: without it the name would find this class's own MakeSection, which
  // hides the free function that puts the title above the rows.
  Content.AddSlot().AutoHeight()[::MakeSection(LocalText(TitleKey), RowBox)];
}

void SLumivaleKeysPanel::Construct(const FArguments& InArgs) {
  auto Content = SNew(SVerticalBox);
  MakeSection(*Content, "keysLook",
              {{{LocalText("keyMouse")}, "keysDragLook"},
               {{LeftArrow, RightArrow}, "keysTurn"},
               {{UpArrow, DownArrow}, "keysTip"},
               {{"Tab"}, "keysHoldMouse"}});
  MakeSection(*Content, "keysWalk", {{{"W", "A", "S", "D"}, "keysWalkKeys"}, {{"F"}, "keysFly"}});
  MakeSection(*Content, "keysFly", {{{"E", "Q"}, "keysRise"}, {{LocalText("keyWheel")}, "keysPace"}, {{"F"}, "keysToWalk"}});
  MakeSection(*Content, "keysCapture", {{{"P"}, "menuTakePicture"}, {{"R"}, "keysVideo"}});
  MakeSection(*Content, "keysScreen", {{{"H"}, "menuHideControls"}, {{"Esc"}, "keysMenu"}});

  Content->AddSlot().AutoHeight().Padding(0, 10, 0, 10)[MakeDivider()];
  // Copied for the handler, which outlives the arguments. ClickFrom sees only the lambda, which
  // counts as bound, so the test for an unbound event has to be inside it.
  const FSimpleDelegate OnReport = InArgs._OnReport;
  Content->AddSlot().AutoHeight().HAlign(HAlign_Left)[
    MakeButton(ELumivaleButtonKind::Ghost, LocalText("reportSend"), ClickFrom([OnReport] {
                 if (OnReport) OnReport();
               }),
               "send", false)];
  ChildSlot[MakeSidePanel(Content, Width)];
}
