#include "Screens/LumivaleMenu.h"

#include "Screens/LumivaleAdapters.h"
#include "Screens/LumivaleScreenFrame.h"
#include "Shell/LumivaleScreenHost.h"
#include "Shell/LumivaleStyleNames.h"
#include "Slate/Widgets/BoxPanel.h"
#include "Toolkit/LumivaleKit.h"

namespace {
// Who is signed in, read once when the menu opens.
std::shared_ptr<SWidget> MakeHeader(const ILumivaleScreenHost& Host) {
  auto Names = SNew(SVerticalBox);
  Names->AddSlot().AutoHeight()[MakeText(LumivaleStyle::TextStrong, Host.GetDisplayName())];
  Names->AddSlot().AutoHeight().Padding(0, 2, 0, 0)[MakeText(LumivaleStyle::TextMuted, Host.GetEmail())];
  // Empty lines would leave gaps, so they are left out.
  for (const std::string& Line : {Host.GetOrganizationName(), Host.GetServerBadge()})
    if (!Line.empty()) Names->AddSlot().AutoHeight().Padding(0, 2, 0, 0)[MakeText(LumivaleStyle::TextMuted, Line)];
  return SNew(SHorizontalBox)
         + SHorizontalBox::Slot().AutoWidth().VAlign(VAlign_Top).Padding(0, 2, 12, 0)[
           MakeAvatar(Host.GetFirstName(), Host.GetLastName(), Host.GetEmail(), 36.0f)]
         + SHorizontalBox::Slot().FillWidth(1.0f).VAlign(VAlign_Center)[Names];
}
}  // namespace

void SLumivaleMenu::Construct(const FArguments& InArgs) {
  ILumivaleScreenHost* Host = InArgs._Host;
  auto Column = SNew(SVerticalBox);
  const bool bHeader = Host && Host->IsSignedIn();
  if (bHeader) Column->AddSlot().AutoHeight().Padding(10, 8, 10, 10)[MakeHeader(*Host)];

  if (Host) {
    bool bFirst = true;
    for (FLumivaleAction& Action : MakeMenuActions(*Host, InArgs._Surface)) {
      if (Action.DividerBefore || (bFirst && bHeader)) Column->AddSlot().AutoHeight().Padding(0, 4, 0, 4)[MakeDivider()];
      // The label stays bound to the table, so it follows the state while the menu is up.
      TAttribute<std::string> Label = Action.Label ? TAttribute<std::string>::Create(Action.Label) : TAttribute<std::string>(std::string());
      auto Row = MakeValueRow(Action.Icon, std::move(Label), Action.KeyHint, Action.Danger, ClickFrom(Action.Execute));
      Column->AddSlot().AutoHeight()[Row];
      if (bFirst) FocusWidget = Row;
      bFirst = false;
    }
  }

  const bool bOverModel = InArgs._Surface == LumivaleSurface::MenuOverModel;
  auto Card = MakeCard(MinimumWidth, FMargin(6), Column, /*bMinimumOnly=*/true);
  // Over the list the menu hangs below the top bar at its right end.
  ChildSlot[bOverModel ? MakeCardFrame(LumivaleStyle::Backdrop, HAlign_Center, VAlign_Center, FMargin(0), InArgs._OnClose, Card)
                       : MakeCardFrame(std::string(), HAlign_Right, VAlign_Top, FMargin(0, 58, 16, 0), InArgs._OnClose, Card)];
}
