// The surroundings panel in the flows: opening and closing it, the texts and the chosen look it
// shows, and its changes: a look, a ground, a pad, the room and the building at once, the plant
// and reach sliders 0.3 s after they stop moving. The choices live here until the next model is
// placed. Game thread only.
#include "Shell/LumivaleGameMode.h"

#include "Core/Utf8.h"
#include "Scene/LumivaleBuilding.h"
#include "Scene/LumivaleRoom.h"
#include "Scene/LumivaleScene.h"
#include "Scene/LumivaleSurroundings.h"
#include "Screens/LumivaleSurroundingsPanel.h"
#include "Shell/LumivaleStrings.h"
#include "Toolkit/LumivaleLayers.h"

namespace {
// The effective settings' ground surface, or the empty id.
std::string GroundIdOf(const std::optional<FSurroundingsSettings>& Settings) { return Settings ? Settings->Ground : std::string(); }

// The effective settings' pad surface, or the empty id for no pad.
std::string PadIdOf(const std::optional<FSurroundingsSettings>& Settings) {
  // Missing settings and settings without a pad both give the empty id, which is also the first
  // entry of the pad list the panel steps through, so "no pad" is found there like a surface.
  return Settings && Settings->Pad ? Settings->Pad->Surface : std::string();
}
}  // namespace

// Finds the first entry equal to Current, ignoring ASCII case, and moves Direction places from it.
// With three entries, one step forward from index 2 gives 3, which wraps to 0; one step back from
// index 0 gives -1, which wraps to 2.
std::string ALumivaleGameMode::StepInList(const std::vector<std::string>& List, const std::string& Current, int32_t Direction) {
  const int32_t Count = static_cast<int32_t>(List.size());
  // Wrapped divides by Count, so an empty list has to leave before it is used.
  if (Count == 0) return std::string();
  // Steps wrap around at both ends.
  const auto Wrapped = [Count](int64_t Index) { return static_cast<size_t>((Index % Count + Count) % Count); };
  // The index is widened to 64 bits before Direction is added, so the sum cannot overflow. When no
  // entry matches, three entries and Direction -1 give -1 + 3 = 2, the last one, and Direction 1
  // gives 0.
  for (int32_t I = 0; I < Count; ++I)
    if (EqualsIgnoreCaseAscii(List[I], Current)) return List[Wrapped(static_cast<int64_t>(I) + Direction)];
  // From a value not in the list, one step forward lands on the first element, one back on the last.
  return List[Wrapped(Direction < 1 ? static_cast<int64_t>(Direction) + Count : static_cast<int64_t>(Direction) - 1)];
}

// The fallback covers the empty id as well as an id the catalogue does not find, so callers need
// not tell the two apart.
std::string ALumivaleGameMode::SurfaceText(const std::string& SurfaceId, const std::string& Fallback) {
  const FSurroundingsSurface* Surface = FindSurface(GetCatalogue(), SurfaceId);
  return Surface ? LocalTextOfString(Surface->Word) : Fallback;
}

// The count turns into a bool: one part is enough, and without a live scene the answer is false.
bool ALumivaleGameMode::HasRoomParts() const {
  const ALumivaleScene* Live = Scene.Get();
  return Live && CountRoomParts(*Live);
}

// An unset choice counts as on, but a scene without room parts makes the answer false whatever was
// chosen.
bool ALumivaleGameMode::IsRoomOn() const { return RoomChoice.value_or(true) && HasRoomParts(); }

// The look picked in the panel goes first, then the preset named by the model's own settings, then
// the plain look. The result indexes the catalogue's presets, the same order in which
// ToggleSurroundingsPanel fills the list of looks.
int32_t ALumivaleGameMode::CurrentLookIndex() const {
  const FSurroundingsCatalogue& Catalogue = GetCatalogue();
  std::string Wanted;
  if (LookOverride) {
    Wanted = *LookOverride;
  } else if (const std::optional<FSurroundingsSettings> Model = GetModelSurroundings()) {
    Wanted = Model->Preset;
  } else {
    // Without settings of its own the model stands on the plain look, when the catalogue has one.
    for (const FSurroundingsPreset& Preset : Catalogue.Presets) {
      const FSurroundingsSettings& S = Preset.Settings;
      // Plain means no ground, no pad and no layers; the first such preset wins.
      if (S.Ground.empty() && !S.Pad && S.Layers.empty()) {
        Wanted = Preset.Id;
        break;
      }
    }
  }
  for (size_t I = 0; I < Catalogue.Presets.size(); ++I)
    if (EqualsIgnoreCaseAscii(Catalogue.Presets[I].Id, Wanted)) return static_cast<int32_t>(I);
  // Reached when the wanted id is not in the catalogue, for instance a model naming an unknown
  // preset. It does not fall back to the plain look, so no look is marked as chosen.
  return -1;
}

