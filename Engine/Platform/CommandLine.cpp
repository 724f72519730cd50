/*
 * Holds the process's arguments and the single text made from them, and looks up options in such a
 * text. Set replaces both, Append extends only the text, and Get hands it out for FParse to scan.
 * FParse keeps no state and works on whatever text it is given.
 */
#include "Platform/CommandLine.h"

#include <cctype>
#include "Core/Utf8.h"

namespace {
struct FCommandLineState {
  std::vector<std::string> Arguments;
  std::string Text;
};
FCommandLineState& State() {
  static FCommandLineState Instance;
  return Instance;
}

bool MatchesAt(const std::string& Text, std::size_t At, const std::string& Key) {
  return At <= Text.size() && StartsWithIgnoreCaseAscii(std::string_view(Text).substr(At), Key);
}

std::string Quoted(const std::string& Argument) {
  if (Argument.find_first_of(" \t") == std::string::npos) return Argument;
  // The quotes go after the equals sign so that FParse::Value finds the key outside them:
  // "title=My Map" becomes title="My Map".
  const auto Equals = Argument.find('=');
  if (Equals != std::string::npos && Argument.find('"') == std::string::npos)
    return Argument.substr(0, Equals + 1) + "\"" + Argument.substr(Equals + 1) + "\"";
  return "\"" + Argument + "\"";
}
}  // namespace

void FCommandLine::Set(int Argc, const char* const* Argv) {
  std::vector<std::string> Arguments;
  for (int I = 0; I < Argc; ++I) Arguments.emplace_back(Argv[I] ? Argv[I] : "");
  Set(std::move(Arguments));
}

void FCommandLine::Set(std::vector<std::string> Arguments) {
  auto& S = State();
  S.Arguments = std::move(Arguments);
  S.Text.clear();
  for (std::size_t I = 1; I < S.Arguments.size(); ++I) {
    if (!S.Text.empty()) S.Text += ' ';
    S.Text += Quoted(S.Arguments[I]);
  }
}

const std::vector<std::string>& FCommandLine::GetArguments() { return State().Arguments; }
const std::string& FCommandLine::Get() { return State().Text; }
// No blank is added, so Text must bring its own separator.
void FCommandLine::Append(const std::string& Text) { State().Text += Text; }

std::optional<std::string> FParse::Value(const std::string& Text, const std::string& Key) {
  if (Key.empty()) return std::nullopt;
  bool bInQuotes = false;
  for (std::size_t At = 0; At < Text.size(); ++At) {
    if (Text[At] == '"') {
      bInQuotes = !bInQuotes;
      continue;
    }
    if (bInQuotes || !MatchesAt(Text, At, Key)) continue;
    // With the key "link=", the text "blink=1 link=2" gives 2: the match inside "blink=" follows a
    // letter.
    if (At > 0 && std::isalnum(static_cast<unsigned char>(Text[At - 1]))) continue;
    std::size_t Start = At + Key.size();
    if (Start < Text.size() && Text[Start] == '"') {
      const auto Close = Text.find('"', Start + 1);
      return Text.substr(Start + 1, Close == std::string::npos ? std::string::npos : Close - Start - 1);
    }
    while (Start < Text.size() && (Text[Start] == ' ' || Text[Start] == '\t')) ++Start;
    const auto End = Text.find_first_of(" \t\r\n", Start);
    // A key at the very end of the text gives an empty string, not nullopt, as Start never passes
    // the text's size.
    return Text.substr(Start, End == std::string::npos ? std::string::npos : End - Start);
  }
  return std::nullopt;
}

bool FParse::Contains(const std::string& Text, const std::string& Key) {
  // Written as a sum because sizes are unsigned: a subtraction would wrap around for a key longer
  // than the text.
  for (std::size_t At = 0; At + Key.size() <= Text.size(); ++At)
    if (MatchesAt(Text, At, Key)) return true;
  return false;
}
