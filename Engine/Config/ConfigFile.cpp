#include "Config/ConfigFile.h"

#include <algorithm>
#include <cctype>

namespace {
bool EqualsIgnoreCase(const std::string& A, const std::string& B) {
  return A.size() == B.size() && std::equal(A.begin(), A.end(), B.begin(), [](unsigned char X, unsigned char Y) {
           return std::tolower(X) == std::tolower(Y);
         });
}

std::string Trim(const std::string& Text) {
  const auto Begin = Text.find_first_not_of(" \t\r\n");
  if (Begin == std::string::npos) return {};
  const auto End = Text.find_last_not_of(" \t\r\n");
  return Text.substr(Begin, End - Begin + 1);
}
}  // namespace

FConfigFile FConfigFile::Parse(const std::string& Text) {
  FConfigFile File;
  std::string Section;
  std::size_t Start = 0;
  while (Start <= Text.size()) {
    auto End = Text.find('\n', Start);
    if (End == std::string::npos) End = Text.size();
    const std::string Line = Trim(Text.substr(Start, End - Start));
    Start = End + 1;
    if (Line.empty() || Line.front() == ';' || Line.front() == '#') continue;
    if (Line.front() == '[') {
      if (Line.back() == ']') Section = Trim(Line.substr(1, Line.size() - 2));
      continue;
    }
    const auto Equals = Line.find('=');
    if (Equals == std::string::npos || Section.empty()) continue;
    const std::string Key = Trim(Line.substr(0, Equals));
    std::string Value = Trim(Line.substr(Equals + 1));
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

FConfigFile::FSection* FConfigFile::FindSection(const std::string& Name) {
  for (auto& S : Sections)
    if (EqualsIgnoreCase(S.Name, Name)) return &S;
  return nullptr;
}

const FConfigFile::FSection* FConfigFile::FindSection(const std::string& Name) const {
  return const_cast<FConfigFile*>(this)->FindSection(Name);
}

std::optional<std::string> FConfigFile::Get(const std::string& Section, const std::string& Key) const {
  if (const FSection* S = FindSection(Section))
    for (const auto& [K, V] : S->Values)
      if (EqualsIgnoreCase(K, Key)) return V;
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
    Sections.push_back({Section, {}});
    S = &Sections.back();
  }
  for (auto& [K, V] : S->Values)
    if (EqualsIgnoreCase(K, Key)) {
      V = Clean;
      return;
    }
  S->Values.emplace_back(Key, Clean);
}

bool FConfigFile::Remove(const std::string& Section, const std::string& Key) {
  FSection* S = FindSection(Section);
  if (!S) return false;
  const auto Before = S->Values.size();
  std::erase_if(S->Values, [&](const auto& Entry) { return EqualsIgnoreCase(Entry.first, Key); });
  return S->Values.size() != Before;
}
