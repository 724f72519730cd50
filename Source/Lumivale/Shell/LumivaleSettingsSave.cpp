/*
 * Passes a save result through and, on failure, journals it from the game thread, using a copied
 * What.
 */
#include "Shell/LumivaleSettingsSave.h"

#include "Loop/GameThreadTasks.h"
#include "Shell/LumivaleJournal.h"

bool JournalIfUnsaved(bool bSaved, const std::string& What) {
  if (!bSaved) RunOrPostOnGameThread([What] { JournalWrite("The settings could not be saved (" + What + "); they last until the program ends"); });
  return bSaved;
}