void ALumivaleGameMode::OnLookChosen(int32_t Index) {
  const FSurroundingsCatalogue& Catalogue = GetCatalogue();
  if (Index < 0 || Index >= static_cast<int32_t>(Catalogue.Presets.size())) return;
  // The id is kept, not the index; CurrentLookIndex looks it up again each time.
  LookOverride = Catalogue.Presets[static_cast<size_t>(Index)].Id;
  // The look brings its own ground and pad.
  GroundOverride.reset();
  PadOverride.reset();
  ApplySurroundingsChoices();
}

std::string ALumivaleGameMode::GroundText() const {
  return SurfaceText(GroundIdOf(GetSurroundingsSettings()), LocalText("surroundingsGroundOfLook"));
}

// The step starts from the ground in effect, not from GroundOverride, so it also works while no
// override is set. Unlike the pad list, this one gets no empty entry added; choosing a look is
// what clears the override here.
void ALumivaleGameMode::OnGroundStep(int32_t Direction) {
  const FSurroundingsCatalogue& Catalogue = GetCatalogue();
  if (Catalogue.SurfaceIds.empty()) return;
  GroundOverride = StepInList(Catalogue.SurfaceIds, GroundIdOf(GetSurroundingsSettings()), Direction);
  ApplySurroundingsChoices();
}

std::string ALumivaleGameMode::PadText() const { return SurfaceText(PadIdOf(GetSurroundingsSettings()), LocalText("surroundingsPadNone")); }

// The first entry of PadChoices is the empty id, so PadOverride can be set and yet empty: that is
// a chosen "no pad", whereas a reset override means nothing was chosen. With three entries, a step
// back from no pad goes to index 2.
void ALumivaleGameMode::OnPadStep(const std::vector<std::string>& PadChoices, int32_t Direction) {
  if (PadChoices.empty()) return;
  PadOverride = StepInList(PadChoices, PadIdOf(GetSurroundingsSettings()), Direction);
  ApplySurroundingsChoices();
}

std::string ALumivaleGameMode::RoomText() const { return LocalText(IsRoomOn() ? "surroundingsRoomOn" : "surroundingsRoomOff"); }

void ALumivaleGameMode::OnRoomToggle() {
  // Negates what the panel shows, not the stored choice. With room parts and no choice yet,
  // IsRoomOn is true and the first press stores false.
  RoomChoice = !IsRoomOn();
  ApplySurroundingsChoices();
  UpdateRoom();
}

// The row needs a building in the model's own settings and no room standing; a missing room actor
// counts as no room.
bool ALumivaleGameMode::CanChooseBuilding() const {
  const std::optional<FSurroundingsSettings> Model = GetModelSurroundings();
  const ALumivaleRoom* TheRoom = Room.Get();
  return Model && Model->Building && !(TheRoom && TheRoom->HasRoom());
}

// The order decides which text wins: a building switched off reads as none even if it failed, and
// a failure goes before loading. The name is asked for only once the building stands, and an empty
// name reads as none.
std::string ALumivaleGameMode::BuildingText() const {
  const ALumivaleBuilding* Neighbour = Building.Get();
  if (!Neighbour || BuildingChoice == std::optional<bool>(false)) return LocalText("surroundingsBuildingNone");
  switch (Neighbour->GetFailure()) {
    case EBuildingFailure::TooLarge: return LocalText("surroundingsBuildingTooLarge");
    case EBuildingFailure::NotLoaded: return LocalText("surroundingsBuildingNotLoaded");
    case EBuildingFailure::None: break;
  }
  if (Neighbour->IsLoading()) return LocalText("surroundingsBuildingLoading");
  const std::string Name = Neighbour->IsStood() ? Neighbour->BuildingName() : std::string();
  return Name.empty() ? LocalText("surroundingsBuildingNone") : Name;
}

void ALumivaleGameMode::OnBuildingToggle() {
  // Flips the stored choice, not the text shown, so a press while a failure is displayed switches
  // the building off and the next press switches it on again. Unset counts as on.
  const bool bOn = !BuildingChoice.value_or(true);
  BuildingChoice = bOn;
  // Set only when switching on; switching off also ends a wait that is still open.
  bAwaitingBuilding = bOn;
  ApplySurroundingsChoices();
  RefreshShotsPanel();
}

bool ALumivaleGameMode::IsSurroundingsPanelOpen() const { return IsPanelShown(SurroundingsPanel); }

