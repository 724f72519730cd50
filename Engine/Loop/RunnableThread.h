#pragma once
// A named thread of the program with a scheduling priority. The body runs once; the owner asks it
// to stop by its own means (a flag, closing a socket) and then joins it, or the destructor joins.
#include <functional>
#include <memory>
#include <string>
#include <thread>

enum class EThreadPriority {
  Normal,
  BelowNormal,  // nice +5: background servers that must not steal frames
  Lowest,       // nice +19
  AboveNormal,  // nice -5 when the system allows it; else stays normal
};

class FRunnableThread {
 public:
  // Starts Body on a new thread called Name (the system keeps its first 15 bytes).
  static std::unique_ptr<FRunnableThread> Create(std::string Name, std::function<void()> Body,
                                                 EThreadPriority Priority = EThreadPriority::Normal);
  ~FRunnableThread();
  FRunnableThread(const FRunnableThread&) = delete;
  FRunnableThread& operator=(const FRunnableThread&) = delete;

  const std::string& GetName() const { return Name; }
  // Blocks until the body has returned. Safe to call twice; never from the thread itself.
  void WaitForCompletion();

 private:
  FRunnableThread() = default;
  std::string Name;
  std::thread Thread;
};

// Applies a priority and a name to the calling thread; failures (no right to raise) are ignored.
void SetCurrentThreadNameAndPriority(const std::string& Name, EThreadPriority Priority);
