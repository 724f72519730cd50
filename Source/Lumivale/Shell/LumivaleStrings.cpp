/*
 * Turns text keys into the words of the chosen language. LoadTables reads each JSON file into a
 * table, SetLanguage points Current at one of them, and the lookups read through that pointer.
 * SetLanguage and SystemLanguage load the tables when needed, but the lookups do not: until
 * SetLanguage has run, they answer the bracketed key.
 */
#include "Shell/LumivaleStrings.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "Core/FileHelper.h"
#include "Core/Utf8.h"
#include "Json/Json.h"
#include "Paths/Paths.h"
#include "Core/Utf8.h"

namespace {
std::string Lower(const std::string& Text) { return ToLowerAscii(Text); }

// The language of the user's locale settings, as the C library would choose it.
std::string LocaleLanguage() {
  // The first variable that yields a language wins. "de_DE.UTF-8" is cut at "_" to "de", and a
  // list such as "fr:en" counts as its first entry; a value that starts with a separator leaves
  // nothing and the next variable is tried.
  for (const char* Variable : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* Value = std::getenv(Variable);
    if (!Value || !*Value) continue;
    std::string Text = Value;
    Text = Text.substr(0, Text.find_first_of(":_.@-"));
    if (Text == "C" || Text == "POSIX") return "en";
    if (!Text.empty()) return Lower(Text.substr(0, 2));
  }
  return "en";
}

// Replaces every occurrence of Needle (ignoring ASCII case) with Replacement, left to right; the
// replacement itself is not searched again.
std::string ReplaceIgnoringCase(const std::string& Text, const std::string& Needle, const std::string& Replacement) {
  if (Needle.empty()) return Text;
  // Lowering only ASCII letters keeps the length, so positions found in the lowered copy also fit
  // Text.
  const std::string LowerText = Lower(Text);
  const std::string LowerNeedle = Lower(Needle);
  std::string Result;
  std::size_t From = 0;
  for (auto Found = LowerText.find(LowerNeedle); Found != std::string::npos; Found = LowerText.find(LowerNeedle, From)) {
    Result.append(Text, From, Found - From);
    Result += Replacement;
    From = Found + Needle.size();
  }
  Result.append(Text, From, std::string::npos);
  return Result;
}
}  // namespace

FLumivaleStrings& FLumivaleStrings::Get() {
  static FLumivaleStrings Instance;
  return Instance;
}

bool FLumivaleStrings::ReadStringTable(const std::string& Path, FStringTable& Out) {
  const auto Text = FFileHelper::LoadFileToString(Path);
  if (!Text) return false;
  const auto Object = FJson::ParseObject(*Text);
  if (!Object) return false;
  // Entries without a text form are skipped, and keys differing only in case share one slot, the
  // later replacing the earlier. Out is not cleared first.
  for (auto It = Object->begin(); It != Object->end(); ++It)
    if (auto Value = FJson::AsText(*It)) Out[Lower(It.key())] = std::move(*Value);
  return true;
}

void FLumivaleStrings::LoadTables(const std::string& InFolder) {
  Folder = InFolder.empty() ? FPaths::Combine(FPaths::ProjectContentDir(), "Platform/Strings") : InFolder;
  Tables.clear();
  // Current points into Tables and would dangle after the clear. Call SetLanguage again after a
  // reload; Language alone does not restore the pointer.
  Current = nullptr;
  std::vector<std::filesystem::path> Files;
  std::error_code Error;
  // With the error code, a folder that cannot be opened gives an empty loop instead of an
  // exception. The tables still count as loaded, so it is not tried again on its own.
  for (const auto& Entry : std::filesystem::directory_iterator(Folder, Error)) {
    std::error_code TypeError;
    if (Entry.is_regular_file(TypeError) && Entry.path().extension() == ".json") Files.push_back(Entry.path());
  }
  std::sort(Files.begin(), Files.end());  // a stable order whatever the file system lists
  for (const auto& File : Files) {
    FStringTable Table;
    // "DE.json" and "de.json" share the code "de"; the one sorted later wins.
    if (ReadStringTable(File.string(), Table)) Tables[Lower(File.stem().string())] = std::move(Table);
  }
  bLoaded = true;
}

void FLumivaleStrings::SetLanguage(const std::string& Code) {
  if (!bLoaded) LoadTables();
  const std::string Wanted = Lower(Code);
  Language = Tables.count(Wanted) ? Wanted : "en";
  const auto It = Tables.find(Language);
  // Without even an "en" table, Current is null and lookups show their keys.
  Current = It == Tables.end() ? nullptr : &It->second;
}

std::string FLumivaleStrings::SystemLanguage() {
  if (!bLoaded) LoadTables();
  const std::string Code = LocaleLanguage();
  return Tables.count(Code) ? Code : "en";
}

std::string FLumivaleStrings::LocalText(const std::string& Key) const {
  if (Current)
    if (const auto It = Current->find(Lower(Key)); It != Current->end()) return It->second;
  return "[" + Key + "]";
}

std::string FLumivaleStrings::FormatLocalText(const std::string& Key, const FFormatNamedArguments& Arguments) const {
  std::string Text = LocalText(Key);
  // Each pass searches the result of the one before, so a value containing a later argument's
  // field is filled in too: "{a}" with a = "{b}" and b = "x" reads "x".
  for (const auto& [Name, Value] : Arguments) Text = ReplaceIgnoringCase(Text, "{" + Name + "}", Value);
  return Text;
}

std::string LocalText(const std::string& Key) { return FLumivaleStrings::Get().LocalText(Key); }

std::string FormatLocalText(const std::string& Key, const FFormatNamedArguments& Arguments) {
  return FLumivaleStrings::Get().FormatLocalText(Key, Arguments);
}

std::string LocalTextOfString(const std::string& Key) {
  std::string Narrow;
  // Works by character, not byte: "ü" is two bytes in UTF-8 but becomes a single "?".
  for (const char32_t CodePoint : DecodeUtf8(Key)) Narrow += CodePoint > 127 ? '?' : static_cast<char>(CodePoint);
  return LocalText(Narrow);
}
