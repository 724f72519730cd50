#pragma once
// Names of new picture and video files: the model's title and the local date and time, in the
// product's folder under the user's Pictures or Videos folder.
#include <ctime>
#include <string>

// The title made safe for a file name: the characters / ? : & \ * " < > | % # @ ^ become spaces,
// control characters and broken UTF-8 are dropped, white space is trimmed, at most 80 whole
// characters are kept, and an empty result becomes "Lumivale". Safe for untrusted text.
std::string CleanCaptureTitle(const std::string& Title);

// The folder pictures (or videos) go to: the desktop's Pictures (Videos) folder, else the home
// folder's "Pictures" ("Videos"), then "KORVIX Lumivale". Not created here.
std::string GetCaptureFolder(bool bVideo);

// A new full path "<folder>/<title> <YYYY-MM-DD HH.MM.SS>.png" (".mp4" for a video). A name
// handed out before in this run (compared ignoring case) or naming anything on disk is taken,
// and " (2)", " (3)" ... is added until one is free. Thread-safe; the folder is not created.
std::string MakeCaptureFilePath(const std::string& Title, bool bVideo);

// The same for a given local time (tests, and callers that already read the clock).
std::string MakeCaptureFilePath(const std::string& Title, bool bVideo, const std::tm& LocalTime);
