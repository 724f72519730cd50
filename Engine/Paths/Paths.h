#pragma once
// Where the program reads and writes, after the XDG base directories. Every answer is read from
// the environment at the call, so a test that sets HOME or XDG_* (or the application's content
// variable) before a call is obeyed. Folders are returned without a trailing "/"; nothing is created here.
// With the application's folder name F (FApplicationIdentity):
//   saved   $XDG_DATA_HOME/F     (default ~/.local/share/F): journal, user config
//   cache   $XDG_CACHE_HOME/F    (default ~/.cache/F): downloads, building cache
//   content the folder the application's content variable names, else the installed or built tree
//   runtime $XDG_RUNTIME_DIR, else a private 0700 folder "F-<uid>" under $TMPDIR or /tmp
//           (made on demand), else, when that name belongs to someone else or is open to
//           others, a private "runtime" folder in the cache folder
#include <string>

class FPaths {
 public:
  static std::string ProjectSavedDir();
  static std::string ProjectCacheDir();
  // $LUMIVALE_CONTENT_DIR, else the installed content beside the program, else the build's tree.
  static std::string ProjectContentDir();
  // The saved folder's "Config": user settings and the files that override the shipped ones.
  static std::string GeneratedConfigDir();
  // The shipped configuration: the content tree's "Config".
  static std::string SourceConfigDir();
  // A folder only this user can reach, for locks and sockets; empty when none can be had.
  static std::string RuntimeDir();
  // The shared runtime folder that was refused (not this user's, or open to others) so that
  // RuntimeDir is the cache folder's; empty when nothing was refused.
  static std::string RefusedRuntimeDir();
  static std::string HomeDir();

  // A + "/" + B without doubling the separator.
  static std::string Combine(const std::string& A, const std::string& B);
};
