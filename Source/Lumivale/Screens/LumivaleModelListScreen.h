#pragma once
// The home screen: a top bar (brand, server badge, refresh, sign-in or the account button) over
// a scrolling page of the organisation's model tiles (or an invitation to sign in) and the demo
// tiles. A view: the game mode fills it through its setters and hears clicks through its events.
// The signed-in state is fixed when it is built. Game thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Flows/LumivaleDemos.h"
#include "Platform/LumivaleModelEntry.h"
#include "Screens/LumivaleScreen.h"
#include "Slate/Widgets/CompoundWidget.h"

class SImage;
class SWrapBox;
class SBox;
class SLumivaleSentence;
struct FSlateBrush;

class SLumivaleModels : public SCompoundWidget, public ILumivaleScreen {
 public:
  using FOnOpenModel = std::function<void(const FLumivaleModelEntry&)>;
  using FOnOpenDemo = std::function<void(const FDemo&)>;

  SLATE_BEGIN_ARGS(SLumivaleModels) : _SignedIn(true) {}
  SLATE_ARGUMENT(std::string, FirstName)
  SLATE_ARGUMENT(std::string, LastName)
  SLATE_ARGUMENT(std::string, Email)
  SLATE_ARGUMENT(std::string, Account)
  SLATE_ARGUMENT(std::string, ServerBadge)
  SLATE_ARGUMENT(std::shared_ptr<const FSlateBrush>, Mark)
  SLATE_EVENT(FOnOpenModel, OnOpenModel)
  SLATE_EVENT(FOnOpenDemo, OnOpenDemo)
  SLATE_EVENT(FSimpleDelegate, OnRefresh)
  SLATE_EVENT(FSimpleDelegate, OnOpenMenu)
  SLATE_ARGUMENT(bool, SignedIn)
  SLATE_EVENT(FSimpleDelegate, OnSignIn)
  SLATE_ARGUMENT(std::string, Website)
  SLATE_END_ARGS()

  void Construct(const FArguments& InArgs);

  // The status sentence shows the text, with its throbber while the flag is set.
  void SetMessage(const std::string& Text, bool bBusy) override;
  // The first model tile, else the first demo tile, else the refresh button.
  std::shared_ptr<SWidget> GetFocusTarget() override;

  void ShowLoading();
  void SetModels(const std::vector<FLumivaleModelEntry>& Entries);
  void SetDemos(const std::vector<FDemo>& Demos);
  // Shows the brush in the tile of that id; ignored for ids without a tile and empty brushes.
  void SetModelPicture(int64_t Id, const std::shared_ptr<const FSlateBrush>& Brush);
  void SetDemoPicture(const std::string& Id, const std::shared_ptr<const FSlateBrush>& Brush);

  // What the tiles show now, for the harness and tests.
  int32_t CountShownPictures() const;
  const std::shared_ptr<SWidget>& GetRefreshButton() const { return RefreshButton; }
  std::string GetStatusText() const;

 private:
  std::shared_ptr<SWidget> MakeTile(const std::string& Name, const std::string& Muted, FOnClicked OnClick, std::shared_ptr<SImage>& OutPicture);
  static std::string LowerCased(const std::string& Text);

  FOnOpenModel OnOpenModel;
  FOnOpenDemo OnOpenDemo;
  std::shared_ptr<SWidget> RefreshButton;
  std::shared_ptr<SWidget> FirstModelTile;
  std::shared_ptr<SWidget> FirstDemoTile;
  std::shared_ptr<SWrapBox> ModelBox;
  std::shared_ptr<SBox> DemosHeading;
  std::shared_ptr<SWrapBox> DemoBox;
  std::shared_ptr<SLumivaleSentence> StatusLine;
  std::map<int64_t, std::shared_ptr<SImage>> ModelPictures;
  std::map<std::string, std::shared_ptr<SImage>> DemoPictures;  // lower-cased demo id
};
