#pragma once
// Every command the person can give from the menu, the overlay's bottom bar or a single key,
// once, as a row of one table. The table keeps no state: each text, test and effect asks the
// screen host when it is called, so a row built once follows the application (the video
// button reads "stop" as soon as a recording runs). Rows capture the host; a table must not
// outlive the game mode that built it. Game thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Input/Key.h"

class ILumivaleScreenHost;

// Where a row is shown: bits of FLumivaleAction::Surfaces.
namespace LumivaleSurface {
inline constexpr uint8_t MenuOverModels = 1;
inline constexpr uint8_t MenuOverModel = 2;
inline constexpr uint8_t Bar = 4;
}  // namespace LumivaleSurface

struct FLumivaleAction {
  std::string Id;
  // The menu's label, and the bar's when BarLabel is empty; a localised text looked up when called.
  std::function<std::string()> Label;
  // An icon of the style set; the menu's, and the bar's when BarIcon is empty. Empty for none.
  std::string Icon;
  // Shown at the right of the menu row; empty for none.
  std::string KeyHint;
  uint8_t Surfaces = 0;  // 0: key only
  bool DividerBefore = false;
  bool Danger = false;
  // Empty: always available.
  std::function<bool()> IsEnabled;
  std::function<void()> Execute;
  // The command's own key, no modifiers; invalid when it has none.
  FKey Shortcut;
  std::function<std::string()> BarLabel;
  std::function<bool()> IsChecked;
  std::function<std::string()> BarIcon;

  // IsEnabled answers true now (or there is none).
  bool IsAvailable() const { return !IsEnabled || IsEnabled(); }
};

using FLumivaleActions = std::vector<FLumivaleAction>;

// The fourteen rows in table order, every function bound to the host.
FLumivaleActions BuildActionTable(ILumivaleScreenHost& Host);
// The rows shown on the menu of the surface and available now, in table order.
FLumivaleActions MakeMenuActions(ILumivaleScreenHost& Host, uint8_t SurfaceBit);
// The rows shown on the surface whatever their availability (the bar collapses those that are
// not available), in table order.
FLumivaleActions MakeBarActions(ILumivaleScreenHost& Host, uint8_t SurfaceBit);
// The rows with a key of their own.
FLumivaleActions MakeKeyActions(ILumivaleScreenHost& Host);
// Releases the rows (their functions hold the host).
void DestroyActions(FLumivaleActions& Actions);
