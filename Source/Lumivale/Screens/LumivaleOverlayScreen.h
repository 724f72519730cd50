#pragma once
// The base screen while a model is viewed: the name pill (model name, details with the size, the
// message line, the light line), the recording pill, and at the bottom three fading notices
// (held mouse, walk or fly, model updated) above the bar of actions. It reads the
// application's state through the screen host every frame and sends commands through it. A view;
// the game mode builds it when a model is placed. Game thread only.
#include <memory>
#include <string>

#include "Screens/LumivaleScreen.h"
#include "Slate/Attribute.h"
#include "Slate/Widgets/CompoundWidget.h"

class ILumivaleScreenHost;
class SOverlay;
class SBorder;
class STextBlock;
class SLumivaleSentence;
class SLumivaleFade;

class SLumivaleOverlay : public SCompoundWidget, public ILumivaleScreen {
 public:
  SLATE_BEGIN_ARGS(SLumivaleOverlay) {}
  SLATE_ARGUMENT(std::string, ModelName)
  SLATE_ARGUMENT(std::string, SizeText)
  SLATE_ARGUMENT(ILumivaleScreenHost*, Host)
  SLATE_END_ARGS()

  void Construct(const FArguments& InArgs);

  void SetModelName(const std::string& Text);
  void SetDetailsSize(const std::string& Text);
  void SetLightPreparing(bool bPreparing);
  // Shows "m:ss" of the whole seconds while recording; hides the pill otherwise.
  void SetRecording(double Seconds, bool bRecording);
  void SetControlsHidden(bool bHidden);
  // Wake the notice's fade (nothing while it does not exist).
  void FlashHeldNote();
  void FlashMode();
  void FlashModelUpdated();

  // The message line shows the text, or nothing when bClear is set.
  void SetMessage(const std::string& Text, bool bClear) override;
  // None: the view keeps the keyboard.
  std::shared_ptr<SWidget> GetFocusTarget() override { return nullptr; }

  std::string GetMessageText() const;
  std::string GetRecordingText() const;
  const std::shared_ptr<SLumivaleFade>& GetBarFade() const { return BarFade; }
  const std::shared_ptr<SLumivaleFade>& GetModeFade() const { return ModeFade; }
  const std::shared_ptr<SLumivaleFade>& GetUpdatedFade() const { return UpdatedFade; }

  // The bar of actions: the table's bar rows, each collapsed while it is not available, on a
  // card blurred by the strength. Without a host the bar is empty.
  static std::shared_ptr<SWidget> MakeBar(ILumivaleScreenHost* Host, TAttribute<float> BlurStrength);

 private:
  std::shared_ptr<SOverlay> Root;
  std::shared_ptr<SLumivaleFade> BarFade;
  std::shared_ptr<SLumivaleFade> HeldNoteFade;
  std::shared_ptr<SLumivaleFade> ModeFade;
  std::shared_ptr<SLumivaleFade> UpdatedFade;
  std::shared_ptr<STextBlock> SizeLine;
  std::shared_ptr<STextBlock> NameText;
  std::shared_ptr<SBorder> RecordingPill;
  std::shared_ptr<STextBlock> RecordingTime;
  std::shared_ptr<STextBlock> LightLine;
  std::shared_ptr<SLumivaleSentence> MessageSentence;
};
