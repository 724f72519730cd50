#pragma once
// The journal: the program's own log, one small UTF-8 file per run under the saved folder's
// "Journal", kept with the run before and a "running" marker that tells whether that run ended
// cleanly. One writer for the whole program; game thread only (no lock). Lines are
// "[hh:mm:ss] text" with the time since JournalStart; the file never takes a line that would
// bring it past 1,048,576 (bytes so far plus the line's UTF-16 length) and then ends with the
// full-journal notice.
#include <string>
#include <vector>

inline constexpr long long JournalLimit = 1048576;

// Starts this run's journal; answers whether the run before ended uncleanly.
bool JournalStart(const std::string& Version);
void JournalWrite(const std::string& Text);
// Writes the clean end and removes the marker.
void JournalEnd();

std::string ReadJournal();
std::string ReadJournalBefore();

std::string JournalPath();
std::string JournalBeforePath();
std::string JournalMarkerPath();

// One speed line of the walking-speed governor (not written here).
std::string SpeedLine(const std::vector<float>& WalkingFrameTimes, const std::vector<float>& StillFrameTimes);
double SumFrameTimes(const std::vector<float>& FrameTimes);
