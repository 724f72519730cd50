/*
 * Builds file paths for new captures from a title and a local time. The title is decoded as UTF-8,
 * cleaned and shortened, then joined with the folder and a time stamp; a number is added while the
 * name is taken. Paths already given out are remembered for the whole run under a mutex, because a
 * returned path names a file that may not exist yet.
 */
#include "Viewing/LumivaleCaptureFilePath.h"

#include <filesystem>
#include <mutex>
#include <set>
#include <string_view>

#include "Capture/UserFolders.h"
#include "Core/Utf8.h"

namespace {

constexpr size_t MaxTitleCharacters = 80;
constexpr std::string_view ReplacedCharacters = "/?:&\\*\"<>|%#@^";
constexpr const char* ProductFolder = "KORVIX Lumivale";

// The length of the well-formed UTF-8 sequence at Text[At], or 0 when it is broken.
size_t Utf8SequenceLength(const std::string& Text, size_t At) {
  const auto Byte = [&](size_t I) { return static_cast<unsigned char>(Text[I]); };
  const unsigned char Lead = Byte(At);
  size_t Length = 0;
  uint32_t CodePoint = 0;
  if (Lead < 0x80) return 1;
  // Lead bytes C0, C1 and F5 upwards cannot start a well-formed sequence, so they fall through to
  // 0.
  if (Lead >= 0xC2 && Lead <= 0xDF) { Length = 2; CodePoint = Lead & 0x1F; }
  else if (Lead >= 0xE0 && Lead <= 0xEF) { Length = 3; CodePoint = Lead & 0x0F; }
  else if (Lead >= 0xF0 && Lead <= 0xF4) { Length = 4; CodePoint = Lead & 0x07; }
  else return 0;
  // Checked before the following bytes are read, so a sequence cut off at the end of the text is
  // never read past it.
  if (At + Length > Text.size()) return 0;
  for (size_t I = 1; I < Length; ++I) {
    if ((Byte(At + I) & 0xC0) != 0x80) return 0;
    CodePoint = (CodePoint << 6) | (Byte(At + I) & 0x3F);
  }
  // Indexed by length: the smallest code point that needs that many bytes. E2 82 AC decodes to
  // 0x20AC and passes, while E0 80 AF decodes to 0x2F, below 0x800, and is refused as overlong.
  const uint32_t Smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (CodePoint < Smallest[Length] || CodePoint > 0x10FFFF || (CodePoint >= 0xD800 && CodePoint <= 0xDFFF)) return 0;
  if (CodePoint >= 0x80 && CodePoint <= 0x9F) return 0;  // C1 control characters
  return Length;
}

std::string TrimSpaces(const std::string& Text) {
  const size_t First = Text.find_first_not_of(' ');
  if (First == std::string::npos) return {};
  return Text.substr(First, Text.find_last_not_of(' ') - First + 1);
}

std::mutex HandedOutMutex;
std::set<std::string>& HandedOutPaths() {
  static std::set<std::string> Paths;  // lower-cased; lives for the run, never pruned
  return Paths;
}

// symlink_status does not follow links, so a link whose target is missing still counts as taken.
bool NamesSomething(const std::string& Path) {
  std::error_code Error;
  return std::filesystem::symlink_status(Path, Error).type() != std::filesystem::file_type::not_found && !Error;
}

}  // namespace

std::string CleanCaptureTitle(const std::string& Title) {
  std::string Cleaned;
  for (size_t At = 0; At < Title.size();) {
    const size_t Length = Utf8SequenceLength(Title, At);
    // Skipping a single byte lets decoding pick up again at the next good character.
    if (Length == 0) { ++At; continue; }
    const char C = Title[At];
    if (Length == 1 && (static_cast<unsigned char>(C) < 0x20 || C == 0x7F)) { ++At; continue; }
    // Replaced characters leave a space but control characters leave nothing: "A/B", a tab and "C"
    // become "A BC".
    if (Length == 1 && ReplacedCharacters.find(C) != std::string_view::npos) Cleaned += ' ';
    else Cleaned.append(Title, At, Length);
    At += Length;
  }
  Cleaned = TrimSpaces(Cleaned);
  size_t Characters = 0, Cut = 0;
  // Counts characters rather than bytes, so 80 two-byte letters keep all 160 bytes and none is
  // split.
  while (Cut < Cleaned.size() && Characters < MaxTitleCharacters) {
    Cut += Utf8SequenceLength(Cleaned, Cut);  // the text is well formed by now
    ++Characters;
  }
  // The cut can fall just after a space, hence the second trim.
  Cleaned = TrimSpaces(Cleaned.substr(0, Cut));
  return Cleaned.empty() ? std::string("Lumivale") : Cleaned;
}

std::string GetCaptureFolder(bool bVideo) {
  std::string Known = FUserFolders::FindKnownFolder(bVideo ? EUserFolder::Videos : EUserFolder::Pictures);
  if (Known.empty()) Known = FUserFolders::GetProfileFolder() + (bVideo ? "/Videos" : "/Pictures");
  return Known + "/" + ProductFolder;
}

std::string MakeCaptureFilePath(const std::string& Title, bool bVideo) {
  const std::time_t Now = std::time(nullptr);
  std::tm Local{};
  localtime_r(&Now, &Local);
  return MakeCaptureFilePath(Title, bVideo, Local);
}

std::string MakeCaptureFilePath(const std::string& Title, bool bVideo, const std::tm& LocalTime) {
  char Stamp[64];
  // The time uses dots because a colon is among the characters kept out of titles.
  if (std::strftime(Stamp, sizeof Stamp, "%Y-%m-%d %H.%M.%S", &LocalTime) == 0) Stamp[0] = '\0';
  const std::string Base = GetCaptureFolder(bVideo) + "/" + CleanCaptureTitle(Title) + " " + Stamp;
  const char* Extension = bVideo ? "mp4" : "png";

  // Held from the search to the insert; otherwise two threads could both find the same name free.
  const std::lock_guard Lock(HandedOutMutex);
  std::set<std::string>& HandedOut = HandedOutPaths();
  std::string Candidate = Base + "." + Extension;
  for (int Number = 2; HandedOut.count(ToLowerAscii(Candidate)) || NamesSomething(Candidate); ++Number) {
    Candidate = Base + " (" + std::to_string(Number) + ")." + Extension;
  }
  HandedOut.insert(ToLowerAscii(Candidate));
  return Candidate;
}