void ALumivaleGameMode::ToggleSurroundingsPanel() {
  CloseMenu();
  if (IsSurroundingsPanelOpen()) {
    CloseSurroundingsPanel();
    return;
  }
  // Opening needs the layers and a visible overlay; closing, above, needs neither.
  if (!Layers || !IsOverlayShown()) return;
  const FSurroundingsCatalogue& Catalogue = GetCatalogue();
  std::vector<std::string> Looks;
  for (const FSurroundingsPreset& Preset : Catalogue.Presets) Looks.push_back(LocalTextOfString(Preset.Word));
  // The pad list is taken now: no pad, then the catalogue's pad surfaces.
  std::vector<std::string> PadChoices{std::string()};
  PadChoices.insert(PadChoices.end(), Catalogue.PadSurfaceIds.begin(), Catalogue.PadSurfaceIds.end());

  // The panel calls the functions below long after this method has returned. Each one therefore
  // resolves the weak pointer at every call, and without a game mode a getter gives a neutral
  // value and a handler does nothing.
  TWeakObjectPtr<ALumivaleGameMode> Weak(this);
  const auto Text = [Weak](std::string (ALumivaleGameMode::*Getter)() const) {
    return TAttribute<std::string>::Create([Weak, Getter] {
      const auto* Mode = Weak.Get();
      return Mode ? (Mode->*Getter)() : std::string();
    });
  };
  const auto Step = [Weak](void (ALumivaleGameMode::*Handler)(int32_t)) {
    return [Weak, Handler](int32_t Direction) {
      if (auto* Mode = Weak.Get()) (Mode->*Handler)(Direction);
    };
  };
  // The direction is dropped because a row with two states flips the same way for either step.
  const auto Toggle = [Weak](void (ALumivaleGameMode::*Handler)()) {
    return [Weak, Handler](int32_t) {
      if (auto* Mode = Weak.Get()) (Mode->*Handler)();
    };
  };
  // A slider's factor is kept at once and applied once it has rested for a moment.
  const auto Factor = [Weak](float ALumivaleGameMode::*Field) {
    return [Weak, Field](float Value) {
      if (auto* Mode = Weak.Get()) {
        Mode->*Field = Value;
        Mode->ScheduleSurroundingsApply();
      }
    };
  };
  // Reads the same field that Factor writes at once, so the slider shows the new value during the
  // wait before it is applied.
  const auto FactorValue = [Weak](float ALumivaleGameMode::*Field) {
    return TAttribute<float>::Create([Weak, Field] {
      const auto* Mode = Weak.Get();
      return Mode ? Mode->*Field : 1.0f;
    });
  };
  // bGone is the answer once the game mode no longer exists.
  const auto Flag = [Weak](bool (ALumivaleGameMode::*Getter)() const, bool bGone) {
    return TAttribute<bool>::Create([Weak, Getter, bGone] {
      const auto* Mode = Weak.Get();
      return Mode ? (Mode->*Getter)() : bGone;
    });
  };

  // The texts, flags and values are attributes bound to getters, so a change made by a handler
  // needs no rebuilding of the panel. Only the looks and the pad choices are fixed when it is
  // built.
  SurroundingsPanel = SNew(SLumivaleSurroundingsPanel)
                          .RoomShown(Flag(&ALumivaleGameMode::HasRoomParts, false))
                          .RoomText(Text(&ALumivaleGameMode::RoomText))
                          .OnRoomStep(Toggle(&ALumivaleGameMode::OnRoomToggle))
                          .BuildingShown(Flag(&ALumivaleGameMode::CanChooseBuilding, false))
                          .BuildingText(Text(&ALumivaleGameMode::BuildingText))
                          .OnBuildingStep(Toggle(&ALumivaleGameMode::OnBuildingToggle))
                          .Looks(std::move(Looks))
                          .ChosenLook(TAttribute<int32_t>::Create([Weak] {
                            const auto* Mode = Weak.Get();
                            return Mode ? Mode->CurrentLookIndex() : -1;
                          }))
                          .OnLookChosen(Step(&ALumivaleGameMode::OnLookChosen))
                          .GroundText(Text(&ALumivaleGameMode::GroundText))
                          .OnGroundStep(Step(&ALumivaleGameMode::OnGroundStep))
                          .PadText(Text(&ALumivaleGameMode::PadText))
                          .OnPadStep([Weak, PadChoices](int32_t Direction) {
                            // The lambda owns a copy of the list, since the local one ends with
                            // this method.
                            if (auto* Mode = Weak.Get()) Mode->OnPadStep(PadChoices, Direction);
                          })
                          .PadShown(TAttribute<bool>::Create([Weak] {
                            const auto* Mode = Weak.Get();
                            const ALumivaleSurroundings* Outdoors = Mode ? Mode->Surroundings.Get() : nullptr;
                            // The pad row disappears only when live surroundings report a plot
                            // rectangle; without surroundings it stays.
                            return !(Outdoors && Outdoors->HasPlotRect());
                          }))
                          .PlantDensity(FactorValue(&ALumivaleGameMode::PlantsFactor))
                          .OnPlantsChanged(Factor(&ALumivaleGameMode::PlantsFactor))
                          .Reach(FactorValue(&ALumivaleGameMode::ReachFactor))
                          .OnReachChanged(Factor(&ALumivaleGameMode::ReachFactor));
  ShowClosablePanel(SurroundingsPanel, &ALumivaleGameMode::CloseSurroundingsPanel, 0, -1);
}

// Leaves the overrides and both slider factors alone, so a reopened panel shows the same choices.
void ALumivaleGameMode::CloseSurroundingsPanel() { ClosePanel(SurroundingsPanel); }
