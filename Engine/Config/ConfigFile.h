#pragma once
// One INI file in memory: "[Section]" lines, "Key=Value" lines, ";" and "#" comments. Section and
// key names compare ignoring case; order is kept for writing. Safe for untrusted text: anything
// that is not a section or a key line is skipped; reading is linear in the size of the text.
// Lines may end in LF, CR LF or CR alone; a UTF-8 byte-order mark at the start is skipped.
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class FConfigFile {
 public:
  static FConfigFile Parse(const std::string& Text);
  std::string ToString() const;

  [[nodiscard]] std::optional<std::string> Get(const std::string& Section, const std::string& Key) const;
  void Set(const std::string& Section, const std::string& Key, const std::string& Value);
  bool Remove(const std::string& Section, const std::string& Key);
  // The keys and values of one section in file order; empty when there is no such section.
  std::vector<std::pair<std::string, std::string>> GetSection(const std::string& Section) const;
  bool IsEmpty() const { return Sections.empty(); }

 private:
  struct FSection {
    std::string Name;
    std::vector<std::pair<std::string, std::string>> Values;
    std::unordered_map<std::string, std::size_t> KeyIndex;  // lower-case key -> place in Values
  };
  FSection* FindSection(const std::string& Name);
  const FSection* FindSection(const std::string& Name) const;
  std::vector<FSection> Sections;
  std::unordered_map<std::string, std::size_t> SectionIndex;  // lower-case name -> place in Sections
};
