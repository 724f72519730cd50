#pragma once
// The user's own folders as the desktop names them (XDG user directories).
#include <string>

enum class EUserFolder {
  Pictures,  // XDG_PICTURES_DIR
  Videos,    // XDG_VIDEOS_DIR
};

class FUserFolders {
 public:
  // The folder the user's desktop names for the kind ("user-dirs.dirs" under XDG_CONFIG_HOME, else
  // ~/.config), or empty when it names none. An entry set to the home folder itself means the user
  // switched that folder off, so it counts as none. Only "$HOME/..." and absolute values are
  // taken; anything else in the file is ignored (the file is the user's, not trusted to be tidy).
  static std::string FindKnownFolder(EUserFolder Kind);

  // The home folder ($HOME, else the password database), empty when neither gives one.
  static std::string GetProfileFolder();
};
