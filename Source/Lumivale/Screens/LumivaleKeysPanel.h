#pragma once
// The help panel of the model view: the keys and mouse gestures in five sections, and a button
// that sends a problem report. A fixed list, not taken from the action table. Game thread only.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Slate/Events.h"
#include "Slate/Widgets/CompoundWidget.h"

class SVerticalBox;

class SLumivaleKeysPanel : public SCompoundWidget {
 public:
  SLATE_BEGIN_ARGS(SLumivaleKeysPanel) {}
  SLATE_EVENT(FSimpleDelegate, OnReport)
  SLATE_END_ARGS()

  static constexpr float Width = 380.0f;

  ~SLumivaleKeysPanel() override = default;
  void Construct(const FArguments& InArgs);

  // One row: the key caps (already the texts to show) and the description's string key.
  using FKeyRow = std::pair<std::vector<std::string>, std::string>;

 private:
  // Adds a titled section below a divider (none above the first).
  static void MakeSection(SVerticalBox& Content, const std::string& TitleKey, const std::vector<FKeyRow>& Rows);
};
