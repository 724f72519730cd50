// Opening a model end to end: export and download with progress under the loading card, the
// scene's parse and placing, the overlay, and every way an opening ends early.
#include <gtest/gtest.h>

#include "AppHarness.h"
#include "Console/ConsoleVariables.h"
#include "Render/SceneViewport.h"
#include "Scene/LumivaleScene.h"
#include "Screens/LumivaleLoadingScreen.h"
#include "Screens/LumivaleModelListScreen.h"
#include "Screens/LumivaleOverlayScreen.h"
#include "Shell/LumivaleGameMode.h"
#include "Shell/LumivaleStrings.h"
#include "TestGltf.h"

namespace {

void ToModelList(FAppHarness& App, bool bSignedIn = true) { App.ToModelList(bSignedIn); }

// A valid binary glTF whose one node holds nothing: it loads and places, but has no bounds.
std::string GlbWithoutMeshes() {
  FTestGltf Gltf;
  Gltf.AddNode({{"name", "empty"}});
  const std::vector<uint8_t> Bytes = Gltf.Glb();
  return {Bytes.begin(), Bytes.end()};
}

void OpenAndWait(FAppHarness& App, const std::string& TileText) { App.OpenFromList(TileText); }

// Boxes in a row, each with its own picture: a mesh and a mip chain to send to the GPU per part.
std::string TexturedBoxesGlb(int Boxes) {
  const std::vector<uint8_t> Picture = ReadSampleModel("glTF2/BoxTextured-glTF/CesiumLogoFlat.png");
  EXPECT_FALSE(Picture.empty());
  FTestGltf Gltf;
  for (int Box = 0; Box < Boxes; ++Box) {
    const int Texture = Gltf.AddTexture(Picture, "image/png");
    const int Material = Gltf.AddMaterial({{"pbrMetallicRoughness", {{"baseColorTexture", {{"index", Texture}}}}}});
    Gltf.AddNode({{"mesh", Gltf.AddBoxMesh(Material)}, {"translation", {Box * 1.5, 0, 0}}});
  }
  const std::vector<uint8_t> Bytes = Gltf.Glb();
  return {Bytes.begin(), Bytes.end()};
}
}  // namespace

TEST(OpeningJourney, DriveModelIsExportedDownloadedAndPlaced) {
  FAppHarness App;
  ToModelList(App);
  App.Platform().HoldRequests("/api/3d/export");
  App.ClickText("Garden chair");
  ASSERT_TRUE(App.Until([&] { return App.LoadingUp(); }));
  EXPECT_TRUE(App.IsShown("Garden chair"));  // the card's title
  EXPECT_TRUE(App.IsShown(LocalText("loadingPreparing")));
  ASSERT_TRUE(App.Platform().WaitForHeld(1));
  App.Platform().ReleaseHeld();
  ASSERT_TRUE(App.Until([&] { return App.OnOverlay() && !App.LoadingUp(); }, 20.0));

  const auto Export = App.Platform().RequestsTo("POST", "/api/3d/export");
  ASSERT_EQ(Export.size(), 1u);
  EXPECT_NE(Export[0].Body.find("101"), std::string::npos) << Export[0].Body;
  EXPECT_NE(App.Journal().find("A model placed: 1 parts"), std::string::npos) << App.Journal();
  EXPECT_TRUE(App.IsShown("Garden chair"));  // the overlay's name pill
  EXPECT_EQ(App.Mode().ShownModel.Shown.Title, "Garden chair");
  EXPECT_FALSE(App.Mode().bOpening);
}

