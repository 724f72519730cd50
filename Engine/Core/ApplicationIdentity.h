#pragma once
// Who the application is. The engine knows no application of its own: the application hands its
// identity in before anything else runs (the program first thing in main, test programs through
// their support library), and the facilities that need a name read it here: the folders, the
// keyring's schema, the font family, the HTTP user agent, the window title and the variable that
// points at another content folder. Asking before the
// hand-in ends the program with a message, since guessing would write into some other folder.
#include <string>

struct FApplicationIdentity {
  std::string FolderName;     // <data>/<FolderName>, <cache>/<FolderName>, <temp>/<FolderName>-<uid>
  std::string KeyringSchema;  // the Secret Service schema of the stored sessions
  std::string FontFamily;     // the family every text is laid out in
  std::string UserAgent;      // sent with every HTTP request
  std::string WindowTitle;    // the game window's title
  std::string ContentDirVariable;  // the environment variable that names another content folder

  // Set once, before any reader runs (later calls replace it; not for use while threads read).
  static void Set(FApplicationIdentity Identity);
  static const FApplicationIdentity& Get();
};
