#pragma once
// The model on screen and the one an opening is bringing in. Every opening carries the open
// generation it was started with; staging, committing and abandoning with any other generation
// change nothing, so a late answer of an earlier opening can never replace what is shown.
#include <cstdint>
#include <optional>
#include <string>

#include "Flows/LumivaleDemos.h"

struct FLumivaleShownModel {
  struct FEntry {
    std::string Title;          // drive model's name, the demo's word as text, or a link's export title
    std::optional<FDemo> Demo;  // set when the model is a demo
    std::string Server;         // server the model was opened from
    std::string LinkServer;     // links only
    std::string Link;           // links only: the link token
    std::string FileVersion;    // links only: version of the downloaded export file
  };

  FEntry Shown;
  FEntry Pending;
  bool bPendingValid = false;
  int32_t PendingGeneration = -1;  // -1: no opening recorded

  // Records the opening of Generation; a pending entry of an earlier opening is dropped.
  void BeginOpening(int32_t Generation);
  // Keeps Entry as the pending entry when Generation is the recorded opening's.
  void StagePending(int32_t Generation, const FEntry& Entry);
  // For the recorded opening: the pending entry (when one was staged) becomes the shown one and
  // the opening ends; true. Any other generation: false, nothing changes.
  bool CommitPending(int32_t Generation);
  // Ends the recorded opening without showing its entry; other generations are ignored.
  void AbandonOpening(int32_t Generation);
  void Reset();

 private:
  void DropPending();
};
