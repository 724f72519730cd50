#include "Paths/Paths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "Core/ApplicationIdentity.h"

namespace {
#ifndef LUMIVALE_DEFAULT_CONTENT_DIR
#define LUMIVALE_DEFAULT_CONTENT_DIR "Content"
#endif

std::string EnvOrEmpty(const char* Name) {
  const char* Value = std::getenv(Name);
  return Value ? std::string(Value) : std::string();
}

// An XDG variable counts only when it holds an absolute path.
std::string XdgBase(const char* Variable, const char* HomeRelative) {
  std::string Value = EnvOrEmpty(Variable);
  if (!Value.empty() && Value.front() == '/') return Value;
  return FPaths::Combine(FPaths::HomeDir(), HomeRelative);
}

std::string WithoutTrailingSlash(std::string Path) {
  while (Path.size() > 1 && Path.back() == '/') Path.pop_back();
  return Path;
}

// The content folder of an installed program: below the prefix, beside the program's own
// folder. Empty when the program does not run from such an installation (a build folder, say).
std::string InstalledContentDir() {
#ifdef LUMIVALE_INSTALLED_CONTENT_DIR
  char Buffer[4096];
  const ssize_t Length = readlink("/proc/self/exe", Buffer, sizeof Buffer - 1);
  if (Length <= 0) return {};
  const std::string Program(Buffer, static_cast<size_t>(Length));
  const std::string ProgramDir = Program.substr(0, Program.rfind('/'));
  const std::string Prefix = ProgramDir.substr(0, ProgramDir.rfind('/'));
  const std::string Content = FPaths::Combine(Prefix.empty() ? "/" : Prefix, LUMIVALE_INSTALLED_CONTENT_DIR);
  struct stat Info {};
  if (stat(Content.c_str(), &Info) == 0 && S_ISDIR(Info.st_mode)) return Content;
#endif
  return {};
}
}  // namespace

std::string FPaths::Combine(const std::string& A, const std::string& B) {
  if (A.empty()) return B;
  if (B.empty()) return A;
  const bool bASlash = A.back() == '/';
  const bool bBSlash = B.front() == '/';
  if (bASlash && bBSlash) return A + B.substr(1);
  if (bASlash || bBSlash) return A + B;
  return A + "/" + B;
}

std::string FPaths::HomeDir() {
  std::string Home = EnvOrEmpty("HOME");
  if (!Home.empty()) return WithoutTrailingSlash(Home);
  if (const passwd* Entry = getpwuid(getuid()); Entry && Entry->pw_dir) return WithoutTrailingSlash(Entry->pw_dir);
  return "/tmp";
}

std::string FPaths::ProjectSavedDir() {
  return Combine(WithoutTrailingSlash(XdgBase("XDG_DATA_HOME", ".local/share")), FApplicationIdentity::Get().FolderName);
}

std::string FPaths::ProjectCacheDir() {
  return Combine(WithoutTrailingSlash(XdgBase("XDG_CACHE_HOME", ".cache")), FApplicationIdentity::Get().FolderName);
}

std::string FPaths::ProjectContentDir() {
  const std::string& Variable = FApplicationIdentity::Get().ContentDirVariable;
  std::string Override = Variable.empty() ? std::string() : EnvOrEmpty(Variable.c_str());
  if (!Override.empty()) return WithoutTrailingSlash(Override);
  // Found once: the program does not move while it runs.
  static const std::string Installed = InstalledContentDir();
  if (!Installed.empty()) return Installed;
  return WithoutTrailingSlash(LUMIVALE_DEFAULT_CONTENT_DIR);
}

std::string FPaths::GeneratedConfigDir() { return Combine(ProjectSavedDir(), "Config"); }

std::string FPaths::SourceConfigDir() { return Combine(ProjectContentDir(), "Config"); }

namespace {
// The shared place for a private runtime folder when the session has none: $TMPDIR (else /tmp)
// and "<folder name>-<uid>".
std::string SharedRuntimeDir() {
  std::string Temp = EnvOrEmpty("TMPDIR");
  if (Temp.empty() || Temp.front() != '/') Temp = "/tmp";
  return FPaths::Combine(WithoutTrailingSlash(Temp), FApplicationIdentity::Get().FolderName + "-" + std::to_string(getuid()));
}

// Makes the folder (0700) when it is missing; answers whether it is a folder of this user's that
// no one else can reach (another user could otherwise plant or take our lock or socket).
bool MakePrivateFolder(const std::string& Path) {
  if (mkdir(Path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat Info {};
  return lstat(Path.c_str(), &Info) == 0 && S_ISDIR(Info.st_mode) && Info.st_uid == getuid() && (Info.st_mode & 0077) == 0;
}

bool HasSessionRuntimeDir() {
  const std::string Runtime = EnvOrEmpty("XDG_RUNTIME_DIR");
  return !Runtime.empty() && Runtime.front() == '/';
}
}  // namespace

std::string FPaths::RuntimeDir() {
  if (HasSessionRuntimeDir()) return WithoutTrailingSlash(EnvOrEmpty("XDG_RUNTIME_DIR"));
  const std::string Shared = SharedRuntimeDir();
  if (MakePrivateFolder(Shared)) return Shared;
  // The shared name is taken by someone else: a folder of our own under the cache folder.
  const std::string Cache = ProjectCacheDir();
  std::error_code Error;
  std::filesystem::create_directories(Cache, Error);
  const std::string Own = Combine(Cache, "runtime");
  return MakePrivateFolder(Own) ? Own : std::string();
}

std::string FPaths::RefusedRuntimeDir() {
  if (HasSessionRuntimeDir()) return {};
  const std::string Shared = SharedRuntimeDir();
  return MakePrivateFolder(Shared) ? std::string() : Shared;
}
