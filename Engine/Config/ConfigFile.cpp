/*
 * Turns INI text into ordered sections of key and value pairs and writes them back. Parse walks
 * the text line by line and stores what it accepts through Set, so parsed values and values set by
 * callers follow the same rules. Each vector keeps order and spelling, while a hash map beside it
 * leads from a lower-case name to a place in that vector; Set and Remove have to keep the two in
 * step.
 */
#include "Config/ConfigFile.h"

#include <algorithm>

#include "Core/Utf8.h"

namespace {
std::string Trim(const std::string& Text) { return TrimBlanks(Text); }

// Where the line that starts at Start ends and where the next begins: "\r\n", "\r" and "\n" all
// end a line, so files from any system read alike.
std::pair<std::size_t, std::size_t> LineAt(const std::string& Text, std::size_t Start) {
  const auto End = Text.find_first_of("\r\n", Start);
  // With no line end left, the next start lies one past the size, which ends the loop in Parse:
  // "A=1" gives {3, 4}, and 4 <= 3 fails.
  if (End == std::string::npos) return {Text.size(), Text.size() + 1};
  const bool bCrLf = Text[End] == '\r' && End + 1 < Text.size() && Text[End + 1] == '\n';
  return {End, End + (bCrLf ? 2 : 1)};
}
}  // namespace

FConfigFile FConfigFile::Parse(const std::string& Text) {
  FConfigFile File;
  std::string Section;
  // A byte-order mark (editors on some systems write one) is no part of the first line.
  std::size_t Start = Text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  while (Start <= Text.size()) {
    const auto [End, Next] = LineAt(Text, Start);
    const std::string Line = Trim(Text.substr(Start, End - Start));
    Start = Next;
    if (Line.empty() || Line.front() == ';' || Line.front() == '#') continue;
    if (Line.front() == '[') {
      if (Line.back() == ']') Section = Trim(Line.substr(1, Line.size() - 2));
      continue;
    }
    const auto Equals = Line.find('=');
    // Keys before the first section header belong to no section and are dropped.
    if (Equals == std::string::npos || Section.empty()) continue;
    const std::string Key = Trim(Line.substr(0, Equals));
    std::string Value = Trim(Line.substr(Equals + 1));
    // One pair of quotes comes off, after the trim, so blanks inside them survive. The size check
    // keeps a lone quote from counting as both ends.
    if (Value.size() >= 2 && Value.front() == '"' && Value.back() == '"') Value = Value.substr(1, Value.size() - 2);
    if (!Key.empty()) File.Set(Section, Key, Value);
  }
  return File;
}

std::string FConfigFile::ToString() const {
  std::string Text;
  for (const auto& S : Sections) {
    if (!Text.empty()) Text += "\n";
    Text += "[" + S.Name + "]\n";
    for (const auto& [Key, Value] : S.Values) {
      // A value that would change on reading back (edge blanks, a quoted look) is quoted.
      const bool bQuote = !Value.empty() && (Trim(Value) != Value || (Value.front() == '"' && Value.back() == '"'));
      Text += Key + "=" + (bQuote ? "\"" + Value + "\"" : Value) + "\n";
    }
  }
  return Text;
}

// The pointer holds only until Sections grows, since push_back may move the sections.
FConfigFile::FSection* FConfigFile::FindSection(const std::string& Name) {
  const auto It = SectionIndex.find(ToLowerAscii(Name));
  return It == SectionIndex.end() ? nullptr : &Sections[It->second];
}

const FConfigFile::FSection* FConfigFile::FindSection(const std::string& Name) const {
  return const_cast<FConfigFile*>(this)->FindSection(Name);
}

std::optional<std::string> FConfigFile::Get(const std::string& Section, const std::string& Key) const {
  if (const FSection* S = FindSection(Section))
    if (const auto It = S->KeyIndex.find(ToLowerAscii(Key)); It != S->KeyIndex.end()) return S->Values[It->second].second;
  return std::nullopt;
}

std::vector<std::pair<std::string, std::string>> FConfigFile::GetSection(const std::string& Section) const {
  if (const FSection* S = FindSection(Section)) return S->Values;
  return {};
}

void FConfigFile::Set(const std::string& Section, const std::string& Key, const std::string& Value) {
  // A line break in a value would start a new key on reading back.
  std::string Clean = Value;
  std::replace(Clean.begin(), Clean.end(), '\n', ' ');
  std::replace(Clean.begin(), Clean.end(), '\r', ' ');
  FSection* S = FindSection(Section);
  if (!S) {
    // The size before push_back is the new section's place, so the index entry is made first.
    SectionIndex.emplace(ToLowerAscii(Section), Sections.size());
    Sections.push_back({Section, {}, {}});
    S = &Sections.back();
  }
  // An existing entry is left alone by emplace, so a known key keeps its place and first spelling
  // and only its value changes.
  const auto [It, bAdded] = S->KeyIndex.emplace(ToLowerAscii(Key), S->Values.size());
  if (!bAdded) {
    S->Values[It->second].second = std::move(Clean);
    return;
  }
  S->Values.emplace_back(Key, std::move(Clean));
}

bool FConfigFile::Remove(const std::string& Section, const std::string& Key) {
  FSection* S = FindSection(Section);
  if (!S) return false;
  const auto It = S->KeyIndex.find(ToLowerAscii(Key));
  if (It == S->KeyIndex.end()) return false;
  S->Values.erase(S->Values.begin() + static_cast<std::ptrdiff_t>(It->second));
  // Erasing moved the later pairs down by one, so the old places no longer fit: with place 0 of
  // three removed, old place 2 is now 1.
  S->KeyIndex.clear();
  for (std::size_t I = 0; I < S->Values.size(); ++I) S->KeyIndex.emplace(ToLowerAscii(S->Values[I].first), I);
  return true;
}
