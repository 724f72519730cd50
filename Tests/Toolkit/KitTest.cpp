// The style set and the kit's building blocks.
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "SlateTestSupport.h"
#include "Shell/LumivaleStyleNames.h"
#include "Slate/SlateStyleSet.h"
#include "Slate/Widgets/Border.h"
#include "Slate/Widgets/BoxPanel.h"
#include "Slate/Widgets/Overlay.h"
#include "Toolkit/LumivaleKit.h"
#include "Toolkit/LumivalePalette.h"
#include "Toolkit/LumivaleStyle.h"

namespace {
namespace fs = std::filesystem;

// Exercises the style set and the kit's factory functions by building real widgets, laying them
// out at the window's corner with Show and AtCorner, and then comparing measured rectangles, drawn
// pixels or click counts with expected numbers. Style tests ask the set directly for brushes and
// widget styles. The icon test runs on a derived fixture that points the content folder at a
// temporary directory before the base set-up runs, so that it controls which drawings exist.
// Getters and click handlers capture locals by reference, so a test changes a local and runs a
// frame to see the widget follow.
class Kit : public FStyledSlateTest {
 protected:
  // Tests the widget itself first and then recurses through ForEachChild, so the root is part of
  // the count and nesting depth does not matter.
  static int CountWidgets(const SWidget& W, const std::function<bool(const SWidget&)>& Match) {
    int N = Match(W) ? 1 : 0;
    W.ForEachChild([&](SWidget& C) { N += CountWidgets(C, Match); });
    return N;
  }
  template <class T>
  static int Count(const SWidget& W) {
    return CountWidgets(W, [](const SWidget& X) { return dynamic_cast<const T*>(&X) != nullptr && &X != SNullWidget::NullWidget.get(); });
  }
};

// A content folder of its own, so icons can be added and removed.
class KitContent : public Kit {
 protected:
  // The variable has to be set before Kit::SetUp, so that anything the base set-up loads from the
  // content folder already comes from this one.
  void SetUp() override {
    // The process id and the test name keep test processes that run side by side from sharing, and
    // deleting, one another's folder.
    Folder = fs::temp_directory_path() / ("lumivale-kit-" + std::to_string(::getpid()) + "-" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(Folder / "Platform" / "Icons");
    fs::create_directories(Folder / "Platform" / "Brand");
    const char* Old = std::getenv("LUMIVALE_CONTENT_DIR");
    // The value is copied into a string because the pointer from getenv may stop being valid once
    // setenv changes the variable. An unset variable is kept as an empty string, which TearDown
    // takes as the sign to unset it again.
    Previous = Old ? Old : "";
    setenv("LUMIVALE_CONTENT_DIR", Folder.c_str(), 1);
    Kit::SetUp();
  }
  // Undoes SetUp in reverse order: the base is torn down while the folder and the variable still
  // stand, then the environment is put back, and the files go last.
  void TearDown() override {
    Kit::TearDown();
    if (Previous.empty()) unsetenv("LUMIVALE_CONTENT_DIR");
    else setenv("LUMIVALE_CONTENT_DIR", Previous.c_str(), 1);
    fs::remove_all(Folder);
  }
  void WriteSvg(const fs::path& Path) {
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file, so the drawing is complete on disk before the caller's next line. The parent folder
    // must exist already; SetUp makes Icons and Brand.
    std::ofstream(Path) << R"(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24"><rect width="24" height="24" fill="#fff"/></svg>)";
  }
  fs::path Folder;
  std::string Previous;
};

TEST_F(Kit, TheSetIsRegisteredOnceAndAnswersNamesIgnoringCase) {
  // The fixture's set is already part of this count, which is why a further Initialize must leave
  // the number as it is.
  const size_t Before = FSlateStyleRegistry::NumRegistered();
  FLumivaleStyle::Initialize();
  EXPECT_EQ(FSlateStyleRegistry::NumRegistered(), Before);
  EXPECT_EQ(FSlateStyleRegistry::FindSlateStyle("Lumivale"), &FLumivaleStyle::Get());
  // Brushes are compared by address, so both spellings have to lead to the same stored brush and
  // not to two equal ones.
  EXPECT_EQ(FLumivaleStyle::Get().GetBrush("lumivale.CARD"), FLumivaleStyle::Get().GetBrush(LumivaleStyle::Card));
  for (const auto& Name : LumivaleStyle::AllNames()) {
    // A name passes if it is known as a brush or as one of the six widget style types. A new type
    // of widget style needs its own term here, or its names will be reported as not found.
    const bool bFound = FLumivaleStyle::Get().GetOptionalBrush(Name) || FLumivaleStyle::Get().HasWidgetStyle<FButtonStyle>(Name) ||
                        FLumivaleStyle::Get().HasWidgetStyle<FTextBlockStyle>(Name) || FLumivaleStyle::Get().HasWidgetStyle<FSliderStyle>(Name) ||
                        FLumivaleStyle::Get().HasWidgetStyle<FProgressBarStyle>(Name) ||
                        FLumivaleStyle::Get().HasWidgetStyle<FEditableTextBoxStyle>(Name) || FLumivaleStyle::Get().HasWidgetStyle<FCheckBoxStyle>(Name);
    EXPECT_TRUE(bFound) << Name;
  }
  FLumivaleStyle::Shutdown();
  EXPECT_EQ(FSlateStyleRegistry::FindSlateStyle("Lumivale"), nullptr);
  EXPECT_NE(&FLumivaleStyle::Get(), nullptr);  // a later Get builds a fresh set
  // Get has registered the rebuilt set as well, so the count is back at its starting value,
  // neither one short nor one over.
  EXPECT_EQ(FSlateStyleRegistry::NumRegistered(), Before);
}

TEST_F(KitContent, IconsAreReadOnceAndMissingOnesDrawNothingForTheRun) {
  WriteSvg(Folder / "Platform" / "Icons" / "camera.svg");
  WriteSvg(Folder / "Platform" / "Brand" / "google.svg");
  const FSlateBrush* Camera = FLumivaleStyle::Icon("camera");
  // The drawing itself is 24 by 24; the brush takes the icon size of 16 and not the size written
  // in the file.
  EXPECT_EQ(Camera->ImageSize, FVector2D(16, 16));
  ASSERT_TRUE(Camera->Vector);
  // The handle is asked for while the file still exists, because the next step deletes it.
  EXPECT_NE(Camera->Vector->GetHandle(), nullptr);
  fs::remove(Folder / "Platform" / "Icons" / "camera.svg");
  EXPECT_EQ(FLumivaleStyle::Icon("camera"), Camera);  // the file system is not asked again

  // The file does not exist yet, so this first request is the one that records the miss.
  const FSlateBrush* Missing = FLumivaleStyle::Icon("compass");
  EXPECT_TRUE(Missing->DrawsNothing());
  EXPECT_EQ(Missing->ImageSize, FVector2D(0, 0));
  // The drawing now exists, but the earlier miss is remembered, so the answer stays empty for the
  // rest of the run.
  WriteSvg(Folder / "Platform" / "Icons" / "compass.svg");
  EXPECT_TRUE(FLumivaleStyle::Icon("compass")->DrawsNothing());
  // From the Icons folder this path would reach the google.svg written above, so a missing file
  // cannot explain the empty brush. A name that climbs out of the folder is turned down.
  EXPECT_TRUE(FLumivaleStyle::Icon("../Brand/google")->DrawsNothing());

  const FSlateBrush* Google = FLumivaleStyle::Brand("google");
  // Brand drawings have their own size, 18 where icons have 16, although both files hold the same
  // 24-unit picture.
  EXPECT_EQ(Google->ImageSize, FVector2D(18, 18));
  EXPECT_EQ(Google->Vector->GetPath(), (Folder / "Platform" / "Brand" / "google.svg").string());
}

TEST_F(Kit, ButtonKindsPickTheirStylesAndLabels) {
  struct FCase {
    int Kind;
    // The members refer to the style-name strings and do not copy them, so a case must be given
    // strings that outlive the table, not temporaries.
    const std::string& Style;
    const std::string& Label;
  };
  // Kinds 0 to 5 have their own style and label pairs. The values 6 and 200 expect the pair of
  // kind 1, so a number beyond the known kinds falls back to the ghost look.
  const FCase Cases[] = {{0, LumivaleStyle::ButtonPrimary, LumivaleStyle::TextButtonStrong}, {1, LumivaleStyle::ButtonGhost, LumivaleStyle::TextButton},
                         {2, LumivaleStyle::ButtonLink, LumivaleStyle::TextMuted},          {3, LumivaleStyle::ButtonRow, LumivaleStyle::TextButton},
                         {4, LumivaleStyle::ButtonTile, LumivaleStyle::TextButton},         {5, LumivaleStyle::ButtonGoogle, LumivaleStyle::TextButton},
                         {6, LumivaleStyle::ButtonGhost, LumivaleStyle::TextButton},        {200, LumivaleStyle::ButtonGhost, LumivaleStyle::TextButton}};
  for (const auto& C : Cases) {
    EXPECT_EQ(ButtonStyleOfKind(static_cast<ELumivaleButtonKind>(C.Kind)), C.Style) << C.Kind;
    EXPECT_EQ(LabelStyleOfKind(static_cast<ELumivaleButtonKind>(C.Kind)), C.Label) << C.Kind;
  }
  // A link button has no content padding; the others keep their style's.
  auto Link = MakeButton(ELumivaleButtonKind::Link, "More", nullptr);
  auto Ghost = MakeButton(ELumivaleButtonKind::Ghost, "More", nullptr);
  // Left alignment lets a button keep its desired width. If the slots filled the column, both
  // buttons would be as wide as the wider one and the padding could not be measured.
  Show(AtCorner(SNew(SVerticalBox) + SVerticalBox::Slot().AutoHeight().HAlign(HAlign_Left)[Link] +
                SVerticalBox::Slot().AutoHeight().HAlign(HAlign_Left)[Ghost]));
  EXPECT_NEAR(RectOf(*Link).Width(), Link->GetContent()->GetDesiredSize().X, 0.01);
  // The 24 is the ghost style's horizontal padding, both sides together.
  EXPECT_NEAR(RectOf(*Ghost).Width(), Ghost->GetContent()->GetDesiredSize().X + 24, 0.01);
}

TEST_F(Kit, ABusyButtonShowsItsThrobberAndCannotBePressed) {
  // The button reads this through its attribute, so changing the local is enough to start or end
  // the busy state; nothing has to be called on the button.
  bool bBusy = true;
  int Clicks = 0;
  auto Button = MakeButton(ELumivaleButtonKind::Primary, "Sign in", [&] {
    ++Clicks;
    return FReply::Handled();
  }, "", TAttribute<bool>::Create([&] { return bBusy; }));
  // The same kind and label without a busy attribute gives the width that the busy button is
  // measured against.
  auto Plain = MakeButton(ELumivaleButtonKind::Primary, "Sign in", nullptr);
  Show(AtCorner(SNew(SVerticalBox) + SVerticalBox::Slot().AutoHeight().HAlign(HAlign_Left)[Button] +
                SVerticalBox::Slot().AutoHeight().HAlign(HAlign_Left)[Plain]));
  Click(CentreOf(*Button));
  EXPECT_EQ(Clicks, 0);
  EXPECT_FALSE(Button->IsEnabled());
  // The busy button must be at least 14 + 8 = 22 units wider than the plain one. The 0.01 taken
  // off allows for rounding in the layout.
  EXPECT_GT(RectOf(*Button).Width(), RectOf(*Plain).Width() + 14 + 8 - 0.01);  // throbber and its gap
  bBusy = false;
  // The frame lets the button take up the new state and lay itself out again. The full second also
  // keeps the next click from pairing with the earlier one as a double click.
  Frame(1.0f);
  EXPECT_TRUE(Button->IsEnabled());
  EXPECT_NEAR(RectOf(*Button).Width(), RectOf(*Plain).Width(), 0.01);  // the collapsed throbber takes no room
  Click(CentreOf(*Button));
  EXPECT_EQ(Clicks, 1);
}

TEST_F(Kit, AKitButtonTakesADoubleClickAsOneClick) {
  int Clicks = 0;
  auto Button = MakeButton(ELumivaleButtonKind::Ghost, "Once", [&] {
    ++Clicks;
    return FReply::Handled();
  });
  Show(AtCorner(Button));
  Click(CentreOf(*Button));
  // No frame runs between the two clicks, so the clock stands still and the second press counts as
  // a double click. It must not call the handler again.
  Click(CentreOf(*Button));
  EXPECT_EQ(Clicks, 1);
  EXPECT_EQ(Button->GetCursor(), EMouseCursor::Hand);
  EXPECT_EQ(Button->GetFocusBrush(), FLumivaleStyle::Get().GetBrush(LumivaleStyle::FocusRing));
}

TEST_F(Kit, IconButtonBrightensWhileHoveredOrHighlighted) {
  bool bHighlighted = false;
  auto Button = MakeIconButton("camera", "Take a picture", nullptr, TAttribute<bool>::Create([&] { return bHighlighted; }));
  Show(AtCorner(Button));
  auto Image = std::dynamic_pointer_cast<SBox>(Button->GetContent());
  // The checks below dereference the image box, so the test stops here if the button's content is
  // not an SBox.
  ASSERT_TRUE(Image);
  EXPECT_EQ(Button->GetAccessibleText(), "Take a picture");
  // Brightest scans pixels 0 to 23 both ways, which matches the picture only while it sits at the
  // corner and measures 24 by 24.
  EXPECT_TRUE(RectNear(RectOf(*Image), {0, 0, 24, 24}));
  // The palette holds linear colours while the drawn image holds sRGB bytes, so the expected
  // values are converted before they are compared.
  const auto Muted = SrgbFromLinear(LumivalePalette::Muted), Text = SrgbFromLinear(LumivalePalette::Text);
  auto Brightest = [&] {
    int Best = 0;
    for (int Y = 0; Y < 24; ++Y)
      for (int X = 0; X < 24; ++X) {
        uint8_t P[4];
        App().GetImage().ReadPixel(X, Y, P);
        // Just fully opaque pixels count, so half-covered edge pixels cannot decide the result.
        // The third byte is the one held against the palette colour's red channel.
        if (P[3] == 255) Best = std::max<int>(Best, P[2]);
      }
    return Best;
  };
  EXPECT_NEAR(Brightest(), Muted.R, 2);
  App().ProcessMouseMoveEvent({12, 12});
  Frame();
  EXPECT_NEAR(Brightest(), Text.R, 2);
  // The pointer leaves before the highlight is switched on, so hovering cannot be what keeps the
  // picture bright.
  App().ProcessMouseMoveEvent({300, 300});
  bHighlighted = true;
  Frame();
  EXPECT_NEAR(Brightest(), Text.R, 2);
}

TEST_F(Kit, RowsAndListsKeepTheirFixedShapes) {
  // A bar button with a bound icon keeps the icon slot even while the getter answers none.
  auto Bound = MakeBarButton(TAttribute<std::string>::Create([] { return std::string(); }), "Walk", false, nullptr);
  auto Unbound = MakeBarButton(std::string(), "Walk", false, nullptr);
  auto WithIcon = MakeValueRow("info", "About", "v1", false, nullptr);
  auto WithoutIcon = MakeValueRow("", "About", "v1", true, nullptr);
  Show(AtCorner(SNew(SVerticalBox) + SVerticalBox::Slot().AutoHeight().HAlign(HAlign_Left)[Bound] +
                SVerticalBox::Slot().AutoHeight().HAlign(HAlign_Left)[Unbound] +
                SVerticalBox::Slot().AutoHeight().HAlign(HAlign_Left)[SNew(SBox).WidthOverride(300.f)[WithIcon]] +
                SVerticalBox::Slot().AutoHeight().HAlign(HAlign_Left)[SNew(SBox).WidthOverride(300.f)[WithoutIcon]]));
  EXPECT_NEAR(RectOf(*Bound).Width(), RectOf(*Unbound).Width() + 8, 0.01);  // an empty picture and its 8-unit gap
  // Labels of rows with and without icons line up.
  auto LabelLeft = [](const SLumivaleButton& Row) {
    double Left = 0;
    int Index = 0;
    Row.GetContent()->ForEachChild([&](SWidget& C) {
      // The second child is the label, after the icon's place. Taking the row's own left edge off
      // below makes the result independent of where the row stands in the window.
      if (Index++ == 1) Left = C.GetCachedGeometry().GetAbsoluteRect().Left;
    });
    return Left - Row.GetCachedGeometry().GetAbsoluteRect().Left;
  };
  EXPECT_NEAR(LabelLeft(*WithIcon), LabelLeft(*WithoutIcon), 0.01);
  // The label starts at 36: an inset of 10, the 16-unit icon and a gap of 10. The row without an
  // icon keeps the same place free.
  EXPECT_NEAR(LabelLeft(*WithIcon), 10 + 16 + 10, 0.01);
  // This row was made with the flag set to true, so it answers the danger colour and not the white
  // that is passed in to inherit.
  EXPECT_EQ(WithoutIcon->GetForegroundNow(FLinearColor::White()), LumivalePalette::Danger);

  for (size_t Items : {0u, 1u, 3u}) {
    std::vector<std::shared_ptr<SWidget>> List;
    for (size_t I = 0; I < Items; ++I) List.push_back(MakeText(LumivaleStyle::TextBody, "Item"));
    auto Panel = MakeListPanel("Title", List);
    // Separators are recognised by the address of the Line brush. They stand between items, so 0,
    // 1 and 3 items give 0, 0 and 2 lines; zero items need their own case because one less would
    // be -1.
    EXPECT_EQ(CountWidgets(*Panel, [](const SWidget& W) {
                const auto* Image = dynamic_cast<const SImage*>(&W);
                return Image && Image->GetImage() == FLumivaleStyle::Get().GetBrush(LumivaleStyle::Line);
              }),
              Items == 0 ? 0 : static_cast<int>(Items) - 1);
  }
}

TEST_F(Kit, AvatarInitials) {
  struct FCase {
    const char *First, *Last, *Email, *Expected;
  };
  // Plain letters are raised to capitals, and the two-byte é is taken whole and left in lower
  // case. The address supplies a letter when both names are empty; a last name alone still goes
  // before it, so kay with alan@x gives K.
  const FCase Cases[] = {{"ada", "lovelace", "x@y", "AL"}, {"", "", "grace@navy", "G"}, {"\xC3\xA9mile", "zola", "", "\xC3\xA9Z"},
                         {"9lives", "", "", "9"},         {"", "", "", ""},             {"", "kay", "alan@x", "K"}};
  for (const auto& C : Cases) EXPECT_EQ(AvatarInitials(C.First, C.Last, C.Email), C.Expected) << C.First << "|" << C.Last << "|" << C.Email;
}

TEST_F(Kit, CardsAndMarksTakeTheirWidths) {
  auto Wide = Leaf(500, 10);
  // The last argument chooses how 280 is used: false makes it the exact width, even around content
  // of 500, and true makes it a minimum that wider content can push outwards.
  auto Fixed = MakeCard(280, FMargin(0), Leaf(500, 10), false);
  auto AtLeast = MakeCard(280, FMargin(0), Wide, true);
  auto Small = MakeCard(280, FMargin(0), Leaf(20, 10), true);
  auto NoMark = MakeProductMark(nullptr);
  auto Mark = MakeProductMark(std::make_shared<FSlateBrush>());
  Show(AtCorner(SNew(SVerticalBox) + SVerticalBox::Slot().AutoHeight().HAlign(HAlign_Left)[Fixed] +
                SVerticalBox::Slot().AutoHeight().HAlign(HAlign_Left)[AtLeast] + SVerticalBox::Slot().AutoHeight().HAlign(HAlign_Left)[Small] +
                SVerticalBox::Slot().AutoHeight().HAlign(HAlign_Left)[NoMark] + SVerticalBox::Slot().AutoHeight().HAlign(HAlign_Left)[Mark]));
  EXPECT_NEAR(RectOf(*Fixed).Width(), 280, 0.01);
  EXPECT_NEAR(RectOf(*AtLeast).Width(), 500, 0.01);
  EXPECT_NEAR(RectOf(*Small).Width(), 280, 0.01);
  // A brush adds its 22-unit picture and a gap of 10; with no brush neither takes up room.
  EXPECT_NEAR(RectOf(*Mark).Width(), RectOf(*NoMark).Width() + 22 + 10, 0.01);
}

TEST_F(Kit, APressOnASidePanelNeverReachesTheView) {
  auto Panel = MakeSidePanel(Leaf(10, 100), 320);
  auto Layer = AtCorner(Panel);
  // The layer that holds the panel must not take presses itself, or the last check, beside the
  // panel, would find it handled there.
  Layer->SetVisibility(EVisibility::SelfHitTestInvisible);
  Show(Layer);
  EXPECT_NEAR(RectOf(*Panel).Width(), 320, 0.01);
  EXPECT_TRUE(App().ProcessMouseButtonDownEvent(EKeys::LeftMouseButton, {300, 50}));  // empty part of the panel
  // The button is released before the next press, so that the second press starts with nothing
  // held down.
  App().ProcessMouseButtonUpEvent(EKeys::LeftMouseButton, {300, 50});
  EXPECT_FALSE(App().ProcessMouseButtonDownEvent(EKeys::LeftMouseButton, {600, 50}));  // beside it: the view
}
}  // namespace
