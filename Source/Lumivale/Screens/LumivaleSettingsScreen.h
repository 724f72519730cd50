#pragma once
// The settings card: a heading with a close button above a scrolling list of titled panels, one
// control per row of the settings model. It keeps no setting of its own: values are read
// through the rows' getters every frame and every change goes through their setters. Which rows
// show is decided when the card is built. Game thread only; the card must not outlive the game
// mode whose host it was given.
#include <memory>
#include <string>

#include "Slate/Events.h"
#include "Slate/Widgets/CompoundWidget.h"

class ILumivaleScreenHost;
struct FLumivaleSettingsRow;

class SLumivaleSettings : public SCompoundWidget {
 public:
  SLATE_BEGIN_ARGS(SLumivaleSettings) : _Host(nullptr) {}
  SLATE_ARGUMENT(ILumivaleScreenHost*, Host)
  // The close button and a press outside the card.
  SLATE_EVENT(FSimpleDelegate, OnClose)
  SLATE_END_ARGS()

  static constexpr float Width = 560.0f;
  static constexpr float MaxBodyHeight = 760.0f;
  // What the card leaves of a lower window: its padding and some of the view around it.
  static constexpr float WindowMargin = 80.0f;

  void Construct(const FArguments& InArgs);

  // The control of the first shown row that has one; empty when none has.
  std::shared_ptr<SWidget> FocusWidget;
  std::shared_ptr<SWidget> CloseButton;

  // A row's control by its kind, and the widget in it that takes the keyboard (none for texts).
  struct FControl {
    std::shared_ptr<SWidget> Widget;
    std::shared_ptr<SWidget> Focus;
  };
  static FControl MakeRow(const FLumivaleSettingsRow& Row, const std::string& LengthUnit);
};
