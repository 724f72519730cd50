/*
 * Holds one quality level per scalability group in a single shared object and carries them between
 * the user's configuration and the scalability system. Loading or setting an overall level changes
 * only the held copy; ApplyNonResolutionSettings passes it on and SaveSettings stores it, each as
 * a separate step. Both benchmark paths end in TakeBenchmarkResult, which writes the two scores
 * and leaves the levels alone.
 */
#include "Scalability/GameUserSettings.h"

#include <algorithm>

#include "Config/Config.h"
#include "Loop/GameThreadTasks.h"
#include "Render/RenderBenchmark.h"

namespace {
constexpr const char* Section = "ScalabilityGroups";
// Loading and saving both build their keys here, so they cannot drift apart: group 2 gives
// "sg.ShadowQuality". Group indexes the name array unchecked and must lie in 0..NumGroups - 1.
std::string KeyOf(int32_t Group) { return std::string("sg.") + Scalability::GroupNames()[static_cast<size_t>(Group)] + "Quality"; }
}  // namespace

UGameUserSettings& UGameUserSettings::Get() {
  static UGameUserSettings Instance;
  return Instance;
}

void UGameUserSettings::LoadSettings() {
  FConfigCache& Config = FConfigCache::Get();
  // A stored number outside 0..3 is pulled to the nearer end: 7 loads as 3, -2 as 0.
  for (int32_t Group = 0; Group < Scalability::NumGroups; ++Group)
    Levels.Levels[static_cast<size_t>(Group)] =
        std::clamp(Config.GetInt(EConfigFile::GameUserSettings, Section, KeyOf(Group)).value_or(Scalability::MaxLevel), 0, Scalability::MaxLevel);
}

void UGameUserSettings::SetOverallScalabilityLevel(int32_t Level) { Levels.SetFromSingleQualityLevel(Level); }

int32_t UGameUserSettings::GetOverallScalabilityLevel() const {
  // With every group at 2 this answers 2; one group at 1 among them makes it -1.
  for (int32_t Level : Levels.Levels)
    if (Level != Levels.Levels[0]) return -1;
  return Levels.Levels[0];
}

void UGameUserSettings::ApplyNonResolutionSettings() { Scalability::SetQualityLevels(Levels); }

bool UGameUserSettings::SaveSettings() {
  FConfigCache& Config = FConfigCache::Get();
  for (int32_t Group = 0; Group < Scalability::NumGroups; ++Group)
    Config.SetInt(EConfigFile::GameUserSettings, Section, KeyOf(Group), Levels.Levels[static_cast<size_t>(Group)]);
  return Config.Flush(EConfigFile::GameUserSettings);
}

void UGameUserSettings::RunHardwareBenchmark(int32_t WorkScale, float CPUMultiplier, float GPUMultiplier) {
  TakeBenchmarkResult(RunRenderBenchmark(WorkScale), CPUMultiplier, GPUMultiplier);
}

void UGameUserSettings::TakeBenchmarkResult(const FRenderBenchmarkResult& Result, float CPUMultiplier, float GPUMultiplier) {
  LastGPUBenchmarkResult = Result.GpuScore * GPUMultiplier;
  LastCPUBenchmarkResult = Result.CpuScore * CPUMultiplier;
}

void UGameUserSettings::RunHardwareBenchmarkInBackground(int32_t WorkScale, float CPUMultiplier, float GPUMultiplier,
                                                         const FLauncher& Launch, std::function<void()> OnDone) {
  // Parameters are captured by value because this call may return before the work runs. The lambda
  // is mutable so that OnDone can be moved onward; in a const lambda the move would copy it.
  Launch([WorkScale, CPUMultiplier, GPUMultiplier, OnDone = std::move(OnDone)]() mutable {
    FRenderBenchmarkResult Result = RunRenderBenchmark(WorkScale);
    // The scores are plain members without a lock, so they are written in a task on the game
    // thread and not by the worker.
    FGameThreadTasks::Post([Result = std::move(Result), CPUMultiplier, GPUMultiplier, OnDone = std::move(OnDone)] {
      Get().TakeBenchmarkResult(Result, CPUMultiplier, GPUMultiplier);
      // An adapter that is already known is kept. Scores and adapter are stored before OnDone
      // runs, so the callback can read both.
      if (!FGraphicsInfo::Get().bKnown && Result.Graphics.bKnown) FGraphicsInfo::Set(Result.Graphics);
      if (OnDone) OnDone();
    });
  });
}
