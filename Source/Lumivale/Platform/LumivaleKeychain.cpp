#include "Platform/LumivaleKeychain.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <memory>
#include <vector>

#include "Config/Config.h"
#include "Keychain/CredentialStore.h"
#include "Loop/GameThreadTasks.h"
#include "Loop/RunnableThread.h"
#include "Shell/LumivaleJournal.h"
#include "Shell/LumivaleSettingsSave.h"

namespace {

// A serial queue with its own worker: tasks run one after another in launch order, and the
// last one launched can be waited for with a time limit.
class FKeychainPipe {
 public:
  static FKeychainPipe& Get() {
    // Made on first use, whichever thread comes first, and never destroyed: the end of the
    // process never waits for the worker (the shutdown's wait is bounded), and a task still
    // running then finds the pipe in place.
    static FKeychainPipe* const Pipe = new FKeychainPipe;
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

  FKeychainPipe() : Worker(FRunnableThread::Create("LumivaleKeychain", [this] { Work(); })) {}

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
  std::unique_ptr<FRunnableThread> Worker;  // last: starts once everything above exists
};

// Servers whose forget failed, kept in the user settings (a server address, never a secret) so
// that the forget is done again before any later read, in this run or the next.
const char* const SettingsSection = "Lumivale";
const char* const ForgetPendingKey = "KeychainForgetPending";

std::vector<std::string> ForgetPendingServers() {
  std::vector<std::string> Servers;
  const std::string Text =
      FConfigCache::Get().GetString(EConfigFile::GameUserSettings, SettingsSection, ForgetPendingKey).value_or("");
  std::size_t Start = 0;
  while (Start < Text.size()) {
    std::size_t End = Text.find(' ', Start);
    if (End == std::string::npos) End = Text.size();
    if (End > Start) Servers.push_back(Text.substr(Start, End - Start));
    Start = End + 1;
  }
  return Servers;
}

bool IsForgetPending(const std::string& Server) {
  const auto Servers = ForgetPendingServers();
  return std::find(Servers.begin(), Servers.end(), Server) != Servers.end();
}

void SetForgetPending(const std::string& Server, bool bPending) {
  auto Servers = ForgetPendingServers();
  const bool bListed = std::find(Servers.begin(), Servers.end(), Server) != Servers.end();
  if (bListed == bPending) return;
  if (bPending) {
    Servers.push_back(Server);
  } else {
    std::erase(Servers, Server);
  }
  std::string Text;
  for (const auto& S : Servers) Text += (Text.empty() ? "" : " ") + S;
  auto& Config = FConfigCache::Get();
  if (Text.empty()) {
    Config.RemoveKey(EConfigFile::GameUserSettings, SettingsSection, ForgetPendingKey);
  } else {
    Config.SetString(EConfigFile::GameUserSettings, SettingsSection, ForgetPendingKey, Text);
  }
  JournalIfUnsaved(Config.Flush(EConfigFile::GameUserSettings), "keyring removals still to do");
}

// Runs on the pipe: the forget, and on the game thread what its outcome means for the list.
bool ForgetNow(const std::string& Server) {
  const bool bForgotten = FCredentialStore::Delete(Server);
  FGameThreadTasks::Post([Server, bForgotten] {
    if (!bForgotten) JournalWrite("The stored session could not be removed from the keyring; it is removed before the next restore");
    SetForgetPending(Server, !bForgotten);
  });
  return bForgotten;
}

}  // namespace

std::string KeychainLabel(const std::string& Server) { return "KORVIX Lumivale: " + Server; }

void KeychainStore(const std::string& Server, const std::string& Text) {
  FKeychainPipe::Get().Launch("LumivaleKeychainStore", [Server, Text] {
    if (Text.size() > KeychainMaxTextBytes) return;
    const bool bStored = FCredentialStore::Write(Server, KeychainLabel(Server), Text);
    FGameThreadTasks::Post([Server, bStored] {
      if (!bStored) {
        JournalWrite("The session could not be stored in the keyring");
        return;
      }
      // A new session replaced whatever a failed forget left behind.
      SetForgetPending(Server, false);
    });
  });
}

void KeychainRead(const std::string& Server, std::function<void(std::optional<std::string> Text)> Completion) {
  // A session the person ended is removed before it could be read back; until that succeeds
  // nothing is read.
  const bool bForgetFirst = IsForgetPending(Server);
  FKeychainPipe::Get().Launch("LumivaleKeychainRead", [Server, bForgetFirst, Completion = std::move(Completion)]() mutable {
    FCredentialRead Read;
    if (!bForgetFirst || ForgetNow(Server)) Read = FCredentialStore::Read(Server);
    FGameThreadTasks::Post([Completion = std::move(Completion), Read = std::move(Read)]() mutable {
      if (Read.bFailed) JournalWrite("The keyring could not be read");
      if (Completion) Completion(std::move(Read.Secret));
    });
  });
}

void KeychainForget(const std::string& Server) {
  FKeychainPipe::Get().Launch("LumivaleKeychainForget", [Server] { ForgetNow(Server); });
}

void WaitForKeychain(double Seconds) { FKeychainPipe::Get().WaitForLast(Seconds); }
