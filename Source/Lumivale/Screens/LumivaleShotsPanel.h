#pragma once
// The side panel of the model's shots: a row per shot with its thumbnail and name, the button
// that plays (or stops) the shots tour and the one that records it. A view only: the game mode
// builds it anew when the shots change; the thumbnails are live pictures it keeps filling, and
// the play button's label follows IsPlaying by itself. Game thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Slate/Attribute.h"
#include "Slate/Events.h"
#include "Slate/Widgets/CompoundWidget.h"

struct FSlateBrush;

struct FLumivaleShotTile {
  std::string Name;
  std::shared_ptr<const FSlateBrush> Picture;  // none: the placeholder shows
};

using FOnShotChosen = std::function<void(int32_t Index)>;

class SLumivaleShotsPanel : public SCompoundWidget {
 public:
  SLATE_BEGIN_ARGS(SLumivaleShotsPanel) {}
  SLATE_ARGUMENT(std::vector<FLumivaleShotTile>, Shots)
  SLATE_ATTRIBUTE(bool, IsPlaying)
  SLATE_EVENT(FOnShotChosen, OnShot)
  SLATE_EVENT(FSimpleDelegate, OnPlay)
  SLATE_EVENT(FSimpleDelegate, OnRecord)
  SLATE_END_ARGS()

  ~SLumivaleShotsPanel() override;
  void Construct(const FArguments& InArgs);

  const std::vector<FLumivaleShotTile>& GetShots() const { return Shots; }

 private:
  std::vector<FLumivaleShotTile> Shots;
};
