#pragma once
// Shows a file in the desktop's file manager with the file selected: the file manager's D-Bus
// call org.freedesktop.FileManager1.ShowItems on the session bus with the file's URI, and when
// no file manager answers, the file's folder opened by the folder opener ("xdg-open") as its one
// argument. Arguments travel as a list, never through a shell. Blocks for as long as the bus
// takes to answer (a few seconds at most): call it from the thread pool, not the game thread.
#include <cstdint>
#include <string>

enum class EShowInFolder : uint8_t {
  FileManager,   // the file manager took the call
  FolderOpened,  // the folder opener was started
  Failed,        // the path is not absolute, or neither way could be started
};

[[nodiscard]] EShowInFolder ShowFileInFolder(const std::string& AbsolutePath, const std::string& FolderOpener = "xdg-open");
