// The graphics quality: one uniform scalability level, picked once per user from the renderer's
// speed test, stepped down once after a slow first minute of walking, and left alone for good
// once the user chooses a level. The server may retune what each level means. Game thread only.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cctype>
#include <thread>

#include "Config/Config.h"
#include "Core/GraphicsInfo.h"
#include "Core/Printf.h"
#include "Scalability/GameUserSettings.h"
#include "Scalability/Scalability.h"
#include "Scene/LumivaleSceneTasks.h"
#include "Shell/LumivaleJournal.h"
#include "Shell/LumivaleScreenHost.h"
#include "Shell/LumivaleSettingsSave.h"
#include "Viewing/LumivaleSettings.h"

namespace {

constexpr const char* Section = "Lumivale";
constexpr const char* ServerSection = "LumivaleQuality";
constexpr const char* PickRuleKey = "QualityPickRule";
constexpr const char* SteppedKey = "bQualityStepped";
constexpr const char* ChosenKey = "bQualityChosen";
constexpr const char* RenderScaleRuleKey = "RenderScaleRule";
constexpr const char* JsonKey = "Json";
// A user's stored number below this one lets PickQualityAutomatically run the speed test again,
// and a missing number reads as 0. Raising it therefore gives each user one more automatic pick,
// except those who chose a level themselves.
constexpr int32_t CurrentPickRule = 1;
constexpr int32_t CurrentRenderScaleRule = 2;
constexpr float StepDownBelowPicturesPerSecond = 30.0f;
constexpr int32_t BenchmarkWorkScale = 10;

// Three rising limits separate the four levels 0 to 3. The number of limits here is also the
// number a server list must have to be accepted.
const std::vector<float>& DefaultScoreLimits() {
  static const std::vector<float> Limits{115.0f, 150.0f, 200.0f};
  return Limits;
}
// Either empty, which means the built-in limits apply, or a full, strictly rising list.
// ApplyServerQuality is the one place that fills it.
std::vector<float> ServerScoreLimits;
// The pick whose speed test is under way; a result of any other is void.
int32_t PickGeneration = 0;
bool bPickRunning = false;
// Speed tests still drawing, given up or not (their threads count it down).
std::atomic<int32_t> DrawingSpeedTests{0};
// How long the end of play waits for a speed test to stop drawing: far more than it takes on a
// processor-only driver under load.
constexpr double SpeedTestEndWaitSeconds = 15.0;

FConfigCache& Config() { return FConfigCache::Get(); }
constexpr EConfigFile UserFile = EConfigFile::GameUserSettings;

// Compared by hand because the standard character tests depend on the locale and are undefined for
// negative char values.
bool IsAsciiLetterOrDigit(char C) { return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9'); }

// "r." then letters, digits, "." and "_" only.
bool IsSettingName(const std::string& Name) {
  // The size test refuses a bare "r." with nothing after it. An upper-case "R." passes too, and
  // the cast keeps tolower defined for bytes above 127.
  if (Name.size() <= 2 || std::tolower(static_cast<unsigned char>(Name[0])) != 'r' || Name[1] != '.') return false;
  return std::all_of(Name.begin(), Name.end(), [](char C) { return IsAsciiLetterOrDigit(C) || C == '.' || C == '_'; });
}

// An optional sign, then digits with at most one point; at least one digit.
bool IsNumericText(const std::string& Text) {
  // "-.5" and "5." pass; "", "+", ".", "1.2.3" and "1e3" do not. Exponents are refused because any
  // letter ends the scan.
  size_t At = !Text.empty() && (Text[0] == '+' || Text[0] == '-') ? 1 : 0;
  int Digits = 0, Points = 0;
  for (; At < Text.size(); ++At) {
    if (Text[At] >= '0' && Text[At] <= '9') ++Digits;
    else if (Text[At] == '.' && ++Points == 1) continue;
    else return false;
  }
  return Digits > 0;
}

// The "<Group>Quality@<level>" name this member stands for, ignoring case.
bool IsQualitySectionName(const std::string& Name) {
  // The accepted names are generated from the engine's own groups and levels, so no separate list
  // has to be kept in step with them.
  for (int32_t Group = 0; Group < Scalability::NumGroups; ++Group)
    for (int32_t Level = 0; Level <= Scalability::MaxLevel; ++Level)
      if (FJson::EqualsIgnoreCase(Name, Scalability::SectionName(Group, Level))) return true;
  return false;
}

}  // namespace

int32_t FLumivaleSettings::GetUniformQualityLevel() {
  const Scalability::FQualityLevels Levels = Scalability::GetQualityLevels();
  const int32_t First = Levels.Levels[0];
  // Levels 2, 2, 2 give 2, while 2, 2, 3 give -1. A level that all groups share but that lies
  // outside the range also gives -1.
  for (int32_t Level : Levels.Levels)
    if (Level != First) return -1;
  return First >= 0 && First <= Scalability::MaxLevel ? First : -1;
}

int32_t FLumivaleSettings::GetQualityLevelOrBest() {
  const int32_t Level = GetUniformQualityLevel();
  return Level < 0 ? Scalability::MaxLevel : Level;
}

// Both the automatic changes and the user's choice go through here, so it must not touch the
// chosen or stepped keys; each caller writes its own. A failed save leaves the level applied for
// this run and is handed to the journal.
void FLumivaleSettings::ApplyQualityLevel(int32_t Level) {
  UGameUserSettings& Settings = UGameUserSettings::Get();
  Settings.SetOverallScalabilityLevel(std::clamp(Level, 0, Scalability::MaxLevel));
  Settings.ApplyNonResolutionSettings();
  JournalIfUnsaved(Settings.SaveSettings(), "graphics quality");
}

std::vector<float> FLumivaleSettings::GetScoreLimits() {
  return ServerScoreLimits.size() == DefaultScoreLimits().size() ? ServerScoreLimits : DefaultScoreLimits();
}

// The limits must rise, because counting stops at the first one above the score. With 115, 150 and
// 200, a score of 160 reaches level 2, and so does exactly 150, since an equal limit counts as
// reached.
int32_t FLumivaleSettings::QualityLevelForScore(float Score, bool bIntegrated, const std::vector<float>& Limits) {
  if (bIntegrated) return 0;
  int32_t Level = 0;
  for (float Limit : Limits) {
    if (Limit > Score || Level == Scalability::MaxLevel) break;
    ++Level;
  }
  return Level;
}

void FLumivaleSettings::PickQualityAutomatically() {
  // The stored server object is applied before any of the early returns, so its engine settings
  // also reach users who chose a level or were picked for earlier. It also has to come before the
  // test, so that the score is judged by the server's limits. Text that does not parse is passed
  // over.
  const std::string Stored = Config().GetString(UserFile, ServerSection, JsonKey).value_or("");
  if (!Stored.empty())
    if (const auto Object = FJson::ParseObject(Stored)) ApplyServerQuality(*Object);

  if (Config().GetBool(UserFile, Section, ChosenKey).value_or(false)) return;
  if (Config().GetInt(UserFile, Section, PickRuleKey).value_or(0) >= CurrentPickRule) return;

  // A second call during a test starts nothing; the result of the first one serves both.
  if (bPickRunning) return;
  bPickRunning = true;
  // The number is copied into the completion function below, which lets a late result find out
  // whether its pick is still the current one.
  const int32_t Generation = ++PickGeneration;
  // A tracked thread: the end of play waits for it, and the process never tears the driver down
  // under a test still drawing.
  const auto Launch = [](std::function<void()> Work) {
    // Counted up before the launch, not inside the thread. Otherwise CancelQualityPick could read
    // zero between the launch and the thread's first step and return while a test is about to
    // draw.
    DrawingSpeedTests.fetch_add(1);
    FLumivaleSceneTasks::LaunchTrackedTask([Work = std::move(Work)] {
      Work();
      DrawingSpeedTests.fetch_sub(1);
    });
  };
  UGameUserSettings::Get().RunHardwareBenchmarkInBackground(BenchmarkWorkScale, 1.0f, 1.0f, Launch, [Generation] {
    // If pick 1 is cancelled the number becomes 2, and a new pick makes it 3, so the late result
    // of pick 1 stops here. It must stop before bPickRunning is cleared, because that flag may by
    // then belong to pick 3.
    if (Generation != PickGeneration) return;
    bPickRunning = false;
    // A level the user chose while the test ran stands.
    if (Config().GetBool(UserFile, Section, ChosenKey).value_or(false)) return;
    // The completion function receives no score; it is read from the settings object, where the
    // test left it.
    ApplyPickedQuality(UGameUserSettings::Get().LastGPUBenchmarkResult);
  });
}

bool FLumivaleSettings::IsQualityPickRunning() { return bPickRunning; }

// Raising the number voids the pending result. Since the pick rule is stored only in
// ApplyPickedQuality, a cancelled pick leaves no trace in the user's settings.
void FLumivaleSettings::CancelQualityPick() {
  if (bPickRunning) {
    bPickRunning = false;
    ++PickGeneration;
  }
  // The wait stands outside the condition above because a test given up earlier may still be
  // drawing when no pick is running. It blocks the caller, looks every 5 ms, and uses the steady
  // clock so that a change of the system time cannot stretch or shorten it.
  const auto Deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(SpeedTestEndWaitSeconds);
  while (DrawingSpeedTests.load() > 0 && std::chrono::steady_clock::now() < Deadline) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

void FLumivaleSettings::ApplyPickedQuality(float Score) {
  const bool bIntegrated = FGraphicsInfo::Get().bIntegrated;
  const int32_t Level = QualityLevelForScore(Score, bIntegrated, GetScoreLimits());
  const std::string Note = Printf("%s, speed-test score %.0f", bIntegrated ? "built-in graphics" : "a graphics card", static_cast<double>(Score));

  ApplyQualityLevel(Level);
  // Storing the rule number is what makes the pick happen once. The stepped mark is cleared along
  // with it, so a fresh pick may again be stepped down once.
  Config().SetInt(UserFile, Section, PickRuleKey, CurrentPickRule);
  Config().SetBool(UserFile, Section, SteppedKey, false);
  JournalIfUnsaved(Config().Flush(UserFile), "graphics quality");
  JournalWrite(Printf("Quality picked by the app: level %d of %d (%s)", Level, Scalability::MaxLevel, Note.c_str()));
}

void FLumivaleSettings::MigrateRenderScaleRule() {
  if (Config().GetInt(UserFile, Section, RenderScaleRuleKey).value_or(0) >= CurrentRenderScaleRule) return;
  // When the groups differ there is no single level to apply again, so the user's mix is left
  // alone. The rule is still marked as done below, so this is not tried again.
  if (const int32_t Level = GetUniformQualityLevel(); Level != -1) ApplyQualityLevel(Level);
  Config().SetInt(UserFile, Section, RenderScaleRuleKey, CurrentRenderScaleRule);
  JournalIfUnsaved(Config().Flush(UserFile), "graphics quality");
}

bool FLumivaleSettings::StepQualityDown(float PicturesPerSecond) {
  const bool bStepped = Config().GetBool(UserFile, Section, SteppedKey).value_or(false);
  const int32_t Level = GetUniformQualityLevel();
  if (Level == -1) return false;
  if (Config().GetBool(UserFile, Section, ChosenKey).value_or(false)) return false;
  // At level 2, a rate of 24 steps down to 1, while exactly 30 changes nothing. These early
  // returns store nothing, so a fast minute does not use up the one step.
  if (bStepped || Level == 0 || PicturesPerSecond >= StepDownBelowPicturesPerSecond) return false;
  ApplyQualityLevel(Level - 1);
  Config().SetBool(UserFile, Section, SteppedKey, true);
  JournalIfUnsaved(Config().Flush(UserFile), "graphics quality");
  JournalWrite(Printf("A minute of walking drew %.0f pictures a second: the app stepped its pick down to level %d",
                      static_cast<double>(PicturesPerSecond), Level - 1));
  return true;
}

void FLumivaleSettings::StoreServerQuality(const std::shared_ptr<const FJsonValue>& Quality) {
  if (!Quality) return;
  const std::string Text = FJson::Write(*Quality);
  const std::string Stored = Config().GetString(UserFile, ServerSection, JsonKey).value_or("");
  // An unchanged object ends here, which spares a write and a renewed setting of all levels each
  // time the server repeats itself.
  if (FJson::EqualsIgnoreCase(Text, Stored)) return;
  // The whole object is stored unfiltered; filtering happens each time it is applied, including
  // when PickQualityAutomatically reads it back.
  Config().SetString(UserFile, ServerSection, JsonKey, Text);
  JournalIfUnsaved(Config().Flush(UserFile), "the server's quality settings");
  ApplyServerQuality(*Quality);
}

void FLumivaleSettings::ApplyServerQuality(const FJsonValue& Quality) {
  int32_t Count = 0;
  if (const FJsonValue* Sections = FJson::GetObject(Quality, "sections")) {
    for (const FLumivaleQualityEntry& Entry : FilterQualitySections(*Sections)) {
      Scalability::SetConfigValue(Entry.Section, Entry.Key, Entry.Value);
      ++Count;
    }
  }
  // Cleared first, so an object without usable limits brings the built-in ones back instead of
  // keeping those of an earlier object.
  ServerScoreLimits.clear();
  const FJsonValue* Limits = FJson::GetArray(Quality, "limits");
  if (Limits && Limits->size() == DefaultScoreLimits().size()) {
    for (const FJsonValue& Element : *Limits) {
      const std::optional<double> Limit = FJson::AsNumber(Element);
      // One bad element discards the whole list. 100, 140, 190 is taken, but 100, 100, 190 is not,
      // because each limit must exceed the one before. Written as negated comparisons so that
      // not-a-number fails as well.
      if (!Limit || !(*Limit > 0) || (!ServerScoreLimits.empty() && !(*Limit > ServerScoreLimits.back()))) {
        ServerScoreLimits.clear();
        break;
      }
      ServerScoreLimits.push_back(static_cast<float>(*Limit));
    }
  }
  // The current levels are set again so that the new values take effect, and groups at different
  // levels keep them. New limits alone need no such step, as they matter only when a score is
  // judged.
  if (Count > 0) Scalability::SetQualityLevels(Scalability::GetQualityLevels(), true);
  JournalWrite(Printf("Our server's levels: %d engine settings, %s score limits", Count, ServerScoreLimits.empty() ? "the app's own" : "its own"));
}

std::vector<FLumivaleQualityEntry> FLumivaleSettings::FilterQualitySections(const FJsonValue& Sections) {
  std::vector<FLumivaleQualityEntry> Entries;
  if (!Sections.is_object()) return Entries;
  for (const auto& [SectionName, Settings] : Sections.items()) {
    if (!Settings.is_object() || !IsQualitySectionName(SectionName)) continue;
    for (const auto& [Key, Value] : Settings.items()) {
      if (!IsSettingName(Key) || !(Value.is_string() || Value.is_number())) continue;
      const std::optional<std::string> Text = FJson::AsText(Value);
      // The text form is tested for numbers and strings alike, so a number whose text carries an
      // exponent is passed over.
      if (Text && IsNumericText(*Text)) Entries.push_back({SectionName, Key, *Text});
    }
  }
  return Entries;
}

void FLumivaleSettings::OnQualityRowChanged(ILumivaleScreenHost& Host, int32_t Level) {
  ApplyQualityLevel(Level);
  // This key stops the pick, the step-down and the result of a test still running. The refresh
  // comes last, so it is requested with the new level already applied.
  Config().SetBool(UserFile, Section, ChosenKey, true);
  JournalIfUnsaved(Config().Flush(UserFile), "graphics quality");
  Host.ScheduleSurroundingsRefresh();
}

bool FLumivaleSettings::IsGraphicsCapable(bool bForce, int32_t FeatureLevel) {
  constexpr int32_t ShaderModel5 = 3;
  // The comparison is strict: feature level 3 is refused and 4 is accepted, unless the check is
  // forced.
  return bForce || FeatureLevel > ShaderModel5;
}

float FLumivaleSettings::GetPlantDensityFactor(int32_t /*Level*/) { return 1.0f; }
