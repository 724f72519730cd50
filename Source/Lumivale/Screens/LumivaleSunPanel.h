#pragma once
// The side panel of the sun over the viewed model: the local time of day (a stepper of a
// quarter hour and an hour, and a slider over the whole day in minutes), the date (a stepper of
// a day and a month) and the place line. A view only: its texts and the slider follow the
// game mode's getters every frame, and every control reports to the game mode, which decides
// what a step means. Game thread only.
#include <cstdint>
#include <functional>
#include <string>

#include "Slate/Attribute.h"
#include "Slate/Widgets/CompoundWidget.h"
#include "Toolkit/LumivaleKit.h"

class SLumivaleSunPanel : public SCompoundWidget {
 public:
  SLATE_BEGIN_ARGS(SLumivaleSunPanel) : _TimeOfDay(0.0f) {}
  SLATE_ATTRIBUTE(float, TimeOfDay)  // local hours, 0 to 24
  SLATE_ATTRIBUTE(std::string, TimeText)
  SLATE_ATTRIBUTE(std::string, DateText)
  SLATE_ARGUMENT(std::string, PlaceText)  // fixed while the panel is open
  SLATE_EVENT(std::function<void(float)>, OnTimeChanged)
  SLATE_EVENT(FOnStep, OnTimeStep)
  SLATE_EVENT(FOnStep, OnTimeBigStep)
  SLATE_EVENT(FOnStep, OnDateStep)
  SLATE_EVENT(FOnStep, OnDateBigStep)
  SLATE_END_ARGS()

  static constexpr float Width = 320.0f;
  // The slider moves in whole minutes.
  static constexpr float MinuteStep = 1.0f / 60.0f;

  ~SLumivaleSunPanel() override = default;
  void Construct(const FArguments& InArgs);
};
