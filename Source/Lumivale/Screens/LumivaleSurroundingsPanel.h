#pragma once
// The side panel of the viewed model's surroundings: the room around an interior model, the
// neighbouring building, the look (a preset of the catalogue), the ground, the paved pad, and
// the density and reach of the plants. A view only: the steppers' texts, the chosen look, the
// sliders and which blocks show follow the game mode's getters every frame; every control
// reports to the game mode, which carries the change out. Game thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Slate/Attribute.h"
#include "Slate/Widgets/CompoundWidget.h"
#include "Toolkit/LumivaleChoice.h"
#include "Toolkit/LumivaleKit.h"

class SLumivaleSurroundingsPanel : public SCompoundWidget {
 public:
  // The block flags left unset take the block's default: room and building hidden, pad shown.
  SLATE_BEGIN_ARGS(SLumivaleSurroundingsPanel) {}
  SLATE_ATTRIBUTE(bool, RoomShown)
  SLATE_ATTRIBUTE(std::string, RoomText)
  SLATE_EVENT(FOnStep, OnRoomStep)
  SLATE_ATTRIBUTE(bool, BuildingShown)
  SLATE_ATTRIBUTE(std::string, BuildingText)
  SLATE_EVENT(FOnStep, OnBuildingStep)
  SLATE_ARGUMENT(std::vector<std::string>, Looks)  // fixed while the panel is open
  SLATE_ATTRIBUTE(int32_t, ChosenLook)             // -1: none
  SLATE_EVENT(FOnChosen, OnLookChosen)
  SLATE_ATTRIBUTE(std::string, GroundText)
  SLATE_EVENT(FOnStep, OnGroundStep)
  SLATE_ATTRIBUTE(std::string, PadText)
  SLATE_EVENT(FOnStep, OnPadStep)
  SLATE_ATTRIBUTE(bool, PadShown)
  SLATE_ATTRIBUTE(float, PlantDensity)
  SLATE_EVENT(std::function<void(float)>, OnPlantsChanged)
  SLATE_ATTRIBUTE(float, Reach)
  SLATE_EVENT(std::function<void(float)>, OnReachChanged)
  SLATE_END_ARGS()

  static constexpr float Width = 320.0f;
  // The sliders' ranges and steps: the plant density factor and the reach factor.
  static constexpr float PlantsMin = 0.0f, PlantsMax = 2.0f, PlantsStep = 0.1f;
  static constexpr float ReachMin = 0.5f, ReachMax = 1.5f, ReachStep = 0.05f;

  ~SLumivaleSurroundingsPanel() override = default;
  void Construct(const FArguments& InArgs);
};
