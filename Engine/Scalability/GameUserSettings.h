#pragma once
// The engine's game user settings object: the scalability levels the user runs at, kept in the
// user settings (GameUserSettings.ini, section "ScalabilityGroups", one "sg.<Group>Quality" key
// a group), and the graphics speed test that scores this machine. Game thread only.
#include <cstdint>
#include <functional>

#include "Scalability/Scalability.h"

struct FRenderBenchmarkResult;

class UGameUserSettings {
 public:
  static UGameUserSettings& Get();

  // Reads the stored levels (3 for a group without a key).
  void LoadSettings();
  // Every group to the one level (clamped to 0..3); takes effect at ApplyNonResolutionSettings.
  void SetOverallScalabilityLevel(int32_t Level);
  // The common level of the groups, or -1 when they differ.
  int32_t GetOverallScalabilityLevel() const;
  const Scalability::FQualityLevels& GetScalabilityLevels() const { return Levels; }
  // Sets the scalability system to the held levels.
  void ApplyNonResolutionSettings();
  // Stores the held levels and flushes the user settings; answers whether they were written.
  [[nodiscard]] bool SaveSettings();

  // Times a fixed scene drawn by the renderer and scores it (100: the scene at 1920 x 1080
  // sixty times a second); WorkScale multiplies the frames drawn. The score lands in
  // LastGPUBenchmarkResult (0 when nothing could be drawn); LastCPUBenchmarkResult scores
  // the processor's share of the same frames.
  void RunHardwareBenchmark(int32_t WorkScale = 10, float CPUMultiplier = 1.0f, float GPUMultiplier = 1.0f);
  // The same test on a thread that Launch starts (one its caller can wait for when the program
  // ends: the driver must not be torn down under it), in a headless render context of its own,
  // so that the game thread goes on drawing frames meanwhile. Back on the game thread the scores
  // land as above (and the measured adapter is named where none was known yet), then OnDone runs.
  using FLauncher = std::function<void(std::function<void()> Work)>;
  void RunHardwareBenchmarkInBackground(int32_t WorkScale, float CPUMultiplier, float GPUMultiplier, const FLauncher& Launch,
                                        std::function<void()> OnDone);
  float LastCPUBenchmarkResult = 0;
  float LastGPUBenchmarkResult = 0;

 private:
  void TakeBenchmarkResult(const FRenderBenchmarkResult& Result, float CPUMultiplier, float GPUMultiplier);
  Scalability::FQualityLevels Levels;
};
