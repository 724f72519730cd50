#pragma once
// The process's command line: its own argument vector (split by the shell, not by us) and the
// engine command line made from it, a text that options can be appended to (window placement)
// and read back with FParse. Game thread (and start-up) only.
#include <optional>
#include <string>
#include <vector>

class FCommandLine {
 public:
  // Keeps the arguments (argv[0] included) and builds the engine text from argv[1..]: arguments
  // joined by blanks, a value with blanks after "key=" put in double quotes.
  static void Set(int Argc, const char* const* Argv);
  static void Set(std::vector<std::string> Arguments);
  static const std::vector<std::string>& GetArguments();
  static const std::string& Get();
  static void Append(const std::string& Text);
};

class FParse {
 public:
  // The value of the first Key (e.g. "link=") in Text, ignoring case, that lies outside double
  // quotes and does not follow a letter or digit: a quoted value up to the closing quote, else
  // (after leading blanks) up to the next blank; commas do not end it. Nothing when absent.
  [[nodiscard]] static std::optional<std::string> Value(const std::string& Text, const std::string& Key);
  // Key occurs anywhere in Text, ignoring case.
  static bool Contains(const std::string& Text, const std::string& Key);
};
