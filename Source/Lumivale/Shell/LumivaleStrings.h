#pragma once
// Localised texts: every text a person reads is a key into the string table of the current
// language. Tables are the "*.json" files of the content folder "Platform/Strings", one per
// language (the file's base name, lower-cased, is the language code), each one flat object of
// key to text. Keys and language codes compare ignoring case. A missing key reads "[key]".
// Named fields in a text are written "{name}". Game thread only.
#include <map>
#include <string>
#include <utility>
#include <vector>

// Named arguments, filled in this order.
using FFormatNamedArguments = std::vector<std::pair<std::string, std::string>>;

class FLumivaleStrings {
 public:
  static FLumivaleStrings& Get();

  // Chooses the language (loading the tables on first use); "en" when it has no table.
  void SetLanguage(const std::string& Code);
  // The system's two-letter language when a table exists for it, else "en".
  std::string SystemLanguage();
  const std::string& GetLanguage() const { return Language; }

  // Folder empty: the content folder's "Platform/Strings".
  void LoadTables(const std::string& Folder = "");

  std::string LocalText(const std::string& Key) const;
  std::string FormatLocalText(const std::string& Key, const FFormatNamedArguments& Arguments) const;

  using FStringTable = std::map<std::string, std::string>;  // lower-cased key to text
  // Reads one table file; false when it cannot be read or holds no JSON object.
  static bool ReadStringTable(const std::string& Path, FStringTable& Out);

 private:
  std::string Folder;
  std::map<std::string, FStringTable> Tables;  // lower-cased language code to table
  bool bLoaded = false;
  std::string Language = "en";
  const FStringTable* Current = nullptr;
};

// Shorthands over FLumivaleStrings::Get().
std::string LocalText(const std::string& Key);
std::string FormatLocalText(const std::string& Key, const FFormatNamedArguments& Arguments);
// The text of a key that comes from data: every character past ASCII becomes "?" first, so the
// key is looked up (and shown when missing) in single-byte characters only.
std::string LocalTextOfString(const std::string& Key);
