/*
 * Builds the walk settings from three layers and writes the user's changes back. Overlay lays the
 * values of walk.json over the built-in ones, and that result is cached; GetWalkSettings lays the
 * user's config over a copy of it. ChangeWalkSettings edits the combined result, stores it and
 * passes it to the host.
 */
#include "Viewing/LumivaleWalkSettings.h"

#include <cmath>
#include <optional>

#include "Config/Config.h"
#include "Core/FileHelper.h"
#include "Json/Json.h"
#include "Paths/Paths.h"
#include "Shell/LumivaleScreenHost.h"
#include "Shell/LumivaleSettingsSave.h"
#include "Viewing/LumivaleSettings.h"

namespace {

constexpr const char* Section = "Lumivale";

FLumivaleWalkSettings WalkDefaults;
bool bWalkDefaultsLoaded = false;

// A whole number of millimetres within [Min, Max]: rounded, range-checked before conversion.
std::optional<int32_t> InRange(std::optional<double> Value, int32_t Min, int32_t Max) {
  if (!Value || !std::isfinite(*Value)) return std::nullopt;
  // Rounding comes before the range test: an eye height of 99.6 becomes 100 and passes, 99.4
  // becomes 99 and does not.
  const double Rounded = std::round(*Value);
  if (Rounded < Min || Rounded > Max) return std::nullopt;
  return int32_t(Rounded);
}

std::optional<double> AsDouble(std::optional<int> Value) {
  return Value ? std::optional<double>(*Value) : std::nullopt;
}

// One layer over Settings: each value present and in range replaces the one below.
void Overlay(FLumivaleWalkSettings& Settings, std::optional<double> Eye, std::optional<double> Step,
             std::optional<double> Pace, std::optional<bool> bSolid) {
  using L = FLumivaleWalkLimits;
  // Each value is judged alone: with 1700 in walk.json and 50 in the user settings, the eye height
  // stays 1700.
  if (auto V = InRange(Eye, L::MinEyeHeightMm, L::MaxEyeHeightMm)) Settings.EyeHeightMm = *V;
  if (auto V = InRange(Step, L::MinStepHeightMm, L::MaxStepHeightMm)) Settings.StepHeightMm = *V;
  if (auto V = InRange(Pace, L::MinPaceMmPerSecond, L::MaxPaceMmPerSecond)) Settings.WalkPaceMmPerSecond = *V;
  if (bSolid) Settings.bSolidWalls = *bSolid;
}

}  // namespace

FLumivaleWalkSettings FLumivaleSettings::ReadWalkDefaults(const std::string& Path) {
  FLumivaleWalkSettings Settings;
  const std::optional<std::string> Text = FFileHelper::LoadFileToString(Path);
  // A missing or unparseable file leaves the built-in values.
  if (!Text) return Settings;
  const std::optional<FJsonValue> Object = FJson::ParseObject(*Text);
  if (!Object) return Settings;
  Overlay(Settings, FJson::GetNumber(*Object, "eyeHeightMm"), FJson::GetNumber(*Object, "stepHeightMm"),
          FJson::GetNumber(*Object, "paceMmPerSecond"), FJson::GetBool(*Object, "solidWalls"));
  return Settings;
}

FLumivaleWalkSettings FLumivaleSettings::LoadWalkDefaults() {
  if (bWalkDefaultsLoaded) return WalkDefaults;
  // Set whatever the outcome of the read, so the file is looked at once per run and later edits to
  // it show only after a restart.
  bWalkDefaultsLoaded = true;
  WalkDefaults = ReadWalkDefaults(FPaths::Combine(FPaths::Combine(FPaths::ProjectContentDir(), "Platform"), "walk.json"));
  return WalkDefaults;
}

FLumivaleWalkSettings FLumivaleSettings::GetWalkSettings() {
  FLumivaleWalkSettings Settings = LoadWalkDefaults();
  FConfigCache& Config = FConfigCache::Get();
  const EConfigFile File = EConfigFile::GameUserSettings;
  Overlay(Settings, AsDouble(Config.GetInt(File, Section, "EyeHeightMm")),
          AsDouble(Config.GetInt(File, Section, "StepHeightMm")),
          AsDouble(Config.GetInt(File, Section, "WalkPaceMmPerSecond")), Config.GetBool(File, Section, "bSolidWalls"));
  return Settings;
}

void FLumivaleSettings::ChangeWalkSettings(ILumivaleScreenHost& Host,
                                           const std::function<void(FLumivaleWalkSettings&)>& Edit) {
  FLumivaleWalkSettings Settings = GetWalkSettings();
  // Edit has to keep within FLumivaleWalkLimits: a stored value outside them is passed over at the
  // next read.
  if (Edit) Edit(Settings);
  FConfigCache& Config = FConfigCache::Get();
  const EConfigFile File = EConfigFile::GameUserSettings;
  // All four values are stored, not just the edited one, so from then on the user's layer covers
  // what walk.json says.
  Config.SetInt(File, Section, "EyeHeightMm", Settings.EyeHeightMm);
  Config.SetInt(File, Section, "StepHeightMm", Settings.StepHeightMm);
  Config.SetInt(File, Section, "WalkPaceMmPerSecond", Settings.WalkPaceMmPerSecond);
  Config.SetBool(File, Section, "bSolidWalls", Settings.bSolidWalls);
  JournalIfUnsaved(Config.Flush(File), "walk settings");
  // Reached whether or not the flush worked.
  Host.ApplyWalkSettings(Settings);
}
