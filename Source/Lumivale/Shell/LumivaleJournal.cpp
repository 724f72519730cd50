/*
 * Keeps a log of the current run on disk and formats measurement lines for it. JournalStart sets
 * the previous log aside, leaves a marker file and switches writing on; JournalWrite then appends
 * stamped lines until the size limit or JournalEnd, which removes the marker. A marker still
 * present at the next start therefore means that JournalEnd was not reached. The file-wide State
 * links these calls, so text written before the start or after the end is dropped silently.
 */
#include "Shell/LumivaleJournal.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "Core/FileHelper.h"
#include "Core/GraphicsInfo.h"
#include "Core/Printf.h"
#include "Core/Utf8.h"
#include "Loop/PlatformTime.h"
#include "Paths/Paths.h"
#include "Platform/PlatformMisc.h"

namespace {
struct FJournalState {
  bool bEnabled = false;
  bool bFull = false;
  double StartSeconds = 0;
};
FJournalState State;

const char* const FullNotice = "The journal is full; nothing more is written this run\n";

std::string JournalFolder() { return FPaths::Combine(FPaths::ProjectSavedDir(), "Journal"); }


std::string LocalDateTime() {
  const std::time_t Now = std::time(nullptr);
  std::tm Local{};
  localtime_r(&Now, &Local);
  char Buffer[32];
  // strftime answers 0 when the text does not fit and leaves the buffer's contents unspecified, so
  // the buffer is used only after success.
  return std::strftime(Buffer, sizeof Buffer, "%Y-%m-%d %H:%M", &Local) ? Buffer : "";
}

std::string GraphicsLine() {
  const FGraphicsInfo& Info = FGraphicsInfo::Get();
  // The shift by 30 divides by 1,073,741,824 and rounds down: 17,000,000,000 bytes are shown as 15
  // GB.
  const unsigned MemoryGb = static_cast<unsigned>(FPlatformMisc::PhysicalMemoryBytes() >> 30);
  const std::string Adapter = Info.bKnown ? Info.AdapterName : "none (no renderer)";
  const std::string Driver = Info.bKnown ? Info.DriverVersion : "none";
  return Printf("Graphics: %s (driver %s), %s; memory %u GB", Adapter.c_str(), Driver.c_str(),
                !Info.bKnown ? "unknown" : Info.bIntegrated ? "built into the processor" : "a graphics card", MemoryGb);
}

std::string GraphicsModeLine() {
  const FGraphicsInfo& Info = FGraphicsInfo::Get();
  const std::string Interface = Info.bKnown ? Info.InterfaceName : "none";
  const std::string Level = Info.bKnown ? Info.FeatureLevel : "none";
  return Printf("Graphics mode: %s, %s", Interface.c_str(), Level.c_str());
}
}  // namespace

std::string JournalPath() { return FPaths::Combine(JournalFolder(), "journal.txt"); }
std::string JournalBeforePath() { return FPaths::Combine(JournalFolder(), "journal-before.txt"); }
std::string JournalMarkerPath() { return FPaths::Combine(JournalFolder(), "running"); }

// The journal's own writes are not checked: it is where a failure would be told, and a journal
// that cannot be written must not stop the program.
bool JournalStart(const std::string& Version) {
  (void)FFileHelper::MakeDirectoryTree(JournalFolder());
  // Must be read before the marker is written again below, or each start would report an unclean
  // end.
  const bool bUnclean = FFileHelper::FileExists(JournalMarkerPath());
  // With no journal to move, the older copy stays as it is.
  if (FFileHelper::FileExists(JournalPath())) (void)FFileHelper::MoveFile(JournalPath(), JournalBeforePath());
  (void)FFileHelper::SaveStringToFileAtomically(JournalMarkerPath(), "");
  (void)FFileHelper::SaveStringToFileAtomically(JournalPath(), "");
  // JournalWrite needs bEnabled, so this comes before the opening lines; it also clears bFull and
  // sets the zero point of the time stamps.
  State = {true, false, FPlatformTime::Seconds()};

  JournalWrite(Printf("KORVIX Lumivale %s, started %s", Version.c_str(), LocalDateTime().c_str()));
  JournalWrite(Printf("System: %s %s", "Linux", FPlatformMisc::OSVersion().c_str()));
  JournalWrite(GraphicsLine());
  JournalWrite(GraphicsModeLine());
  if (bUnclean) JournalWrite("The run before did not end cleanly (a crash, a forced quit or a power cut)");
  return bUnclean;
}

