/*
 * Decides when a shown model is checked again, what is checked and how a refusal is read.
 * NoteOutcome writes the back-off that IsDue reads, so both need times of the same clock. The free
 * functions keep no state.
 */
#include "Flows/LumivaleFollowPolicy.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double ConnectedPollSeconds = 60;
constexpr double UnconnectedPollSeconds = 3;
}  // namespace

void FLumivaleFollowPolicy::NoteOutcome(ELumivaleFollowOutcome Outcome, double Now) {
  // Due is not cleared here; success only ends the back-off.
  if (Outcome != ELumivaleFollowOutcome::Failed) {
    Failures = 0;
    RetryAt = 0;
    return;
  }
  // Failures is used before it is raised: at Now 100 the first failure gives RetryAt 101, the
  // sixth 2^5 = 32, cut to 30, so 130.
  Due = true;
  // Past 2^5 the wait is capped anyway; keeping the exponent small keeps it exact.
  RetryAt = Now + std::min(std::ldexp(1.0, std::min(Failures, 6)), LongestWaitSeconds);
  ++Failures;
}

bool FLumivaleFollowPolicy::IsDue(bool bFollowOn, bool bFollowable, bool bBusy, double Now) const {
  return Due && bFollowOn && bFollowable && !bBusy && Now >= RetryAt;
}

ELumivaleFollowKind ChooseFollowKind(bool bSource, bool bSameServer, bool bLinkKnown, bool bModelStopped) {
  if (bSource && bSameServer && !bModelStopped) return ELumivaleFollowKind::Model;
  return bLinkKnown ? ELumivaleFollowKind::Link : ELumivaleFollowKind::None;
}

ELumivaleFollowFailure ClassifyFollowFailure(ELumivaleFollowKind Kind, int32_t Status, bool bLinkKnown) {
  // The same status means different things by kind: 403 stops a model, but for a link it is only
  // retried.
  if (Kind == ELumivaleFollowKind::Model && (Status == 403 || Status == 404 || Status == 410))
    return bLinkKnown ? ELumivaleFollowFailure::StopModel : ELumivaleFollowFailure::Gone;
  if (Kind == ELumivaleFollowKind::Link && Status == 410) return ELumivaleFollowFailure::Gone;
  if (Kind == ELumivaleFollowKind::Link && Status == 404) return ELumivaleFollowFailure::LinkEnded;
  return ELumivaleFollowFailure::Retry;
}

double FollowPollSeconds(bool bStreamConnected) {
  return bStreamConnected ? ConnectedPollSeconds : UnconnectedPollSeconds;
}

std::string LinkIdPart(const std::string& Link) {
  const size_t Dot = Link.find('.');
  // "abc.7" gives "abc"; "abc" and ".7" give an empty text.
  if (Dot == std::string::npos || Dot == 0) return {};
  return Link.substr(0, Dot);
}
