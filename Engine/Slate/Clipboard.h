#pragma once
// The clipboard: the desktop's (through SDL) while the application has a window, otherwise a
// text kept in this process, so headless runs and tests copy and paste too. Game thread only.
#include <string>

class FSlateClipboard {
 public:
  static void Copy(const std::string& Text);
  static std::string Paste();
};
