/*
 * Builds the application's commands as a table of rows and hands out the subsets that the menu,
 * the bar and the keyboard need. BuildActionTable makes the rows with Row, then passes each
 * through CompleteRow, which adds shortcuts, bar texts and checked states by id. The three Make
 * functions each build a fresh table and move the matching rows out of it. The small helpers wrap
 * host methods in closures, so a row holds a pointer to the host and no copy of its state.
 */
#include "Toolkit/LumivaleActions.h"

#include <utility>

#include "Shell/LumivaleScreenHost.h"
#include "Shell/LumivaleStrings.h"

namespace {
using Getter = bool (ILumivaleScreenHost::*)() const;
using Command = void (ILumivaleScreenHost::*)();

// A label that looks its key up when it is read, so a change of language reaches built rows.
std::function<std::string()> TextOf(std::string Key) {
  return [Key = std::move(Key)] { return LocalText(Key); };
}

// Binds a host query to be asked on each call; the answer is not stored. The host is held as a
// plain pointer and must outlive the closure.
std::function<bool()> Ask(ILumivaleScreenHost* Host, Getter Test) {
  return [Host, Test] { return (Host->*Test)(); };
}

std::function<void()> Run(ILumivaleScreenHost* Host, Command Do) {
  return [Host, Do] { (Host->*Do)(); };
}

// Sets the fields that the table spells out for each row. Shortcut, KeyHint, Danger, BarLabel,
// BarIcon and IsChecked keep their defaults until later code fills them.
FLumivaleAction Row(std::string Id, std::function<std::string()> Label, std::string Icon, uint8_t Surfaces, bool bDivider,
                    std::function<bool()> IsEnabled, std::function<void()> Execute) {
  FLumivaleAction Action;
  Action.Id = std::move(Id);
  Action.Label = std::move(Label);
  Action.Icon = std::move(Icon);
  Action.Surfaces = Surfaces;
  Action.DividerBefore = bDivider;
  Action.IsEnabled = std::move(IsEnabled);
  Action.Execute = std::move(Execute);
  return Action;
}

// The bar's and the keys' fields, completed by id after the rows are made.
void CompleteRow(FLumivaleAction& Action, ILumivaleScreenHost* Host) {
  // Ids are matched as exact text. If an id is changed in the table but not here, the row still
  // builds but silently loses its key, bar text or checked state.
  const std::string& Id = Action.Id;
  if (Id == "takePicture") {
    Action.Shortcut = FKey("P");
    Action.BarLabel = TextOf("barPicture");
  } else if (Id == "recordVideo") {
    Action.Shortcut = FKey("R");
    // While recording, the same row reads as stop and shows as checked, because its command
    // toggles.
    Action.BarLabel = [Host] { return LocalText(Host->IsRecording() ? "barStop" : "barVideo"); };
    Action.IsChecked = Ask(Host, &ILumivaleScreenHost::IsRecording);
  } else if (Id == "hideInterface") {
    Action.Shortcut = FKey("H");
  } else if (Id == "sun") {
    Action.IsChecked = Ask(Host, &ILumivaleScreenHost::IsSunPanelOpen);
  } else if (Id == "surroundings") {
    Action.IsChecked = Ask(Host, &ILumivaleScreenHost::IsSurroundingsPanelOpen);
  } else if (Id == "shots") {
    Action.IsChecked = Ask(Host, &ILumivaleScreenHost::IsShotsPanelOpen);
  } else if (Id == "move") {
    // The bar names the mode the person is in, and shows it as on while flying.
    Action.BarLabel = [Host] { return LocalText(Host->IsFlying() ? "keysFly" : "keysWalk"); };
    Action.BarIcon = [Host] { return std::string(Host->IsFlying() ? "plane" : "footprints"); };
    Action.IsChecked = Ask(Host, &ILumivaleScreenHost::IsFlying);
  } else if (Id == "keys") {
    Action.BarLabel = TextOf("barHelp");
    Action.IsChecked = Ask(Host, &ILumivaleScreenHost::IsKeysPanelOpen);
  }
}
}  // namespace

