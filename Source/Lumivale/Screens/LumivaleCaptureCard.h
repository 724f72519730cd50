#pragma once
// The side panel shown after a picture or a video was written: its thumbnail, whether it is a
// picture or a video, a status line with an optional progress bar, and the buttons to copy a
// share link, show the file in its folder and close. A view only: the game mode builds it anew
// for each capture and drives it through SetStatus and SetCanShare; the buttons report through
// the events. Game thread only.
#include <memory>
#include <string>

#include "Screens/LumivaleScreen.h"
#include "Slate/Attribute.h"
#include "Slate/Events.h"
#include "Slate/Widgets/CompoundWidget.h"

struct FSlateBrush;
class STextBlock;
class SBox;

class SLumivaleCaptureCard : public SCompoundWidget {
 public:
  SLATE_BEGIN_ARGS(SLumivaleCaptureCard) : _Preview(nullptr), _IsVideo(false) {}
  SLATE_ARGUMENT(std::shared_ptr<const FSlateBrush>, Preview)
  SLATE_ARGUMENT(bool, IsVideo)
  SLATE_EVENT(FSimpleDelegate, OnCopyShareLink)
  SLATE_EVENT(FSimpleDelegate, OnShowInFolder)
  SLATE_EVENT(FSimpleDelegate, OnDone)
  SLATE_END_ARGS()

  ~SLumivaleCaptureCard() override;
  void Construct(const FArguments& InArgs);

  // The status line shows Text; the bar shows Progress while its flag is set, else it is gone.
  void SetStatus(const std::string& Text, const FLumivaleProgress& InProgress);
  // The share button is enabled by this from now on (a getter is asked at every evaluation).
  void SetCanShare(TAttribute<bool> InCanShare);

  std::string GetStatus() const;
  const FLumivaleProgress& GetProgress() const { return Progress; }
  const std::shared_ptr<SWidget>& GetShareButton() const { return ShareButton; }
  const std::shared_ptr<SBox>& GetProgressBox() const { return ProgressBox; }

 private:
  std::shared_ptr<STextBlock> StatusText;
  std::shared_ptr<SBox> ProgressBox;
  std::shared_ptr<SWidget> ShareButton;
  FLumivaleProgress Progress;
  TAttribute<bool> CanShare;
};
