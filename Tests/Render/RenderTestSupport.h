#pragma once
// Helpers shared by the render and capture tests: a private temporary folder, reading PNG files
// back, and running a program with an argument list to read its output.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Core/Math.h"
#include "ReferencePicture.h"

extern char** environ;

namespace RenderTest {

// A fresh folder removed again at the end of the test.
class FTemporaryFolder {
 public:
  FTemporaryFolder() {
    std::string Template = (std::filesystem::temp_directory_path() / "lumivale-render-XXXXXX").string();
    Path = mkdtemp(Template.data()) ? Template : std::string();
  }
  ~FTemporaryFolder() {
    std::error_code Ignored;
    std::filesystem::remove_all(Path, Ignored);
  }
  std::string operator/(const std::string& Name) const { return Path + "/" + Name; }
  std::string Path;
};

// The picture readers and reference comparison are the shared test support's.
using ::FPngRead;
using ::ReadPng;

// Runs a program found on PATH with the arguments, no shell; its standard output.
inline std::string RunAndRead(const std::vector<std::string>& Arguments) {
  int Pipe[2];
  if (pipe(Pipe) != 0) return {};
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  posix_spawn_file_actions_adddup2(&Actions, Pipe[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&Actions, Pipe[0]);
  std::vector<char*> Argv;
  for (const std::string& Argument : Arguments) Argv.push_back(const_cast<char*>(Argument.c_str()));
  Argv.push_back(nullptr);
  pid_t Child = 0;
  const int Spawned = posix_spawnp(&Child, Argv[0], &Actions, nullptr, Argv.data(), environ);
  posix_spawn_file_actions_destroy(&Actions);
  close(Pipe[1]);
  std::string Output;
  char Buffer[4096];
  for (ssize_t Read; Spawned == 0 && (Read = read(Pipe[0], Buffer, sizeof Buffer)) > 0;) Output.append(Buffer, Read);
  close(Pipe[0]);
  if (Spawned == 0) waitpid(Child, nullptr, 0);
  return Output;
}

// What ffprobe says of a file's first video stream, as key=value pairs.
inline std::map<std::string, std::string> ProbeVideo(const std::string& Path) {
  const std::string Output = RunAndRead({"ffprobe", "-v", "error", "-select_streams", "v:0", "-count_frames", "-show_entries",
                                         "stream=codec_name,profile,width,height,r_frame_rate,avg_frame_rate,nb_read_frames",
                                         "-of", "default=noprint_wrappers=1", Path});
  std::map<std::string, std::string> Values;
  std::istringstream Lines(Output);
  for (std::string Line; std::getline(Lines, Line);) {
    if (const size_t Equals = Line.find('='); Equals != std::string::npos) Values[Line.substr(0, Equals)] = Line.substr(Equals + 1);
  }
  return Values;
}

// The presentation times in seconds of every video packet of a file, in file order.
inline std::vector<double> ProbePacketTimes(const std::string& Path) {
  const std::string Output = RunAndRead({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries", "packet=pts_time",
                                         "-of", "csv=p=0", Path});
  std::vector<double> Times;
  std::istringstream Lines(Output);
  for (std::string Line; std::getline(Lines, Line);) {
    if (!Line.empty()) Times.push_back(std::strtod(Line.c_str(), nullptr));
  }
  return Times;
}

}  // namespace RenderTest
