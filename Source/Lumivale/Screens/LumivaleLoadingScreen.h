#pragma once
// The modal card while a model is exported, downloaded, read and placed: title, status line with
// a throbber, progress bar and Cancel, over a blurred scrim. A view only: the game mode feeds it
// through its setters and hears Cancel through OnCancel. Game thread only.
#include <memory>
#include <string>

#include "Screens/LumivaleScreen.h"
#include "Slate/Widgets/CompoundWidget.h"

class STextBlock;

class SLumivaleLoading : public SCompoundWidget {
 public:
  SLATE_BEGIN_ARGS(SLumivaleLoading) {}
  SLATE_ARGUMENT(std::string, Title)
  SLATE_EVENT(FSimpleDelegate, OnCancel)
  SLATE_END_ARGS()

  void Construct(const FArguments& InArgs);

  void SetTitle(const std::string& Text);
  // The status line shows Text and the bar Progress from the next frame on.
  void SetStatus(const std::string& Text, const FLumivaleProgress& InProgress);

  // The layer stack's focus widget for this card.
  const std::shared_ptr<SWidget>& GetCancelButton() const { return CancelButton; }
  std::string GetTitle() const;
  std::string GetStatus() const;
  const FLumivaleProgress& GetProgress() const { return Progress; }

 private:
  FSimpleDelegate OnCancel;
  std::shared_ptr<SWidget> CancelButton;
  std::shared_ptr<STextBlock> TitleText;
  std::shared_ptr<STextBlock> StatusText;
  FLumivaleProgress Progress;
};
