// The shown and pending entries of openings: only the opening recorded last may stage, commit or
// abandon, so a late answer of an earlier opening never replaces what is on screen.
#include <gtest/gtest.h>

#include "Flows/LumivaleShownModel.h"

namespace {
FLumivaleShownModel::FEntry Entry(const std::string& Title) {
  FLumivaleShownModel::FEntry E;
  E.Title = Title;
  return E;
}

// The kind decides which fields of a step are read: Stage needs a title, since Entry builds a
// std::string from it and null would be undefined there, while Reset ignores its generation.
enum class EStep { Begin, Stage, Commit, Abandon, Reset };
struct FStep {
  EStep Kind;
  int32_t Generation;
  const char* Title = nullptr;  // Stage only
  bool bCommitted = false;      // Commit only: the answer expected
};

// An empty ShownTitle means nothing was ever shown or it was reset. A PendingGeneration of -1
// means no opening is waiting any more, after a commit, an abandon or a reset.
struct FCase {
  const char* Name;
  std::vector<FStep> Steps;
  const char* ShownTitle;
  int32_t PendingGeneration;
};
}  // namespace

TEST(ShownModel, OnlyTheRecordedOpeningChangesWhatIsShown) {
  // In the late answer case, Begin 2 takes over from 1, so staging "old" for 1 is dropped,
  // committing 1 answers false and 2 is still waiting. A commit for the waiting generation answers
  // true even with nothing staged: it ends the wait and leaves the shown entry alone.
  const std::vector<FCase> Cases = {
      {"staged and committed", {{EStep::Begin, 1}, {EStep::Stage, 1, "chair"}, {EStep::Commit, 1, nullptr, true}}, "chair", -1},
      {"late answer of an earlier opening",
       {{EStep::Begin, 1}, {EStep::Begin, 2}, {EStep::Stage, 1, "old"}, {EStep::Commit, 1, nullptr, false}},
       "",
       2},
      {"commit without a staged entry keeps the shown one",
       {{EStep::Begin, 1}, {EStep::Stage, 1, "chair"}, {EStep::Commit, 1, nullptr, true}, {EStep::Begin, 2}, {EStep::Commit, 2, nullptr, true}},
       "chair",
       -1},
      {"a new opening drops the earlier staged entry",
       {{EStep::Begin, 1}, {EStep::Stage, 1, "first"}, {EStep::Begin, 2}, {EStep::Commit, 2, nullptr, true}},
       "",
       -1},
      {"abandoned opening is not committed later",
       {{EStep::Begin, 3}, {EStep::Stage, 3, "sofa"}, {EStep::Abandon, 3}, {EStep::Commit, 3, nullptr, false}},
       "",
       -1},
      {"abandon of another generation is ignored",
       {{EStep::Begin, 3}, {EStep::Stage, 3, "sofa"}, {EStep::Abandon, 2}, {EStep::Commit, 3, nullptr, true}},
       "sofa",
       -1},
      {"reset forgets both", {{EStep::Begin, 1}, {EStep::Stage, 1, "a"}, {EStep::Commit, 1, nullptr, true}, {EStep::Begin, 4}, {EStep::Reset, 0}}, "", -1},
  };
  for (const FCase& Case : Cases) {
    // A fresh model for each case, so no generation or entry leaks into the next one.
    FLumivaleShownModel Model;
    for (const FStep& Step : Case.Steps) {
      switch (Step.Kind) {
        case EStep::Begin: Model.BeginOpening(Step.Generation); break;
        case EStep::Stage: Model.StagePending(Step.Generation, Entry(Step.Title)); break;
        case EStep::Commit: EXPECT_EQ(Model.CommitPending(Step.Generation), Step.bCommitted) << Case.Name; break;
        case EStep::Abandon: Model.AbandonOpening(Step.Generation); break;
        case EStep::Reset: Model.Reset(); break;
      }
    }
    // The end state is compared only after the last step; answers along the way are checked at
    // each Commit.
    EXPECT_EQ(Model.Shown.Title, Case.ShownTitle) << Case.Name;
    EXPECT_EQ(Model.PendingGeneration, Case.PendingGeneration) << Case.Name;
  }
}

TEST(ShownModel, CommitCarriesTheDemoAcrossAndClearsIt) {
  FLumivaleShownModel Model;
  FLumivaleShownModel::FEntry Demo = Entry("Pavilion");
  Demo.Demo = FDemo{"pavilion", "cfg-pavilion", "demoPavilion", "", "/p", true, nullptr};
  Model.BeginOpening(1);
  Model.StagePending(1, Demo);
  ASSERT_TRUE(Model.CommitPending(1));
  // Asserted rather than expected, because the next line dereferences the optional.
  ASSERT_TRUE(Model.Shown.Demo.has_value());
  EXPECT_EQ(Model.Shown.Demo->PluginId, "cfg-pavilion");

  Model.BeginOpening(2);
  // This entry has no demo, so the commit must replace the shown entry whole; merging only the
  // fields that are set would leave the pavilion's demo on the chair.
  Model.StagePending(2, Entry("Garden chair"));
  ASSERT_TRUE(Model.CommitPending(2));
  EXPECT_FALSE(Model.Shown.Demo.has_value());
  EXPECT_FALSE(Model.bPendingValid);
}
