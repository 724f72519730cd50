#pragma once
// When live follow checks a shown model again, what it follows, and what a refused check means.
// Plain values and functions of the game thread; times are seconds of the caller's monotonic
// clock, handed in, so the back-off can be tried without waiting.
#include <cstdint>
#include <string>

enum class ELumivaleFollowKind : uint8_t {
  None,   // nothing to follow
  Model,  // the drive model, exported again unless its version is unchanged
  Link,   // the shared link, its export file downloaded again with the version as entity tag
};

enum class ELumivaleFollowOutcome : uint8_t { Unchanged, Updated, Failed };

enum class ELumivaleFollowFailure : uint8_t {
  Retry,      // try again after the back-off
  StopModel,  // the drive model was refused; the link is followed from now on
  Gone,       // the model no longer exists
  LinkEnded,  // the link no longer leads to the model; nothing more is followed
};

struct FLumivaleFollowPolicy {
  static constexpr double LongestWaitSeconds = 30;

  bool Due = false;     // a check is wanted
  int32_t Failures = 0;  // failed checks in a row
  double RetryAt = 0;   // no check before this after a failure

  // Unchanged and Updated end the back-off; a failure makes a check due after 1, 2, 4, 8, 16,
  // then 30 seconds.
  void NoteOutcome(ELumivaleFollowOutcome Outcome, double Now);
  bool IsDue(bool bFollowOn, bool bFollowable, bool bBusy, double Now) const;
  void Reset() { *this = FLumivaleFollowPolicy(); }
};

ELumivaleFollowKind ChooseFollowKind(bool bSource, bool bSameServer, bool bLinkKnown, bool bModelStopped);
ELumivaleFollowFailure ClassifyFollowFailure(ELumivaleFollowKind Kind, int32_t Status, bool bLinkKnown);
// Seconds between checks: fewer while the events stream tells of changes at once.
double FollowPollSeconds(bool bStreamConnected);
// The part of a link token before its first "." (empty when it has none or starts with one):
// the same link in another version keeps its stream.
std::string LinkIdPart(const std::string& Link);
