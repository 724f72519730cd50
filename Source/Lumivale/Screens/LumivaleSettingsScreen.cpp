/*
 * Builds the whole card in one pass over the host's settings model: Construct walks the sections,
 * skips the rows that are not shown and has MakeRow pick a widget for each of the others. The
 * widgets are bound to the row's getters and setters, so a changed value needs no rebuild, while
 * the length unit is read once and stays as it was. The first control that can take the keyboard
 * is remembered on the way. The finished list goes into a scroll box whose height follows the
 * window.
 */
#include "Screens/LumivaleSettingsScreen.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "Screens/LumivaleAdapters.h"
#include "Screens/LumivaleScreenFrame.h"
#include "Shell/LumivaleScreenHost.h"
#include "Shell/LumivaleStrings.h"
#include "Shell/LumivaleStyleNames.h"
#include "Slate/SlateApplication.h"
#include "Slate/Widgets/Box.h"
#include "Slate/Widgets/BoxPanel.h"
#include "Slate/Widgets/ScrollBox.h"
#include "Toolkit/LumivaleChoice.h"
#include "Toolkit/LumivaleKit.h"
#include "Toolkit/LumivaleLength.h"
#include "Toolkit/LumivalePalette.h"
#include "Toolkit/LumivaleSwitch.h"
#include "Viewing/LumivaleSettings.h"
#include "Viewing/LumivaleSettingsRows.h"

// Widget and Focus can differ: the switch, length and choice controls name an inner widget for the
// keyboard, a button takes it itself, and a row of any other kind is muted text with a null Focus.
SLumivaleSettings::FControl SLumivaleSettings::MakeRow(const FLumivaleSettingsRow& Row, const std::string& LengthUnit) {
  switch (Row.Kind) {
    case ELumivaleSettingsRowKind::Toggle: {
      auto Switch = SNew(SLumivaleSwitch).IsOn(AttributeFrom<bool>(Row.GetBool)).OnToggled(Row.SetBool);
      return {Switch, Switch->FocusWidget};
    }
    case ELumivaleSettingsRowKind::Number: {
      auto Length = SNew(SLumivaleLength)
                        .Value(AttributeFrom<int32_t>(Row.GetNumber))
                        .Min(Row.Min)
                        .Max(Row.Max)
                        .Step(Row.Step)
                        .Unit(LengthUnit)
                        .OnChanged(Row.SetNumber);
      return {Length, Length->FocusWidget};
    }
    case ELumivaleSettingsRowKind::Choice: {
      // The option names are read once; the chosen one follows the getter.
      std::vector<std::string> Options;
      // A label without a getter becomes an empty name instead of being skipped, so an option's
      // position stays equal to its index in ChoiceLabels.
      for (const auto& Label : Row.ChoiceLabels) Options.push_back(Label ? Label() : std::string());
      auto Choice = SNew(SLumivaleChoice).Options(Options).Chosen(AttributeFrom<int32_t>(Row.GetChoice)).OnChosen(Row.SetChoice);
      return {Choice, Choice->FocusWidget};
    }
    case ELumivaleSettingsRowKind::Button: {
      auto Button = MakeButton(ELumivaleButtonKind::Ghost, AttributeFrom<std::string>(Row.ValueText), ClickFrom(Row.OnPress));
      if (Row.bDanger) Button->SetForegroundColor(FSlateColor(LumivalePalette::Danger));
      return {Button, Button};
    }
    default:
      return {MakeText(LumivaleStyle::TextMuted, AttributeFrom<std::string>(Row.ValueText)), nullptr};
  }
}

void SLumivaleSettings::Construct(const FArguments& InArgs) {
  ILumivaleScreenHost* Host = InArgs._Host;
  auto Sections = SNew(SVerticalBox);
  // Without a host the card still gets its heading and close button, over an empty list.
  if (Host) {
    const std::string Unit = Host->GetLengthUnit();
    for (const FLumivaleSettingsSection& Section : FLumivaleSettings::BuildRows(*Host)) {
      std::vector<std::shared_ptr<SWidget>> Rows;
      for (const FLumivaleSettingsRow& Row : Section.Rows) {
        if (!Row.IsShown()) continue;
        FControl Control = MakeRow(Row, Unit);
        // Text rows return a null Focus, so the search goes on until a row offers a real one;
        // later rows leave it alone.
        if (!FocusWidget) FocusWidget = Control.Focus;
        // The leading :: is needed: inside this class a plain MakeRow finds the static member,
        // which takes other arguments.
        Rows.push_back(::MakeRow(AttributeFrom<std::string>(Row.Label), Control.Widget));
      }
      // A section with nothing to show leaves no empty panel.
      if (!Rows.empty()) Sections->AddSlot().AutoHeight().Padding(0, 0, 0, 20)[MakeListPanel(AttributeFrom<std::string>(Section.Title), Rows)];
    }
  }

  const FSimpleDelegate OnClose = InArgs._OnClose;
  CloseButton = MakeButton(ELumivaleButtonKind::Ghost, LocalText("closeSettings"), ClickFrom(OnClose), "x", false);
  auto Heading = SNew(SHorizontalBox)
                 + SHorizontalBox::Slot().FillWidth(1.0f).VAlign(VAlign_Center)[MakeText(LumivaleStyle::TextHeading, LocalText("settings"))]
                 + SHorizontalBox::Slot().AutoWidth().VAlign(VAlign_Center)[CloseButton];
  auto Scroll = SNew(SScrollBox);
  Scroll->AddSlot()[Sections];
  // Taller content scrolls; in a window lower than the card the list gives way too, so the
  // heading and its close button stay on screen.
  const auto BodyHeight = TAttribute<std::optional<float>>::Create([] {
    // Before Slate is up the height counts as 0, which leads to the fallback below.
    const float WindowHeight = FSlateApplication::IsInitialized() ? static_cast<float>(FSlateApplication::Get().GetWindowSize().Y) : 0.0f;
    const float Room = WindowHeight - WindowMargin;
    // A window 1000 high leaves 920, so the cap stays 760; one 600 high gives 520. At 80 or less
    // no room is left, and the full 760 is used instead of a zero or negative cap.
    return std::optional<float>(Room > 0 ? std::min(MaxBodyHeight, Room) : MaxBodyHeight);
  });
  auto Body = SNew(SBox).MaxDesiredHeight(BodyHeight)[
    SNew(SVerticalBox)
    + SVerticalBox::Slot().AutoHeight().Padding(0, 0, 0, 18)[Heading]
    + SVerticalBox::Slot().FillHeight(1.0f)[Scroll]];
  auto Card = MakeCard(Width, FMargin(24, 18, 24, 4), Body, /*bMinimumOnly=*/false);
  ChildSlot[MakeCardFrame(LumivaleStyle::Backdrop, HAlign_Center, VAlign_Center, FMargin(0), OnClose, Card)];
}
