// Ends the way the application ends while a model is still being read: the end of play's wait
// runs out with a parse still running on its tracked thread, which keeps reading models (the
// loader's hooks) and posting to the game thread. The process must end at once and cleanly
// (exit status 0, nothing reported under the sanitizers).
#include <atomic>
#include <memory>

#include "GlbBuilder.h"
#include "Gltf/glTFRuntimeParser.h"
#include "Loop/GameThreadTasks.h"
#include "Loop/PlatformTime.h"
#include "Scene/LumivaleSceneTasks.h"

int main() {
  FGameThreadTasks::MarkCurrentThreadAsGameThread();
  FGlbModel Model;
  Model.Name = "exit";
  for (int I = 0; I < 1000; ++I) Model.Boxes.push_back({{0, 0, float(I)}, {1, 1, float(I) + 0.5f}});
  auto Bytes = std::make_shared<const std::vector<uint8_t>>(BuildGlb(Model));
  auto bStarted = std::make_shared<std::atomic<bool>>(false);
  FLumivaleSceneTasks::LaunchTrackedTask([Bytes, bStarted] {
    const double End = FPlatformTime::Seconds() + 30;
    while (FPlatformTime::Seconds() < End) {
      auto Result = std::make_shared<FglTFRuntimeParser::FResult>(FglTFRuntimeParser::FromData(*Bytes, {}));
      bStarted->store(true);
      FLumivaleSceneTasks::PostToGameThread([Result] {});
    }
  });
  while (!bStarted->load()) FPlatformTime::Sleep(0.001);
  if (FLumivaleSceneTasks::WaitForSceneTasks(0.2)) return 1;  // the parse cannot have ended yet
  FLumivaleSceneTasks::EndProcessIfTasksRemain(0);
  return 2;  // not reached: the task is still running
}
