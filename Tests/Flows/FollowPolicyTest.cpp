// The follow policy's clock and back-off, what is followed, and what a refused check means.
#include <gtest/gtest.h>

#include "Flows/LumivaleFollowPolicy.h"

// Drives the follow policy with invented times in seconds, so nothing here sleeps or asks a
// server. NoteOutcome moves the moment from which a check is allowed again, and IsDue combines
// that moment with the Due flag and the caller's three conditions. Choosing what to follow and
// judging a refused check are free functions, tested through plain arguments.
TEST(FollowPolicy, FailuresBackOffUpToThirtySecondsAndAnAnswerResetsThem) {
  FLumivaleFollowPolicy Policy;
  double Now = 100;
  for (const double Wait : {1.0, 2.0, 4.0, 8.0, 16.0, 30.0, 30.0, 30.0}) {
    // Cleared so that the check after NoteOutcome proves a failure sets Due by itself.
    Policy.Due = false;
    Policy.NoteOutcome(ELumivaleFollowOutcome::Failed, Now);
    EXPECT_TRUE(Policy.Due);
    EXPECT_FALSE(Policy.IsDue(true, true, false, Now + Wait - 0.01)) << Wait;
    EXPECT_TRUE(Policy.IsDue(true, true, false, Now + Wait)) << Wait;
    // Steps to the moment the wait ends, where the next failure is noted: 100 waits until 101,
    // then 101 until 103. The sixth doubling would give 32 and is held at 30.
    Now += Wait;
  }
  // The platform answering "unchanged" (304) ends the back-off: the next failure waits 1 s again.
  Policy.NoteOutcome(ELumivaleFollowOutcome::Unchanged, Now);
  EXPECT_EQ(Policy.Failures, 0);
  // Due is still set from the last failure; Unchanged resets the count without clearing it.
  EXPECT_TRUE(Policy.IsDue(true, true, false, Now));
  Policy.NoteOutcome(ELumivaleFollowOutcome::Failed, Now);
  EXPECT_FALSE(Policy.IsDue(true, true, false, Now + 0.99));
  EXPECT_TRUE(Policy.IsDue(true, true, false, Now + 1));
}

TEST(FollowPolicy, ACheckRunsOnlyWhenDueFollowableFreeAndAllowed) {
  FLumivaleFollowPolicy Policy;
  EXPECT_FALSE(Policy.IsDue(true, true, false, 0));  // not due
  Policy.Due = true;
  EXPECT_TRUE(Policy.IsDue(true, true, false, 0));
  EXPECT_FALSE(Policy.IsDue(false, true, false, 0));  // minimised
  EXPECT_FALSE(Policy.IsDue(true, false, false, 0));  // nothing followable
  EXPECT_FALSE(Policy.IsDue(true, true, true, 0));    // a check or an opening runs
  EXPECT_EQ(FollowPollSeconds(true), 60);
  EXPECT_EQ(FollowPollSeconds(false), 3);
}

TEST(FollowPolicy, KindsAndFailureClasses) {
  using K = ELumivaleFollowKind;
  using F = ELumivaleFollowFailure;
  // Source, same server, link known, model stopped.
  EXPECT_EQ(ChooseFollowKind(true, true, true, false), K::Model);
  // Once the model is stopped its link takes over, even on the same server.
  EXPECT_EQ(ChooseFollowKind(true, true, true, true), K::Link);
  EXPECT_EQ(ChooseFollowKind(true, false, true, false), K::Link);  // another server's model: its link
  EXPECT_EQ(ChooseFollowKind(true, false, false, false), K::None);
  EXPECT_EQ(ChooseFollowKind(false, true, false, false), K::None);

  struct FCase { K Kind; int Status; bool bLinkKnown; F Expected; };
  // For a model, 403, 404 and 410 stop only the model while a link is known, and mean Gone without
  // one. For a link the three differ: 410, 404 and 403 each give another result.
  const FCase Cases[] = {
      {K::Model, 403, true, F::StopModel}, {K::Model, 404, true, F::StopModel}, {K::Model, 410, true, F::StopModel},
      {K::Model, 403, false, F::Gone},     {K::Model, 404, false, F::Gone},     {K::Model, 410, false, F::Gone},
      {K::Link, 410, true, F::Gone},       {K::Link, 404, true, F::LinkEnded},  {K::Link, 403, true, F::Retry},
      {K::Model, 500, false, F::Retry},    {K::Link, 0, true, F::Retry},        {K::Model, 401, true, F::Retry},
  };
  for (const FCase& Case : Cases)
    EXPECT_EQ(ClassifyFollowFailure(Case.Kind, Case.Status, Case.bLinkKnown), Case.Expected)
        << static_cast<int>(Case.Kind) << " " << Case.Status << " " << Case.bLinkKnown;

  // The id is the text before the first dot; with no dot, or nothing before it, the result is
  // empty.
  for (const auto& [Link, Id] : std::vector<std::pair<std::string, std::string>>{
           {"abc.v2", "abc"}, {"abc", ""}, {".abc", ""}, {"a.b.c", "a"}, {"", ""}})
    EXPECT_EQ(LinkIdPart(Link), Id) << Link;
}
