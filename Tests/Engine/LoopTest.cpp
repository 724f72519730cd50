/*
 * Exercises what a frame is made of: the game-thread task queue, timers, tickers, the worker pool,
 * named threads, the clock and the engine loop that runs them in a fixed order. Timer and ticker
 * cases pass the time step by hand, so their results do not depend on the real clock. The thread
 * cases use joins, atomics and yields to force the situation they need, such as every worker being
 * busy. The last cases drive the loop itself, first for a single frame with an injected key, then
 * through Run, which must return on a close event, an exit request or a signal.
 */
#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <numeric>
#include <set>
#include <thread>
#include <vector>

#include "Loop/EngineLoop.h"
#include "Loop/GameThreadTasks.h"
#include "Loop/PlatformTime.h"
#include "Loop/QuitSignals.h"
#include "Loop/RunnableThread.h"
#include "Loop/ThreadPool.h"
#include "Loop/Ticker.h"
#include "Loop/TickableObject.h"
#include "Loop/TimerManager.h"
#include "World/World.h"

namespace {

TEST(GameThreadTasksTest, TasksFromOtherThreadsRunOnTheGameThreadInOrderUntilIdle) {
  FGameThreadTasks::MarkCurrentThreadAsGameThread();
  constexpr int PerThread = 500;
  std::vector<int> Seen;  // touched only by tasks, which run on this thread
  std::atomic<int> WrongThread{0};
  // The bases 0 and 10000 keep the two ranges apart, so a value tells which thread posted it.
  auto Producer = [&](int Base) {
    for (int I = 0; I < PerThread; ++I)
      FGameThreadTasks::Post([&, Value = Base + I] {
        if (!FGameThreadTasks::IsInGameThread()) ++WrongThread;
        Seen.push_back(Value);
      });
  };
  std::thread A(Producer, 0), B(Producer, 10000);
  // Both producers must be done before the queue is drained, or the exact count below would depend
  // on timing.
  A.join();
  B.join();
  // A task that posts another: "until idle" runs that one too.
  FGameThreadTasks::Post([&] { FGameThreadTasks::Post([&] { Seen.push_back(-1); }); });
  // 2 x 500 tasks, the outer task and the one it posts: 1002. The outer one records nothing, so
  // Seen holds 1001 values.
  EXPECT_EQ(FGameThreadTasks::ProcessUntilIdle(), 2u * PerThread + 2);
  EXPECT_EQ(WrongThread.load(), 0);
  ASSERT_EQ(Seen.size(), 2u * PerThread + 1);
  EXPECT_EQ(Seen.back(), -1);
  // Each producer's tasks keep their order.
  int LastA = -1, LastB = 9999;
  for (int V : Seen) {
    // The two threads may interleave freely; only the order within each range is checked, and the
    // -1 of the nested task is passed over.
    if (V >= 10000) { EXPECT_GT(V, LastB); LastB = V; }
    else if (V >= 0) { EXPECT_GT(V, LastA); LastA = V; }
  }
}

TEST(GameThreadTasksTest, RunOrPostRunsAtOnceOnlyOnTheGameThread) {
  FGameThreadTasks::MarkCurrentThreadAsGameThread();
  bool bRan = false;
  RunOrPostOnGameThread([&] { bRan = true; });
  EXPECT_TRUE(bRan);
  std::atomic<bool> bRanOnWorker{false};
  // Joined at once, so the flag read next shows whether the call ran on the worker; it must have
  // been queued until the game thread drains it.
  std::thread([&] { RunOrPostOnGameThread([&] { bRanOnWorker = true; }); }).join();
  EXPECT_FALSE(bRanOnWorker);
  FGameThreadTasks::ProcessUntilIdle();
  EXPECT_TRUE(bRanOnWorker);
}

// A bare object whose lifetime the timers are bound to.
class UOwner : public UObject {};

TEST(TimerManagerTest, LoopingOneShotAndFirstDelayFireOnTheirFrames) {
  FTimerManager Timers;
  auto Owner = NewObject<UOwner>(nullptr);
  std::vector<std::string> Log;
  FTimerHandle Loop, Once, Delayed;
  Timers.SetTimer(Loop, Owner.get(), [&] { Log.push_back("loop@" + std::to_string(Timers.GetTime())); }, 0.25, true);
  Timers.SetTimer(Once, Owner.get(), [&] { Log.push_back("once"); }, 0.5, false);
  // The period is 10 s but the first call comes after 0.1 s, so it fires in the first frame, at
  // 0.125 s.
  Timers.SetTimer(Delayed, Owner.get(), [&] { Log.push_back("delayed"); }, 10.0, true, 0.1);
  // 0.125 is exact in binary, so the fourth frame lands on 0.5 without rounding. Loop and Once are
  // both due then and fire in the order they were set.
  for (int Frame = 0; Frame < 4; ++Frame) Timers.Tick(0.125);  // 0.5 s
  EXPECT_EQ(Log, (std::vector<std::string>{"delayed", "loop@0.250000", "loop@0.500000", "once"}));
  EXPECT_FALSE(Timers.IsTimerActive(Once));
  EXPECT_TRUE(Timers.IsTimerActive(Loop));
  // The next call counts from the due time, not from the frame that served it: 0.1 + 10 - 0.5 =
  // 9.6, where counting from the frame at 0.125 would leave 9.625.
  EXPECT_NEAR(Timers.GetTimerRemaining(Delayed), 9.6, 1e-9);
  // A big step catches a looping timer up once per missed period.
  Log.clear();
  Timers.Tick(1.0);
  // The step goes from 0.5 to 1.5 and passes 0.75, 1.0, 1.25 and 1.5: four calls in one tick.
  EXPECT_EQ(std::count_if(Log.begin(), Log.end(), [](const std::string& L) { return L.rfind("loop", 0) == 0; }), 4);
  Timers.ClearTimer(Loop);
  EXPECT_FALSE(Loop.IsValid());
  Log.clear();
  Timers.Tick(1.0);
  EXPECT_TRUE(Log.empty());
}

TEST(TimerManagerTest, TimerBoundToAGoneObjectNeverFiresAndCallbacksMayResetThemselves) {
  FTimerManager Timers;
  auto Owner = NewObject<UOwner>(nullptr);
  int Fired = 0;
  FTimerHandle Handle;
  Timers.SetTimer(Handle, Owner.get(), [&] { ++Fired; }, 1.0, true);
  // The timer does not keep its owner alive. Five periods pass in the next tick, yet nothing is
  // called and the timer itself is dropped.
  Owner.reset();
  Timers.Tick(5.0);
  EXPECT_EQ(Fired, 0);
  EXPECT_EQ(Timers.NumTimers(), 0u);

  // A one-shot that starts itself again from its own callback (the restartable-delay pattern).
  FTimerHandle Again;
  int Runs = 0;
  // Captures itself by reference to set the same handle again while its own callback is running,
  // so the manager must not clear the new timer when that callback returns.
  std::function<void()> Restart = [&] {
    if (++Runs < 3) Timers.SetTimer(Again, nullptr, Restart, 0.3, false);
  };
  Timers.SetTimer(Again, nullptr, Restart, 0.3, false);
  Timers.Tick(0.3);
  Timers.Tick(0.3);
  Timers.Tick(0.3);
  // The third run did not set the timer again, so this extra tick must leave Runs at 3.
  Timers.Tick(0.3);
  EXPECT_EQ(Runs, 3);
  // A rate of zero only clears.
  Timers.SetTimer(Again, nullptr, [] {}, 0.0, true);
  EXPECT_FALSE(Again.IsValid());
}

TEST(TickerTest, TickersRunEveryFrameOrAfterTheirDelayAndStopWhenTheyAnswerFalse) {
  FTSTicker Ticker;
  int EveryFrame = 0, Delayed = 0, Stopper = 0;
  float DelayedSince = 0;
  const auto Every = Ticker.AddTicker([&](float) { ++EveryFrame; return true; });
  // Steps of 0.2 add up to 0.2, 0.4, 0.6: it first runs in the third frame and is given the whole
  // 0.6 since it was added, not the 0.2 of the frame. The two frames left bring only 0.4, so it
  // runs once.
  Ticker.AddTicker([&](float Since) { ++Delayed; DelayedSince = Since; return true; }, 0.5f);
  // Answers true on the first run and false on the second, which removes it.
  const auto Stop = Ticker.AddTicker([&](float) { return ++Stopper < 2; });
  for (int Frame = 0; Frame < 5; ++Frame) Ticker.Tick(0.2f);
  EXPECT_EQ(EveryFrame, 5);
  EXPECT_EQ(Delayed, 1);
  EXPECT_NEAR(DelayedSince, 0.6f, 1e-5);
  EXPECT_EQ(Stopper, 2);
  EXPECT_FALSE(Ticker.HasTicker(Stop));
  Ticker.RemoveTicker(Every);
  Ticker.Tick(0.2f);
  EXPECT_EQ(EveryFrame, 5);
  // Added during a tick: first runs on the next one.
  int Late = 0;
  // The outer ticker answers false and so runs once, adding exactly one inner ticker.
  Ticker.AddTicker([&](float) { Ticker.AddTicker([&](float) { ++Late; return true; }); return false; });
  Ticker.Tick(0.1f);
  EXPECT_EQ(Late, 0);
  Ticker.Tick(0.1f);
  EXPECT_EQ(Late, 1);
}

TEST(ThreadPoolTest, ParallelForVisitsEveryIndexOnceEvenFromAWorker) {
  FThreadPool Pool(3, "TestPool");
  // Atomic, so that an index visited by two threads at once would be counted as 2.
  std::vector<std::atomic<int>> Visits(1000);
  Pool.ParallelFor(1000, [&](int I) { ++Visits[I]; });
  for (const auto& V : Visits) ASSERT_EQ(V.load(), 1);
  // Nested use from inside the pool does not deadlock: the caller works through the indices.
  std::atomic<int> Inner{0};
  std::atomic<bool> Done{false};
  Pool.Post([&] {
    // Called on a worker: if it only waited for other workers, nested calls could use up the pool
    // and wait for ever.
    Pool.ParallelFor(50, [&](int) { ++Inner; });
    Done = true;
  });
  while (!Done) std::this_thread::yield();
  EXPECT_EQ(Inner.load(), 50);
}

TEST(ThreadPoolTest, ParallelWorkRunsOnThePoolMeanwhileAndIsFinishedOrGivenUpByTheCaller) {
  FThreadPool Pool(2, "TestPool");
  std::vector<std::atomic<int>> Visits(200);
  FParallelWork Started(Pool, 200, [&](int I) { ++Visits[I]; });
  while (Visits[0].load() == 0 && Visits[199].load() == 0) std::this_thread::yield();  // the pool began without the caller
  // Returns only when all 200 indices are done, including those a worker is still on, so the
  // counts can be read straight after.
  Started.Finish();
  for (const auto& V : Visits) ASSERT_EQ(V.load(), 1);

  // With every worker busy, Finish does the work on the calling thread; work given up runs
  // nothing, not even once the workers are free again.
  std::atomic<bool> bRelease{false};
  std::atomic<int> Blocked{0};
  // Two blockers for two workers; the wait below makes sure both have started before any work is
  // offered.
  for (int W = 0; W < 2; ++W)
    Pool.Post([&] {
      ++Blocked;
      while (!bRelease) std::this_thread::yield();
    });
  while (Blocked < 2) std::this_thread::yield();
  std::vector<std::thread::id> Threads;
  std::mutex ThreadsLock;
  FParallelWork OnCaller(Pool, 5, [&](int) {
    std::lock_guard Guard(ThreadsLock);
    Threads.push_back(std::this_thread::get_id());
  });
  OnCaller.Finish();
  // Five entries, all with this thread's id: with no worker free, the caller did every index
  // itself.
  EXPECT_EQ(Threads, std::vector<std::thread::id>(5, std::this_thread::get_id()));
  std::atomic<int> GivenUpRuns{0};
  { FParallelWork GivenUp(Pool, 5, [&](int) { ++GivenUpRuns; }); }
  bRelease = true;
  Pool.ParallelFor(4, [](int) {});
  std::atomic<bool> bDrained{false};
  // Queued behind whatever the given-up work may have left, so such leftovers get their chance to
  // run before the count is read.
  Pool.Post([&] { bDrained = true; });
  while (!bDrained) std::this_thread::yield();
  EXPECT_EQ(GivenUpRuns.load(), 0);
}

TEST(ThreadPoolTest, TasksPostedFromManyThreadsRunOnceInOrderAndTheEndDrainsThem) {
  std::atomic<int> Runs{0};
  {
    // The inner scope matters: the pool's destructor is what drains the queue, and Runs is read
    // only after it.
    FThreadPool Pool(4, "TestPool");
    std::vector<std::thread> Posters;
    for (int P = 0; P < 4; ++P)
      Posters.emplace_back([&] {
        for (int I = 0; I < 5000; ++I) Pool.Post([&] { ++Runs; });
      });
    for (std::thread& T : Posters) T.join();
    // Tasks still waiting at the end, and the ones they post meanwhile, run before the pool goes.
    for (int I = 0; I < 100; ++I) Pool.Post([&] { Pool.Post([&] { ++Runs; }); });
  }
  // 4 x 5000 from the posters and 100 from the nested tasks; the outer 100 count nothing.
  EXPECT_EQ(Runs.load(), 20100);

  std::vector<int> Order;
  {
    // With a single worker the order of running is the order of taking from the queue, and the
    // list needs no lock.
    FThreadPool One(1, "TestPool");
    for (int I = 0; I < 1000; ++I) One.Post([&Order, I] { Order.push_back(I); });
  }
  std::vector<int> Posted(1000);
  std::iota(Posted.begin(), Posted.end(), 0);
  EXPECT_EQ(Order, Posted);
}

TEST(RunnableThreadTest, NamedThreadRunsItsBodyWithItsNameAndLowerPriority) {
  std::string Name;
  int Nice = 0;
  auto Thread = FRunnableThread::Create("LumivaleLinks", [&] {
    // Linux keeps thread names to 15 characters and a final zero; "LumivaleLinks" has 13 and fits.
    char Buffer[16] = {};
    pthread_getname_np(pthread_self(), Buffer, sizeof Buffer);
    Name = Buffer;
    // -1 is also a valid priority, so getpriority reports an error only through errno, which has
    // to be cleared first.
    errno = 0;
    // On Linux the nice value belongs to the thread, so it is asked for by thread id, not process
    // id.
    Nice = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
  }, EThreadPriority::BelowNormal);
  // The body writes to locals of this test, so they may be read only after the thread has ended.
  Thread->WaitForCompletion();
  EXPECT_EQ(Name, "LumivaleLinks");
  // Five steps nicer than the calling thread, held at the limit of 19: from 0 it is 5, from 17 it
  // is 19 and not 22.
  EXPECT_EQ(Nice, std::min(getpriority(PRIO_PROCESS, 0) + 5, 19));
}

TEST(PlatformTimeTest, ClockIsMonotonicAndCanBeAdvancedForTests) {
  const double Before = FPlatformTime::Seconds();
  FPlatformTime::AdvanceForTests(3600);
  // At least, not exactly: real time also passes between the two readings.
  EXPECT_GE(FPlatformTime::Seconds() - Before, 3600);
}

class ATickingActor : public AActor {
 public:
  // Without this flag the actor asks for no ticks, and "actor" would be missing from the log.
  ATickingActor() { bCanEverTick = true; }
  std::vector<std::string>* Log = nullptr;
  void Tick(float) override { Log->push_back("actor"); }
};

// Nothing registers it by hand: constructing the object is enough for the loop to tick it.
class FRecordingTickable : public FTickableObject {
 public:
  std::vector<std::string>* Log = nullptr;
  void Tick(float) override { Log->push_back("tickable"); }
};

TEST(EngineLoopTest, OneSteppedFrameRunsInputTimersTickersActorsTasksThenDrawInOrder) {
  FEngineLoop Loop;
  auto World = NewObject<UWorld>(nullptr);
  Loop.SetWorld(World.get());
  std::vector<std::string> Log;
  auto* Actor = World->SpawnActor<ATickingActor>();
  Actor->Log = &Log;
  World->BeginPlay();
  FRecordingTickable Tickable;
  Tickable.Log = &Log;
  FTimerHandle Timer;
  World->GetTimerManager().SetTimer(Timer, World.get(), [&] {
    Log.push_back("timer");
    // Posted in the middle of the frame, it still runs in the same frame, after the actors and
    // before the draw.
    FGameThreadTasks::Post([&] { Log.push_back("task"); });
  }, 0.5, false);
  // The core ticker belongs to the whole process and this callback holds the local Log, so it is
  // removed again right after the frame.
  const auto Ticker = FTSTicker::GetCoreTicker().AddTicker([&](float) { Log.push_back("ticker"); return true; });
  // Listeners in order; the first that takes an event keeps it from the rest.
  Loop.AddInputListener(100, [&](const FInputEvent&) { Log.push_back("game input"); return true; });
  // Added second but with the lower number, so it is asked first. It takes only key code 27 and
  // lets the 'w' through to the game listener.
  Loop.AddInputListener(0, [&](const FInputEvent& E) { Log.push_back("toolkit"); return E.KeyCode == 27; });
  Loop.SetDrawHook([&](float) { Log.push_back("draw"); });
  FInputEvent Key;
  Key.Kind = EInputEventKind::KeyDown;
  Key.KeyCode = 'w';
  Loop.InjectEvent(Key);
  Loop.Tick(0.5f);
  FTSTicker::GetCoreTicker().RemoveTicker(Ticker);
  EXPECT_EQ(Log, (std::vector<std::string>{"toolkit", "game input", "timer", "ticker", "tickable", "actor", "task",
                                           "draw"}));
  EXPECT_DOUBLE_EQ(Loop.GetCurrentTime(), 0.5);
  // The key is stamped with the time of the frame that handled it, so the clock moves on before
  // input is passed out.
  EXPECT_DOUBLE_EQ(Loop.GetLastUserInteractionTime(), 0.5);
  EXPECT_DOUBLE_EQ(World->GetTimeSeconds(), 0.5);
}

TEST(EngineLoopTest, WindowCloseEndsTheRunAndFocusChangesAreAnnounced) {
  FEngineLoop Loop;
  std::vector<bool> Activations;
  Loop.OnApplicationActivated.Add([&](bool bActive) { Activations.push_back(bActive); });
  // The second FocusLost changes nothing and is not announced: four events, but only false and
  // then true.
  for (auto Kind : {EInputEventKind::FocusLost, EInputEventKind::FocusLost, EInputEventKind::FocusGained,
                    EInputEventKind::QuitRequested}) {
    FInputEvent E;
    E.Kind = Kind;
    Loop.InjectEvent(E);
  }
  Loop.SetMaxFPS(1000);
  Loop.Run();  // returns once the close event is pumped
  EXPECT_EQ(Activations, (std::vector<bool>{false, true}));
  EXPECT_TRUE(Loop.IsExitRequested());
}

// An event source whose input arrives from another thread, as a window's would.
class FLateInput : public IEventSource {
 public:
  std::atomic<bool> bArrived{false};
  void PollEvents(std::vector<FInputEvent>& Out) override {
    // Takes the arrival and clears it in one step, so one arrival gives one key event, not one per
    // poll.
    if (!bArrived.exchange(false)) return;
    FInputEvent E;
    E.Kind = EInputEventKind::KeyDown;
    E.KeyCode = 'w';
    Out.push_back(E);
  }
  // Only looks and leaves the flag set, so the key is still there when the next frame polls.
  bool HasPendingEvents() override { return bArrived.load(); }
};

TEST(EngineLoopTest, AVeryLowFrameRateWaitsOnlyUntilQuitOrInput) {
  // At a thousandth of a picture a second each frame would wait over a quarter of an hour.
  enum class EWake { RequestExit, Signal, Input };
  for (const EWake Wake : {EWake::RequestExit, EWake::Signal, EWake::Input}) {
    FEngineLoop Loop;
    FLateInput Input;
    Loop.SetEventSource(&Input);
    // 0.001 pictures a second is 1000 s a frame, so a Run that returns quickly must have been
    // woken.
    Loop.SetMaxFPS(0.001f);
    int Frames = 0;
    Loop.SetDrawHook([&](float) {
      // Reached only in the input case, where the key brings a second frame; the other two end in
      // the wait after the first.
      if (++Frames == 2) Loop.RequestExit();  // the frame after the input has run
    });
    // Installed before the waker starts, because SIGTERM would otherwise end the test program.
    if (Wake == EWake::Signal) FQuitSignals::Install();
    std::thread Waker([&] {
      FPlatformTime::Sleep(0.1);
      if (Wake == EWake::RequestExit) Loop.RequestExit();
      if (Wake == EWake::Signal) kill(getpid(), SIGTERM);
      if (Wake == EWake::Input) Input.bArrived = true;
    });
    const double Start = FPlatformTime::Seconds();
    Loop.Run();
    // The waker uses Loop and Input by reference, so it must end before they go out of scope.
    Waker.join();
    // Far above the 0.1 s before the wake, to allow for a slow machine, and far below the 1000 s
    // of an unbroken wait.
    EXPECT_LT(FPlatformTime::Seconds() - Start, 30.0) << static_cast<int>(Wake);
    EXPECT_EQ(Frames, Wake == EWake::Input ? 2 : 1) << static_cast<int>(Wake);
    // The quit state is shared by the process and would otherwise carry over into the next round's
    // loop.
    FQuitSignals::ResetForTests();
  }
}

}  // namespace
