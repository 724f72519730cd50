/*
 * Exercises process-level services through their public calls: named locks, the command line,
 * UTF-8 repair, the class registry, module start and end, and mapped or heap memory. The locks,
 * the command line, the registry and the count of mapped pages are reached through static calls
 * and so are shared by the whole process. The mapped pages test therefore measures against a count
 * taken at its start. Test classes register themselves during static initialisation, and the test
 * modules report through one shared log.
 */
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <thread>
#include <vector>

#include "../Support/TestHome.h"
#include "Core/Class.h"
#include "Core/ModuleManager.h"
#include "Core/PlatformMemory.h"
#include "Core/Utf8.h"
#include "Platform/CommandLine.h"
#include "Platform/NamedMutex.h"
#include "Platform/SessionId.h"

namespace {

TEST(NamedMutexTest, SecondHolderIsRefusedAndNamesStayInTheRuntimeFolder) {
  FTestHome Home;
  EXPECT_EQ(FNamedMutex::AcquireForProcess("Local\\KORVIX.Lumivale.7"), ENamedMutexResult::Acquired);
  // Another open of the same file (as another process would make) cannot take it.
  EXPECT_EQ(FNamedMutex::AcquireForProcess("Local\\KORVIX.Lumivale.7"), ENamedMutexResult::HeldElsewhere);
  EXPECT_EQ(FNamedMutex::AcquireForProcess("Local\\KORVIX.Lumivale.8"), ENamedMutexResult::Acquired);
  // Slashes become underscores, so ../../etc/x turns into the single file name .._.._etc_x.lock
  // and cannot climb out of the folder.
  EXPECT_EQ(FNamedMutex::PathFor("../../etc/x", ".lock"), Home.Path() + "/runtime/.._.._etc_x.lock");
  // Goes last, because from here on PathFor falls back to a folder under /tmp and the path under
  // the home expected above would no longer come out. Searching backwards from position 0 tests
  // for the prefix alone.
  unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(FNamedMutex::PathFor("a", ".sock").rfind("/tmp/lumivale-", 0), 0u);
}

TEST(CommandLineTest, EngineTextQuotesValuesWithBlanksAndParsesLikeTheEngine) {
  // The first entry is the program and stays out of Get; -link=a b gains quotes because its value
  // holds a blank, while -Windowed stays as it is.
  FCommandLine::Set({"/usr/bin/Lumivale", "-link=a b", "-Windowed"});
  EXPECT_EQ(FCommandLine::Get(), "-link=\"a b\" -Windowed");
  EXPECT_EQ(FParse::Value(FCommandLine::Get(), "LINK="), "a b");
  FCommandLine::Append(" -WinX=5");
  EXPECT_EQ(FParse::Value(FCommandLine::Get(), "winx="), "5");
  EXPECT_FALSE(FParse::Value(FCommandLine::Get(), "ResX="));
  EXPECT_EQ(FCommandLine::GetArguments().size(), 3u);
  EXPECT_LE(GetCurrentSessionId(), 0xFFFFFFFEu);
}

TEST(Utf8Test, InvalidAndCutSequencesBecomeReplacementCharacters) {
  struct FCase { std::string In; std::string Out; };
  const FCase Cases[] = {
      {"plain", "plain"},
      {"\xc3\xa9", "\xc3\xa9"},
      {"a\xc3", "a\xef\xbf\xbd"},                 // cut at the end
      {"\xed\xa0\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},  // an encoded surrogate
      {"\xc0\xaf", "\xef\xbf\xbd\xef\xbf\xbd"},   // overlong
      {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
  };
  for (const auto& Case : Cases) EXPECT_EQ(MakeValidUtf8(Case.In), Case.Out);
  // The emoji takes two UTF-16 units, the accented letter one and the a one, which makes 4. The
  // literal is split before the a because a hex escape swallows every hex digit that follows it.
  EXPECT_EQ(Utf16Length("\xf0\x9f\x98\x80\xc3\xa9" "a"), 4);
}

class UBase : public UObject {};
class UDerived : public UBase {};
const FClassRegistrar<UBase> BaseClass("TestBase", "/Script/Tests");
const FClassRegistrar<UDerived, UBase> DerivedClass("TestDerived", "/Script/Tests");

TEST(ClassRegistryTest, ClassesAreFoundByNameOrPathIgnoringCaseAndMakeTheirObjects) {
  const UClass* Found = FClassRegistry::FindClass("/script/tests.testderived");
  ASSERT_EQ(Found, StaticClass<UDerived>());
  EXPECT_EQ(FClassRegistry::FindClass("TestDerived"), Found);
  EXPECT_TRUE(Found->IsChildOf(StaticClass<UBase>()));
  EXPECT_FALSE(StaticClass<UBase>()->IsChildOf(Found));
  EXPECT_NE(dynamic_cast<UDerived*>(Found->Construct(nullptr).get()), nullptr);
  EXPECT_EQ(FClassRegistry::FindClass("Nothing"), nullptr);
}

// The manager builds the modules itself from the registered factories, so the test holds no
// pointer to them and reads their calls from this shared log.
std::vector<std::string> ModuleLog;
struct FModuleA : IModuleInterface {
  void StartupModule() override { ModuleLog.push_back("A up"); }
  void ShutdownModule() override { ModuleLog.push_back("A down"); }
};
struct FModuleB : IModuleInterface {
  void StartupModule() override { ModuleLog.push_back("B up"); }
  void ShutdownModule() override { ModuleLog.push_back("B down"); }
};

TEST(ModuleManagerTest, ModulesStartByPhaseWhateverTheirRegistrationOrderAndEndInReverse) {
  FModuleManager Manager;
  // ZGame is registered first but belongs to the later phase, so Window, an FModuleB, starts
  // before it and the log opens with "B up".
  Manager.RegisterModule("ZGame", ELoadingPhase::Default, [] { return std::make_unique<FModuleA>(); });
  Manager.RegisterModule("Window", ELoadingPhase::PreDefault, [] { return std::make_unique<FModuleB>(); });
  Manager.StartModules(ELoadingPhase::PreDefault);
  Manager.StartModules(ELoadingPhase::Default);
  Manager.StartModules(ELoadingPhase::Default);  // started once
  EXPECT_EQ(Manager.StartedModules(), (std::vector<std::string>{"Window", "ZGame"}));
  Manager.ShutdownModules();
  EXPECT_EQ(ModuleLog, (std::vector<std::string>{"B up", "A up", "A down", "B down"}));
}

}  // namespace

TEST(MappedPagesTest, ABufferTakesWholePagesOfItsOwnAndTheyLeaveTheProcessWhenItGoes) {
  const std::size_t PageBytes = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  const std::size_t Before = FPlatformMemory::MappedPagesBytes();
  // One byte over a page is rounded up: with 4096-byte pages 4097 bytes take 8192, which the
  // count, the zero check and mincore below go by.
  void* Pages = FPlatformMemory::MapPages(PageBytes + 1);
  ASSERT_TRUE(Pages);
  EXPECT_EQ(FPlatformMemory::MappedPagesBytes(), Before + 2 * PageBytes);
  const auto* Bytes = static_cast<const uint8_t*>(Pages);
  EXPECT_TRUE(std::all_of(Bytes, Bytes + 2 * PageBytes, [](uint8_t Byte) { return Byte == 0; }));
  FPlatformMemory::UnmapPages(Pages, PageBytes + 1);
  EXPECT_EQ(FPlatformMemory::MappedPagesBytes(), Before);
  unsigned char Resident[2];
  EXPECT_EQ(mincore(Pages, 2 * PageBytes, Resident), -1);  // no longer mapped at all
  EXPECT_EQ(errno, ENOMEM);

  {
    // A container growing moves into larger pages and lets the smaller ones go.
    std::vector<uint32_t, TMappedPagesAllocator<uint32_t>> Values;
    for (uint32_t I = 0; I < 100000; ++I) Values.push_back(I * 7);
    // The capacity in bytes, rounded up to whole pages, for one buffer only: a smaller one left
    // mapped by an earlier growth would make the count larger. A capacity of 131072, for example,
    // gives 524288 bytes, or 128 pages of 4096.
    EXPECT_EQ(FPlatformMemory::MappedPagesBytes(), Before + (Values.capacity() * 4 + PageBytes - 1) / PageBytes * PageBytes);
    EXPECT_EQ(Values[99999], 99999u * 7);
  }
  EXPECT_EQ(FPlatformMemory::MappedPagesBytes(), Before);
}

// The room's pages are faulted in on other threads and handed back to this thread's heap, where a
// burst of blocks of a software rasteriser's size finds them already resident.
TEST(HeapRoomTest, ABurstAfterTheRoomFindsItsPagesResident) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer's allocator holds freed blocks back instead of handing them out again";
#endif
  FPlatformMemory::Init();  // the heap keeps what is freed at its top, as in the application
  constexpr std::size_t RoomBytes = 32 << 20, BlockBytes = 64 << 10;
  {
    // Both threads use Room by reference, so they are joined inside this scope; its end destroys
    // Room before the burst below.
    FHeapRoom Room(RoomBytes);
    std::thread First([&] { Room.Touch(0, 2); }), Second([&] { Room.Touch(1, 2); });
    First.join();
    Second.join();
  }
  const auto PageBytes = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  std::vector<void*> Burst;
  Burst.reserve(RoomBytes / BlockBytes);
  std::size_t Pages = 0, Resident = 0;
  for (std::size_t Taken = 0; Taken < RoomBytes / 2; Taken += BlockBytes) {
    Burst.push_back(std::malloc(BlockBytes));
    // mincore wants a page-aligned start, so the start is rounded up and the end down, leaving out
    // partly covered pages. A 64 KiB block that begins 16 bytes into a 4096-byte page counts 15
    // whole pages.
    const auto Begin = (reinterpret_cast<std::uintptr_t>(Burst.back()) + PageBytes - 1) / PageBytes * PageBytes;
    const auto End = (reinterpret_cast<std::uintptr_t>(Burst.back()) + BlockBytes) / PageBytes * PageBytes;
    std::vector<unsigned char> In((End - Begin) / PageBytes);
    ASSERT_EQ(mincore(reinterpret_cast<void*>(Begin), End - Begin, In.data()), 0);
    Pages += In.size();
    Resident += static_cast<std::size_t>(std::count_if(In.begin(), In.end(), [](unsigned char Page) { return Page & 1; }));
  }
  // Freed only after the loop, so that no malloc in it could be answered with a block already
  // counted.
  for (void* Block : Burst) std::free(Block);
  // Untouched, only the pages the allocator writes its block headers on would be.
  EXPECT_GT(Resident, Pages * 9 / 10) << Resident << " of " << Pages;
}
