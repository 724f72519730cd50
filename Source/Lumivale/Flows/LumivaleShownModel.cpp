/*
 * Keeps the entry of a model being opened apart from the shown one until its opening commits, with
 * the generation number deciding which calls still count.
 */
#include "Flows/LumivaleShownModel.h"

void FLumivaleShownModel::BeginOpening(int32_t Generation) {
  PendingGeneration = Generation;
  DropPending();
}

void FLumivaleShownModel::StagePending(int32_t Generation, const FEntry& Entry) {
  if (Generation != PendingGeneration) return;
  Pending = Entry;
  bPendingValid = true;
}

bool FLumivaleShownModel::CommitPending(int32_t Generation) {
  if (Generation != PendingGeneration) return false;
  if (bPendingValid) Shown = Pending;
  DropPending();
  // Makes a second commit fail: once generation 7 has committed, 7 no longer equals -1 and the
  // answer is false.
  PendingGeneration = -1;
  return true;
}

void FLumivaleShownModel::AbandonOpening(int32_t Generation) {
  if (Generation != PendingGeneration) return;
  DropPending();
  PendingGeneration = -1;
}

void FLumivaleShownModel::Reset() {
  Shown = FEntry();
  DropPending();
  PendingGeneration = -1;
}

void FLumivaleShownModel::DropPending() {
  Pending = FEntry();
  bPendingValid = false;
}