void JournalWrite(const std::string& Text) {
  if (!State.bEnabled || State.bFull) return;
  // The clamp keeps a stamp from going negative. 3725.9 seconds become [01:02:05]; hours are not
  // wrapped at 24.
  const double Elapsed = std::max(0.0, FPlatformTime::Seconds() - State.StartSeconds);
  const long long Hours = static_cast<long long>(Elapsed / 3600.0);
  const long long Minutes = static_cast<long long>(Elapsed / 60.0) % 60;
  const long long Seconds = static_cast<long long>(Elapsed) % 60;
  const std::string Line = Printf("[%02lld:%02lld:%02lld] ", Hours, Minutes, Seconds) + Text + "\n";
  const long long Size = FFileHelper::FileSize(JournalPath());
  // A line that lands exactly on the limit is still written: at 1,048,500 bytes a line of 76 units
  // fits and one of 77 does not. Setting bFull makes the notice appear once, and later shorter
  // lines are refused too.
  if (Size + Utf16Length(Line) > JournalLimit) {
    State.bFull = true;
    (void)FFileHelper::AppendToFile(JournalPath(), FullNotice);
    return;
  }
  (void)FFileHelper::AppendToFile(JournalPath(), Line);
}

void JournalEnd() {
  // Without this return, a call with no start before it would delete a marker this run did not
  // make and hide an unclean end.
  if (!State.bEnabled) return;
  // Written while bEnabled is still true, otherwise it would be dropped. In a full journal the
  // line is lost, but the marker still goes.
  JournalWrite("Ended cleanly");
  (void)FFileHelper::DeleteFile(JournalMarkerPath());
  State.bEnabled = false;
}

// A journal that cannot be loaded reads the same as an empty one.
std::string ReadJournal() { return FFileHelper::LoadFileToString(JournalPath()).value_or(""); }
std::string ReadJournalBefore() { return FFileHelper::LoadFileToString(JournalBeforePath()).value_or(""); }

double SumFrameTimes(const std::vector<float>& FrameTimes) {
  double Sum = 0;
  for (const float T : FrameTimes) Sum += T;
  return Sum;
}

// Rates are frames divided by total time, not an average of single-frame rates: walking frames of
// 0.02, 0.02 and 0.06 s give 3 / 0.10 = 30 pictures a second, one over 50 ms, the longest 60 ms.
// Empty lists give 0 instead of a division by zero.
std::string SpeedLine(const std::vector<float>& WalkingFrameTimes, const std::vector<float>& StillFrameTimes) {
  int Slow = 0;
  float Longest = 0;
  for (const float T : WalkingFrameTimes) {
    if (T > 0.05f) ++Slow;
    Longest = std::max(Longest, T);
  }
  const double WalkingSeconds = SumFrameTimes(WalkingFrameTimes);
  const double StillSeconds = SumFrameTimes(StillFrameTimes);
  const float WalkingRate = WalkingSeconds > 0 ? static_cast<float>(WalkingFrameTimes.size() / WalkingSeconds) : 0.0f;
  const float StillRate = StillSeconds > 0 ? static_cast<float>(StillFrameTimes.size() / StillSeconds) : 0.0f;
  return Printf("Speed: walking %.0f pictures a second for %.0f s, %d over 50 ms, the longest %.0f ms; still %.0f "
                "pictures a second",
                static_cast<double>(WalkingRate), WalkingSeconds, Slow, static_cast<double>(Longest) * 1000.0,
                static_cast<double>(StillRate));
}
