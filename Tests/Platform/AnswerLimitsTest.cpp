#include <algorithm>
#include <fstream>
#include <sstream>

#include "PlatformFixture.h"

namespace {

// The process's peak resident memory since the last Reset (Linux: clear_refs resets VmHWM).
class FPeakMemory {
 public:
  bool Reset() { return static_cast<bool>(std::ofstream("/proc/self/clear_refs") << "5"); }
  uint64_t PeakBytes() const {
    std::ifstream Status("/proc/self/status");
    std::string Line;
    while (std::getline(Status, Line))
      if (Line.rfind("VmHWM:", 0) == 0) return std::stoull(Line.substr(6)) * 1024;
    return 0;
  }
  uint64_t CurrentBytes() const {
    std::ifstream Status("/proc/self/status");
    std::string Line;
    while (std::getline(Status, Line))
      if (Line.rfind("VmRSS:", 0) == 0) return std::stoull(Line.substr(6)) * 1024;
    return 0;
  }
};

FTestFault Flood(const std::string& Method, const std::string& Path, uint64_t Bytes, bool bUndeclared, int Times = 1) {
  FTestFault Fault;
  Fault.Method = Method;
  Fault.PathPrefix = Path;
  Fault.Kind = ETestFaultKind::Flood;
  Fault.Status = 200;
  Fault.Bytes = Bytes;
  Fault.bUndeclared = bUndeclared;
  Fault.Times = Times;
  return Fault;
}

constexpr uint64_t MiB = 1ull << 20;

// The address sanitizer keeps freed blocks in quarantine (256 MiB), so under it the peak follows
// everything that passed through, not what was held: the limits are checked, the memory is not.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool bPeakMemoryMeasured = false;
#else
constexpr bool bPeakMemoryMeasured = true;
#endif

class AnswerLimitsTest : public PlatformClientTest {
 protected:
  // Runs What and answers how far the peak memory rose above what was resident before.
  uint64_t PeakGrowth(const std::function<void()>& What) {
    FGameThreadTasks::ProcessUntilIdle();
    if (!Memory.Reset()) return 0;
    const uint64_t Before = Memory.CurrentBytes();
    What();
    const uint64_t Peak = Memory.PeakBytes();
    return Peak > Before ? Peak - Before : 0;
  }
  FPeakMemory Memory;
};

TEST_F(AnswerLimitsTest, AnExportPastItsLimitFailsWithoutEverBeingHeldInMemory) {
  SignIn();
  Client->Limits.ExportBytes = 128 * MiB;
  Client->Timeouts.StreamIdleSeconds = 10;
  for (const bool bUndeclared : {false, true}) {
    SCOPED_TRACE(bUndeclared ? "streamed without a length" : "a length past the limit declared");
    Server.AddFault(Flood("POST", "/api/3d/export", 1024 * MiB, bUndeclared));
    FResponseOutcome Outcome;
    const uint64_t Growth = PeakGrowth([&] {
      Client->ExportScene(101, Outcome.Bind(), nullptr);
      ASSERT_TRUE(PumpUntil([&] { return Outcome.Done(); }, 60));
    });
    EXPECT_FALSE(Outcome.Last().Ok);
    EXPECT_EQ(Outcome.Last().Error, "answer too large");
    if (bPeakMemoryMeasured) { EXPECT_LT(Growth, 64 * MiB); }
  }
  // Below the limit an export still arrives whole.
  FResponseOutcome Real;
  Client->ExportScene(101, Real.Bind(), nullptr);
  ASSERT_TRUE(PumpUntil([&] { return Real.Done(); }));
  EXPECT_TRUE(Real.Last().Ok);
  ASSERT_GT(Real.Last().Body.size(), 12u);
  EXPECT_EQ(std::string(Real.Last().Body.begin(), Real.Last().Body.begin() + 4), "glTF");
}

TEST_F(AnswerLimitsTest, AnExportBelowItsLimitArrivesWholeWithItsLengthDeclaredOrNot) {
  SignIn();
  // Not a whole number of the server's or the client's pieces.
  constexpr uint64_t Size = 3 * MiB + 12345;
  for (const bool bUndeclared : {false, true}) {
    SCOPED_TRACE(bUndeclared ? "streamed without a length" : "its length declared");
    Server.AddFault(Flood("POST", "/api/3d/export", Size, bUndeclared));
    FResponseOutcome Outcome;
    Client->ExportScene(101, Outcome.Bind(), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return Outcome.Done(); }));
    EXPECT_TRUE(Outcome.Last().Ok) << Outcome.Last().Error;
    const std::vector<uint8_t>& Body = Outcome.Last().Body;
    EXPECT_EQ(Body.size(), Size);
    EXPECT_TRUE(std::all_of(Body.begin(), Body.end(), [](uint8_t Byte) { return Byte == ' '; }));
  }
}

TEST_F(AnswerLimitsTest, HugeSignInAndPictureAnswersFailAtTheirLimits) {
  Client->Timeouts.RequestSeconds = 20;
  Server.AddFault(Flood("POST", "/api/auth/token", 1024 * MiB, true));
  FSignInOutcome SignInOutcome;
  const uint64_t SignInGrowth = PeakGrowth([&] {
    Client->SignInWithPassword(SampleEmail, SamplePassword, SignInOutcome.Bind());
    ASSERT_TRUE(PumpUntil([&] { return SignInOutcome.bDone; }, 60));
  });
  EXPECT_FALSE(SignInOutcome.bOk);
  if (bPeakMemoryMeasured) { EXPECT_LT(SignInGrowth, 64 * MiB); }

  SignIn();
  Server.AddFault(Flood("GET", "/api/drive/", 512 * MiB, true, 3));
  std::vector<FLumivaleResponse> Previews;
  const uint64_t PictureGrowth = PeakGrowth([&] {
    for (int64_t Id : {101, 102, 103}) Client->RequestPreview(Id, [&](const FLumivaleResponse& R) { Previews.push_back(R); });
    ASSERT_TRUE(PumpUntil([&] { return Previews.size() == 3; }, 60));
  });
  for (const auto& Preview : Previews) EXPECT_EQ(Preview.Error, "answer too large");
  // Each picture's buffer may briefly hold its old and its grown copy below the limit.
  if (bPeakMemoryMeasured) { EXPECT_LT(PictureGrowth, 3 * 2 * 32 * MiB + 64 * MiB); }
}

}  // namespace