// The view sends one mesh or picture a frame: the card stays over the placed model until a frame
// has drawn all of it, and goes with the next. Cancelling meanwhile only takes the card away.
TEST(OpeningJourney, TheLoadingCardStaysUntilTheViewHasDrawnTheWholeModel) {
  for (const bool bCancel : {false, true}) {
    FAppHarness App;
    App.UseHeadlessView(960, 540, true);
    ToModelList(App);
    // A tenth of the size keeps the software renderer's frames short.
    ASSERT_TRUE(FConsoleVariables::Get().Set("r.ScreenPercentage", "10"));
    FSceneViewport* View = FSceneViewport::Get();
    ASSERT_NE(View, nullptr);
    View->GetRenderer().SetUploadBudget(1);
    App.Platform().AddFault({"POST", "/api/3d/export", ETestFaultKind::Status, 200, TexturedBoxesGlb(12)});
    App.ClickText("Garden chair");
    ASSERT_TRUE(App.Until([&] { return App.OnOverlay(); }, 60.0)) << App.Journal();
    EXPECT_NE(App.Journal().find("A model placed: 12 parts"), std::string::npos) << App.Journal();
    ASSERT_GT(View->GetLastWorldFrame().WaitingForUpload, 0);
    EXPECT_TRUE(App.LoadingUp()) << "the card went with parts still undrawn";

    if (bCancel) {
      App.ClickText(LocalText("cancelOpening"));
      EXPECT_FALSE(App.LoadingUp());
      App.Advance(0.5);
      EXPECT_TRUE(App.OnOverlay());
      EXPECT_EQ(App.Mode().ShownModel.Shown.Title, "Garden chair");
      FVector Centre, Extent;
      EXPECT_TRUE(App.Mode().GetScene()->PlacedBounds(Centre, Extent));
      FConsoleVariables::Get().ResetAll();
      continue;
    }
    // Each frame's look is at the frame drawn before it.
    int32_t Waiting = 0;
    for (int Frame = 0; Frame < 500 && App.LoadingUp(); ++Frame) {
      Waiting = View->GetLastWorldFrame().WaitingForUpload;
      App.Frame(0.05f);
      if (App.LoadingUp()) {
        EXPECT_GT(Waiting, 0) << "frame " << Frame;
      }
    }
    EXPECT_FALSE(App.LoadingUp());
    EXPECT_EQ(Waiting, 0) << "the card went before a frame drew the whole model";
    EXPECT_EQ(View->GetLastWorldFrame().WaitingForUpload, 0);
  }
  FConsoleVariables::Get().ResetAll();
}

TEST(OpeningJourney, DemoOpensSignedOutThroughTheConfiguratorExport) {
  FAppHarness App;
  ToModelList(App, /*bSignedIn=*/false);
  OpenAndWait(App, LocalText("demoPavilion"));
  const auto Export = App.Platform().RequestsTo("POST", "/api/3d/export");
  ASSERT_EQ(Export.size(), 1u);
  EXPECT_NE(Export[0].Body.find("cfg-pavilion"), std::string::npos) << Export[0].Body;
  ASSERT_TRUE(App.Mode().ShownModel.Shown.Demo.has_value());
  EXPECT_TRUE(App.Mode().CanConfigureOnWeb());
  // Back to models: the scene is emptied and the list is the base again.
  App.Mode().CloseModel();
  EXPECT_TRUE(App.OnModels());
  EXPECT_FALSE(App.Mode().IsOverlayShown());
}

TEST(OpeningJourney, DownloadProgressIsShownOnTheCard) {
  FAppHarness App;
  ToModelList(App);
  // The answer stalls after its first bytes, so the card shows them.
  App.Platform().AddFault({"POST", "/api/3d/export", ETestFaultKind::StallAfterBytes, 200, "", 600, 2.0});
  App.ClickText("Garden chair");
  const std::string Partial = FormatLocalText("loadingDownloading", {{"received", "0.0"}, {"total", "0.0"}});
  ASSERT_TRUE(App.Until([&] {
    auto Cards = App.ShownOf<SLumivaleLoading>();
    return !Cards.empty() && Cards[0]->GetProgress().IsKnown && Cards[0]->GetProgress().Fraction > 0;
  }));
  EXPECT_TRUE(App.IsShown(Partial)) << "received and total under one tenth of a MiB";
}

TEST(OpeningJourney, CancelDuringDownloadStaysOnTheListAndIgnoresTheLateAnswer) {
  FAppHarness App;
  ToModelList(App);
  App.Platform().HoldRequests("/api/3d/export");
  App.ClickText("Garden chair");
  ASSERT_TRUE(App.Platform().WaitForHeld(1));
  ASSERT_TRUE(App.Until([&] { return App.LoadingUp(); }));
  App.ClickText(LocalText("cancelOpening"));
  EXPECT_FALSE(App.LoadingUp());
  EXPECT_TRUE(App.OnModels());
  App.Platform().ReleaseHeld();
  App.Advance(1.0);
  App.Until([] { return false; }, 0.5);
  EXPECT_TRUE(App.OnModels());
  EXPECT_FALSE(App.Mode().IsOverlayShown());
  EXPECT_EQ(App.Journal().find("A model placed"), std::string::npos);
}