FLumivaleActions BuildActionTable(ILumivaleScreenHost& HostRef) {
  ILumivaleScreenHost* Host = &HostRef;
  using H = ILumivaleScreenHost;
  namespace S = LumivaleSurface;
  const auto OverlayShown = Ask(Host, &H::IsOverlayShown);
  // Joins a second test to the overlay test. The overlay is asked first, so the second query does
  // not run while the overlay is hidden.
  const auto OverlayShownAnd = [Host](Getter Test) {
    return [Host, Test] { return Host->IsOverlayShown() && (Host->*Test)(); };
  };

  FLumivaleActions Rows;
  Rows.reserve(14);
  Rows.push_back(Row("backToModels", [Host] { return LocalText(Host->IsSignedIn() ? "menuBackToModels" : "menuBackToDemos"); }, "layout-grid",
                     S::MenuOverModel, false, nullptr, Run(Host, &H::CloseModel)));
  // No picture can be taken while a video is recording. The label is null because this row appears
  // only on the bar, where CompleteRow supplies BarLabel.
  Rows.push_back(Row("takePicture", nullptr, "camera", S::Bar, true,
                     [Host] { return Host->IsOverlayShown() && !Host->IsRecording(); }, Run(Host, &H::TakePicture)));
  // Stays enabled during a recording, since the same command has to stop it.
  Rows.push_back(Row("recordVideo", nullptr, "video", S::Bar, false, OverlayShown, Run(Host, &H::ToggleVideoRecording)));
  Rows.push_back(Row("move", nullptr, "move-3d", S::Bar, true, OverlayShown, Run(Host, &H::ToggleWalkFly)));
  Rows.push_back(Row("sun", TextOf("menuSun"), "sun", S::Bar, false, OverlayShownAnd(&H::HasSun), Run(Host, &H::ToggleSunPanel)));
  Rows.push_back(Row("surroundings", TextOf("menuSurroundings"), "trees", S::Bar, false, OverlayShown, Run(Host, &H::ToggleSurroundingsPanel)));
  Rows.push_back(Row("shots", TextOf("menuShots"), "clapperboard", S::Bar, false, OverlayShown, Run(Host, &H::ToggleShotsPanel)));
  // Surfaces is 0, so the menu and bar filters both drop this row. It is reached only through the
  // H key set in CompleteRow, and so needs neither label nor icon.
  Rows.push_back(Row("hideInterface", nullptr, std::string(), 0, false, OverlayShown, Run(Host, &H::ToggleControls)));
  Rows.push_back(Row("settings", TextOf("settings"), "settings", S::MenuOverModels | S::MenuOverModel, true, nullptr, Run(Host, &H::ShowSettings)));
  Rows.push_back(Row("keys", TextOf("menuHelp"), "circle-question-mark", S::MenuOverModels | S::MenuOverModel | S::Bar, false, nullptr,
                     Run(Host, &H::ToggleKeysPanel)));
  Rows.push_back(Row("openMenu", TextOf("barMenu"), "menu", S::Bar, false, OverlayShown, Run(Host, &H::OpenMenu)));
  // This row and signOut have opposite tests, so a menu shows one of the two. Both ask for a
  // divider, which keeps the separation whichever one appears.
  Rows.push_back(Row("signIn", TextOf("signIn"), "log-in", S::MenuOverModels | S::MenuOverModel, true, [Host] { return !Host->IsSignedIn(); },
                     Run(Host, &H::LeaveToSignIn)));
  Rows.push_back(Row("signOut", TextOf("signOut"), "log-out", S::MenuOverModels | S::MenuOverModel, true, Ask(Host, &H::IsSignedIn),
                     Run(Host, &H::SignOut)));
  // Applies to the row pushed last, so it must stay directly after signOut.
  Rows.back().Danger = true;
  Rows.push_back(Row("quit", TextOf("menuQuit"), "power", S::MenuOverModels | S::MenuOverModel, false, nullptr, Run(Host, &H::Quit)));
  // The quit key belongs to the window system, so the row names it without binding it.
  Rows.back().KeyHint = "Alt+F4";

  for (FLumivaleAction& Action : Rows) CompleteRow(Action, Host);
  return Rows;
}

// Availability is tested once, as the list is made, so a menu must be built anew to follow a
// change of state. For a signed-in person over a model (bit 2) the result is backToModels,
// settings, keys, signOut and quit; signIn has the bit but fails its test.
FLumivaleActions MakeMenuActions(ILumivaleScreenHost& Host, uint8_t SurfaceBit) {
  FLumivaleActions Out;
  for (FLumivaleAction& Action : BuildActionTable(Host))
    if ((Action.Surfaces & SurfaceBit) != 0 && Action.IsAvailable()) Out.push_back(std::move(Action));
  return Out;
}

// Unavailable rows are kept with their IsEnabled test, so the bar can show or collapse them later
// without a new table. The keys row has surfaces 1 + 2 + 4 = 7, and 7 & 4 is not zero, so it
// appears here as well as in both menus.
FLumivaleActions MakeBarActions(ILumivaleScreenHost& Host, uint8_t SurfaceBit) {
  FLumivaleActions Out;
  for (FLumivaleAction& Action : BuildActionTable(Host))
    if ((Action.Surfaces & SurfaceBit) != 0) Out.push_back(std::move(Action));
  return Out;
}

// Yields takePicture, recordVideo and hideInterface. Quit is left out because it has only a
// KeyHint. Availability is not checked here, so the caller has to ask IsAvailable when the key is
// pressed.
FLumivaleActions MakeKeyActions(ILumivaleScreenHost& Host) {
  FLumivaleActions Out;
  for (FLumivaleAction& Action : BuildActionTable(Host))
    if (Action.Shortcut.IsValid()) Out.push_back(std::move(Action));
  return Out;
}

void DestroyActions(FLumivaleActions& Actions) { Actions.clear(); }
