/*
 * Copies text to a process-local string and, with SDL video running, to the desktop; Paste prefers
 * the desktop and falls back to the local string when SDL reports no text there.
 */
#include "Slate/Clipboard.h"

#include <SDL.h>

namespace {
std::string& InProcess() {
  static std::string Text;
  return Text;
}

bool HasWindow() { return SDL_WasInit(SDL_INIT_VIDEO) != 0; }
}  // namespace

void FSlateClipboard::Copy(const std::string& Text) {
  InProcess() = Text;
  if (HasWindow()) SDL_SetClipboardText(Text.c_str());
}

std::string FSlateClipboard::Paste() {
  if (HasWindow() && SDL_HasClipboardText()) {
    char* Text = SDL_GetClipboardText();
    std::string Result = Text ? Text : "";
    // SDL allocates the returned string, so it is released with SDL_free once copied.
    SDL_free(Text);
    return Result;
  }
  return InProcess();
}