TEST(OpeningJourney, ExportFailuresWithAndWithoutAModelShown) {
  // Nothing shown yet: back on the model list with the notice as its status line.
  {
    FAppHarness App;
    ToModelList(App);
    App.Platform().AddFault({"POST", "/api/3d/export", ETestFaultKind::Status, 500, R"({"message":"export broke"})"});
    App.ClickText("Garden chair");
    ASSERT_TRUE(App.Until([&] { return !App.LoadingUp() && App.IsShown(LocalText("openFailed")); }));
    EXPECT_TRUE(App.OnModels());
  }
  // A model shown: it stays, with the notice over it.
  {
    FAppHarness App;
    ToModelList(App);
    OpenAndWait(App, "Garden chair");
    App.Platform().AddFault({"POST", "/api/3d/export", ETestFaultKind::Status, 500, R"({"message":"export broke"})"});
    App.Mode().OpenModel(App.Mode().GetModelList()[1]);
    ASSERT_TRUE(App.Until([&] { return !App.LoadingUp() && App.IsShown(LocalText("openFailed")); }));
    EXPECT_TRUE(App.OnOverlay());
    EXPECT_EQ(App.Mode().ShownModel.Shown.Title, "Garden chair");
  }
}

TEST(OpeningJourney, FilesThatCannotBePlacedEndWithTheirMessage) {
  struct FCase {
    const char* Name;
    std::string Body;
    const char* Key;
  };
  const std::string Empty = GlbWithoutMeshes();
  const FCase Cases[] = {
      {"not a glTF", "<html>this is a page, not a model</html>", "openFailed"},
      {"a glTF without parts", Empty, "modelEmpty"},
  };
  for (const FCase& Case : Cases) {
    FAppHarness App;
    ToModelList(App);
    App.Platform().AddFault({"POST", "/api/3d/export", ETestFaultKind::Status, 200, Case.Body});
    App.ClickText("Garden chair");
    ASSERT_TRUE(App.Until([&] { return !App.LoadingUp() && App.OnModels() && App.IsShown(LocalText(Case.Key)); }, 20.0))
        << Case.Name << "\n" << App.Journal() << App.ShownTexts();
    EXPECT_FALSE(App.Mode().IsOverlayShown()) << Case.Name;
  }
}

TEST(OpeningJourney, AnExpiredTokenIsRefreshedOnceAndTheExportSentAgain) {
  FAppHarness App;
  ToModelList(App);
  App.Platform().ExpireAccessTokens();
  App.Platform().ClearRequests();
  OpenAndWait(App, "Garden chair");
  std::vector<std::string> Order;
  for (const auto& R : App.Platform().GetRequests())
    if (R.Path == "/api/3d/export" || R.Path == "/api/auth/token") Order.push_back(R.Method + " " + R.Path);
  EXPECT_EQ(Order, (std::vector<std::string>{"POST /api/3d/export", "POST /api/auth/token", "POST /api/3d/export"}));
}

TEST(OpeningJourney, AnUpdateRequiredAnswerEndsTheOpeningAndOpensNothingMore) {
  FAppHarness App;
  ToModelList(App);
  App.Platform().AddFault({"POST", "/api/3d/export", ETestFaultKind::Status, 426, R"({"download_url":"https://example.org/get"})"});
  App.ClickText("Garden chair");
  ASSERT_TRUE(App.Until([&] { return App.Mode().IsUpdateRequired(); }));
  EXPECT_FALSE(App.LoadingUp());
  EXPECT_FALSE(App.Mode().bOpening);
  // A later choice starts nothing: no card that could never end, no request.
  App.ClickText("Reading lamp");
  App.Advance(0.5);
  EXPECT_FALSE(App.LoadingUp());
  EXPECT_EQ(App.Platform().RequestsTo("POST", "/api/3d/export").size(), 1u);
  EXPECT_TRUE(App.OnModels());
}
