// The one settings model of the program: account, walking, picture and window, about.
#include "Viewing/LumivaleSettingsRows.h"

#include <ctime>

#include "Core/Printf.h"
#include "Shell/LumivaleScreenHost.h"
#include "Shell/LumivaleStrings.h"
#include "Viewing/LumivaleSettings.h"
#include "Viewing/LumivaleUpscaler.h"

namespace {

using ERow = ELumivaleSettingsRowKind;

// Looks the text up at each call, not when the row is built. Only the pointer to the key is kept,
// so the key must outlive the row, as string literals do.
std::function<std::string()> Text(const char* Key) {
  return [Key] { return LocalText(Key); };
}

// Fills in what every kind of row shares. The remaining functions stay empty until the caller sets
// those its kind needs.
FLumivaleSettingsRow Row(const char* Id, ERow Kind, const char* LabelKey) {
  FLumivaleSettingsRow Row;
  Row.Id = Id;
  Row.Kind = Kind;
  Row.Label = Text(LabelKey);
  return Row;
}

FLumivaleSettingsRow TextRow(const char* Id, const char* LabelKey, std::function<std::string()> Value,
                             std::function<bool()> IsVisible = {}) {
  FLumivaleSettingsRow R = Row(Id, ERow::Text, LabelKey);
  R.ValueText = std::move(Value);
  R.IsVisible = std::move(IsVisible);
  return R;
}

// The host's answer is shown; the row only while that answer is not empty.
FLumivaleSettingsRow HostTextRow(const char* Id, const char* LabelKey, ILumivaleScreenHost& Host, std::string (ILumivaleScreenHost::*Get)() const,
                                 bool bOnlyWhenSet) {
  // The rows keep a pointer to the host, not a copy, so the host must outlive every row built from
  // it.
  ILumivaleScreenHost* H = &Host;
  auto Value = [H, Get] { return (H->*Get)(); };
  // The visibility test asks the host the same question as the value does, so the two cannot
  // disagree about which text is meant. Passing nullptr gives an empty function, which means
  // always shown.
  return TextRow(Id, LabelKey, Value, bOnlyWhenSet ? std::function<bool()>([Value] { return !Value().empty(); }) : nullptr);
}

// The member pointer lets one function serve any whole-number walk setting. Reading takes the
// effective settings, and writing edits just that field, so the other walk settings keep their
// values.
FLumivaleSettingsRow WalkNumberRow(ILumivaleScreenHost& Host, const char* Id, const char* LabelKey, int32_t Min, int32_t Max, int32_t Step,
                                   int32_t FLumivaleWalkSettings::*Field) {
  ILumivaleScreenHost* H = &Host;
  FLumivaleSettingsRow R = Row(Id, ERow::Number, LabelKey);
  R.Min = Min;
  R.Max = Max;
  R.Step = Step;
  R.GetNumber = [Field] { return FLumivaleSettings::GetWalkSettings().*Field; };
  R.SetNumber = [H, Field](int32_t Value) {
    FLumivaleSettings::ChangeWalkSettings(*H, [Field, Value](FLumivaleWalkSettings& Settings) { Settings.*Field = Value; });
  };
  return R;
}

// Case is ignored and at most one occurrence is removed: "ABc" without the prefix "ab" gives "c".
// A text shorter than the prefix comes back unchanged.
std::string StripPrefix(std::string Text, const std::string& Prefix) {
  if (Text.size() >= Prefix.size() && FJson::EqualsIgnoreCase(std::string_view(Text).substr(0, Prefix.size()), Prefix)) Text.erase(0, Prefix.size());
  return Text;
}

int LocalYear() {
  const std::time_t Now = std::time(nullptr);
  std::tm Local{};
  localtime_r(&Now, &Local);
  // tm_year counts from 1900, so 100 stands for the year 2000.
  return Local.tm_year + 1900;
}

FLumivaleSettingsSection AccountSection(ILumivaleScreenHost& Host) {
  ILumivaleScreenHost* H = &Host;
  FLumivaleSettingsSection S{"account", Text("sectionAccount"), {}};
  // Name and email stay visible even when empty, while the company and server rows disappear when
  // the host has no text for them.
  S.Rows.push_back(HostTextRow("name", "rowName", Host, &ILumivaleScreenHost::GetDisplayName, false));
  S.Rows.push_back(HostTextRow("email", "rowEmail", Host, &ILumivaleScreenHost::GetEmail, false));
  S.Rows.push_back(HostTextRow("company", "rowCompany", Host, &ILumivaleScreenHost::GetOrganizationName, true));
  S.Rows.push_back(HostTextRow("server", "server", Host, &ILumivaleScreenHost::GetServerName, true));
  FLumivaleSettingsRow Keep = Row("keepSignedIn", ERow::Toggle, "keepSignedIn");
  Keep.IsVisible = [H] { return H->AlwaysTrue(); };
  Keep.GetBool = [H] { return H->IsKeepSignedIn(); };
  Keep.SetBool = [H](bool bKeep) { H->SetKeepSignedIn(bKeep); };
  S.Rows.push_back(std::move(Keep));
  FLumivaleSettingsRow SignOut = Row("signOut", ERow::Button, "rowSession");
  SignOut.ValueText = Text("signOut");
  SignOut.OnPress = [H] { H->SignOut(); };
  SignOut.bDanger = true;
  S.Rows.push_back(std::move(SignOut));
  return S;
}

FLumivaleSettingsSection WalkingSection(ILumivaleScreenHost& Host) {
  ILumivaleScreenHost* H = &Host;
  FLumivaleSettingsSection S{"walking", Text("sectionWalking"), {}};
  // Eye height runs from 0.9 m to 2.2 m in steps of 5 cm, and the pace from 0.5 to 12 metres a
  // second in steps of a quarter metre.
  S.Rows.push_back(WalkNumberRow(Host, "eyeHeight", "rowEyeHeight", 900, 2200, 50, &FLumivaleWalkSettings::EyeHeightMm));
  S.Rows.push_back(WalkNumberRow(Host, "walkPace", "rowWalkPace", 500, 12000, 250, &FLumivaleWalkSettings::WalkPaceMmPerSecond));
  FLumivaleSettingsRow Walls = Row("solidWalls", ERow::Toggle, "rowSolidWalls");
  Walls.GetBool = [] { return FLumivaleSettings::GetWalkSettings().bSolidWalls; };
  Walls.SetBool = [H](bool bSolid) {
    FLumivaleSettings::ChangeWalkSettings(*H, [bSolid](FLumivaleWalkSettings& Settings) { Settings.bSolidWalls = bSolid; });
  };
  S.Rows.push_back(std::move(Walls));
  return S;
}

FLumivaleSettingsSection PictureAndWindowSection(ILumivaleScreenHost& Host) {
  ILumivaleScreenHost* H = &Host;
  FLumivaleSettingsSection S{"pictureAndWindow", Text("sectionPictureAndWindow"), {}};
  FLumivaleSettingsRow Window = Row("window", ERow::Choice, "rowDisplay");
  // The order is fixed by SetDisplayMode, which takes the option's index directly: 0 is the window
  // and 1 is full screen.
  Window.ChoiceLabels = {Text("choiceWindow"), Text("choiceFullScreen")};
  Window.GetChoice = [] { return FLumivaleSettings::IsFullScreen() ? 1 : 0; };
  Window.SetChoice = [](int32_t Index) { FLumivaleSettings::SetDisplayMode(Index); };
  S.Rows.push_back(std::move(Window));
  FLumivaleSettingsRow Quality = Row("quality", ERow::Choice, "rowQuality");
  // The labels stand in the order of levels 0 to 3. Moving one would make the row apply a
  // different level from the one it names.
  Quality.ChoiceLabels = {Text("qualityLow"), Text("qualityMedium"), Text("qualityHigh"), Text("qualityBest")};
  // Groups at different levels give -1, so no option is shown as chosen rather than a wrong one.
  Quality.GetChoice = [] { return FLumivaleSettings::GetUniformQualityLevel(); };
  // Goes through OnQualityRowChanged and not ApplyQualityLevel, because only the former records
  // that the user chose and so ends the automatic changes.
  Quality.SetChoice = [H](int32_t Index) { FLumivaleSettings::OnQualityRowChanged(*H, Index); };
  S.Rows.push_back(std::move(Quality));
  return S;
}

FLumivaleSettingsSection AboutSection(ILumivaleScreenHost& Host) {
  ILumivaleScreenHost* H = &Host;
  FLumivaleSettingsSection S{"about", Text("sectionAbout"), {}};
  S.Rows.push_back(TextRow("version", "rowVersion", [H] { return Printf("KORVIX Lumivale %s \xC2\xB7 \xC2\xA9 %d KORVIX", H->GetVersion().c_str(), LocalYear()); }));
  S.Rows.push_back(TextRow("graphics", "rowGraphics", [] { return FLumivaleUpscaler::GetName(); }, [] { return FLumivaleUpscaler::IsOn(); }));
  FLumivaleSettingsRow Website = Row("website", ERow::Button, "rowWebsite");
  Website.IsVisible = [H] { return !H->GetWebsite().empty(); };
  // Only the caption is shortened; pressing the row leaves the address to the host.
  Website.ValueText = [H] { return StripPrefix(StripPrefix(H->GetWebsite(), "https://"), "http://"); };
  Website.OnPress = [H] { H->OpenWebsite(); };
  S.Rows.push_back(std::move(Website));
  FLumivaleSettingsRow NewVersion = Row("newVersion", ERow::Button, "updateReady");
  // Asked anew each time, so the row can appear once the host learns of a version, without
  // building the rows again.
  NewVersion.IsVisible = [H] { return !H->GetAvailableVersion().empty(); };
  NewVersion.ValueText = [H] { return H->GetAvailableVersion(); };
  NewVersion.OnPress = [H] { H->InstallUpdate(); };
  S.Rows.push_back(std::move(NewVersion));
  return S;
}

}  // namespace

// The list order is the display order. Building only stores functions; no value is read until the
// screen calls them.
std::vector<FLumivaleSettingsSection> FLumivaleSettings::BuildRows(ILumivaleScreenHost& Host) {
  return {AccountSection(Host), WalkingSection(Host), PictureAndWindowSection(Host), AboutSection(Host)};
}
