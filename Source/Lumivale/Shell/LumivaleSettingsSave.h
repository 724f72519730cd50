#pragma once
// Writes of the person's settings file (GameUserSettings.ini) after a change. A write that fails
// (a full disk, a read-only folder) keeps the change for this run only; the journal says so, since
// the person would otherwise find it gone at the next start without a word.
#include <string>

// Answers bSaved; when it is false, journals that What could not be saved. Any thread: the line
// is written on the game thread.
bool JournalIfUnsaved(bool bSaved, const std::string& What);
