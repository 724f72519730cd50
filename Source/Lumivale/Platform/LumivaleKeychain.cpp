#include "Platform/LumivaleKeychain.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "Keychain/CredentialStore.h"
#include "Loop/GameThreadTasks.h"

namespace {

// A serial queue with its own worker: tasks run one after another in launch order, and the
// last one launched can be waited for with a time limit.
class FKeychainPipe {
 public:
  static FKeychainPipe& Get() {
    // Made on first use, whichever thread comes first, and kept until the process ends (the
    // worker is detached so the end of the process never waits for it).
    static FKeychainPipe* Pipe = new FKeychainPipe;
    return *Pipe;
  }

  void Launch(const char* Name, std::function<void()> Task) {
    std::lock_guard Lock(Mutex);
    Tasks.push_back({Name, std::move(Task)});
    ++Launched;
    Changed.notify_all();
  }

  void WaitForLast(double Seconds) {
    std::unique_lock Lock(Mutex);
    if (Launched == 0) return;
    const uint64_t Last = Launched;
    Changed.wait_for(Lock, std::chrono::duration<double>(Seconds), [&] { return Finished >= Last; });
  }

 private:
  struct FTask {
    const char* Name;  // "LumivaleKeychainStore", "...Read" or "...Forget", for debuggers
    std::function<void()> Run;
  };

  FKeychainPipe() {
    std::thread([this] { Work(); }).detach();
  }

  void Work() {
    while (true) {
      FTask Task;
      {
        std::unique_lock Lock(Mutex);
        Changed.wait(Lock, [&] { return !Tasks.empty(); });
        Task = std::move(Tasks.front());
        Tasks.pop_front();
      }
      Task.Run();
      std::lock_guard Lock(Mutex);
      ++Finished;
      Changed.notify_all();
    }
  }

  std::mutex Mutex;
  std::condition_variable Changed;
  std::deque<FTask> Tasks;
  uint64_t Launched = 0;
  uint64_t Finished = 0;
};

}  // namespace

std::string KeychainLabel(const std::string& Server) { return "KORVIX Lumivale: " + Server; }

void KeychainStore(const std::string& Server, const std::string& Text) {
  FKeychainPipe::Get().Launch("LumivaleKeychainStore", [Server, Text] {
    if (Text.size() > KeychainMaxTextBytes) return;
    FCredentialStore::Write(Server, KeychainLabel(Server), Text);
  });
}

void KeychainRead(const std::string& Server, std::function<void(std::optional<std::string> Text)> Completion) {
  FKeychainPipe::Get().Launch("LumivaleKeychainRead", [Server, Completion = std::move(Completion)]() mutable {
    std::optional<std::string> Text = FCredentialStore::Read(Server);
    FGameThreadTasks::Post([Completion = std::move(Completion), Text = std::move(Text)]() mutable {
      if (Completion) Completion(std::move(Text));
    });
  });
}

void KeychainForget(const std::string& Server) {
  FKeychainPipe::Get().Launch("LumivaleKeychainForget", [Server] { FCredentialStore::Delete(Server); });
}

void WaitForKeychain(double Seconds) { FKeychainPipe::Get().WaitForLast(Seconds); }
