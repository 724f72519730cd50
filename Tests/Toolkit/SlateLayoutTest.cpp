// Layout as structure: where each child of a small tree lands, in tables of cases.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "SlateTestSupport.h"
#include "Slate/Widgets/BoxPanel.h"
#include "Slate/Widgets/Overlay.h"
#include "Slate/Widgets/ScaleBox.h"
#include "Slate/Widgets/ScrollBox.h"
#include "Slate/Widgets/TextBlock.h"
#include "Slate/Widgets/WrapBox.h"
#include "Slate/TextLayout.h"

namespace {
// Checks widget layout by building small trees, showing them and comparing where their children
// land with rectangles worked out by hand. The layout table pairs a builder with expected
// rectangles: the builder hands back the widgets to measure and the root to show, and the two
// lists are matched by index. Later tests read the scroll offset, the painted image and the
// serials of text layouts instead. Cases that show widgets in a loop empty the viewport before the
// next one.
struct FLayoutCase {
  std::string Name;
  std::function<std::shared_ptr<SWidget>(std::vector<std::shared_ptr<SWidget>>& Probes)> Build;
  std::vector<FSlateRect> Expected;  // one per probe, absolute
};

class SlateLayout : public FSlateTest {};

TEST_F(SlateLayout, ChildrenLandWhereTheirSlotsSay) {
  const std::vector<FLayoutCase> Cases = {
      {"auto slots stack from the left, centred across",
       [](auto& P) {
         // Centring puts the 20 high leaf at (100 - 20) / 2 = 40. The second leaf starts at x =
         // 10, where the first ends.
         P = {Leaf(10, 20), Leaf(30, 40)};
         return Area(200.f, 100.f, SNew(SHorizontalBox) + SHorizontalBox::Slot().AutoWidth().VAlign(VAlign_Center)[P[0]] +
              SHorizontalBox::Slot().AutoWidth().VAlign(VAlign_Top)[P[1]]);
       },
       {{0, 40, 10, 60}, {10, 0, 40, 40}}},
      {"fill weights share what the auto slots leave",
       [](auto& P) {
         // The auto slot takes 20 of 320, and the remaining 300 is split 1 to 3 into 75 and 225,
         // giving edges at 20, 95 and 320. The filling leaves ask for no width, so what they get
         // comes from the weights alone.
         P = {Leaf(20, 10), Leaf(0, 10), Leaf(0, 10)};
         return Area(320.f, 10.f, SNew(SHorizontalBox) + SHorizontalBox::Slot().AutoWidth()[P[0]] + SHorizontalBox::Slot().FillWidth(1.0f)[P[1]] +
              SHorizontalBox::Slot().FillWidth(3.0f)[P[2]]);
       },
       {{0, 0, 20, 10}, {20, 0, 95, 10}, {95, 0, 320, 10}}},
      {"a collapsed slot takes no room, padding included",
       [](auto& P) {
         P = {Leaf(10, 10), Leaf(10, 10)};
         auto Hidden = Leaf(50, 50);
         Hidden->SetVisibility(EVisibility::Collapsed);
         // If the hidden leaf still counted, the last one would start at 10 + 30 + 50 + 30 = 120
         // instead of 10.
         return AtCorner(SNew(SVerticalBox) + SVerticalBox::Slot().AutoHeight()[P[0]] +
              SVerticalBox::Slot().AutoHeight().Padding(0, 30, 0, 30)[Hidden] + SVerticalBox::Slot().AutoHeight()[P[1]]);
       },
       {{0, 0, 10, 10}, {0, 10, 10, 20}}},
      {"padding moves a child in; negative padding moves it out and grows it",
       [](auto& P) {
         P = {Leaf(10, 10), Leaf(10, 10)};
         // The leaves ask for 10 by 10 but fill their slots, so only the padding sets their edges:
         // 100 - 7 = 93 and 100 - 8 = 92 for the first, 4 beyond each side for the second.
         return Area(100.f, 100.f, SNew(SOverlay) + SOverlay::Slot().Padding(5, 6, 7, 8)[P[0]] +
              SOverlay::Slot().Padding(-4.0f)[P[1]]);
       },
       {{5, 6, 93, 92}, {-4, -4, 104, 104}}},
      {"overlay slots align right and bottom inside the whole area",
       [](auto& P) {
         P = {Leaf(10, 20)};
         // The padding is taken off before aligning: the right edge is 100 - 16 = 84 and the
         // bottom 50 - 4 = 46, and the leaf's own 10 by 20 sets the other two.
         return Area(100.f, 50.f, SNew(SOverlay) + SOverlay::Slot().HAlign(HAlign_Right).VAlign(VAlign_Bottom).Padding(0, 0, 16, 4)[P[0]]);
       },
       {{74, 26, 84, 46}}},
      {"a box's width override wins over its content; minimum width only bounds it",
       [](auto& P) {
         P = {SNew(SBox).WidthOverride(40.f)[Leaf(90, 10)], SNew(SBox).MinDesiredWidth(40.f)[Leaf(90, 10)],
              SNew(SBox).MinDesiredWidth(40.f)[Leaf(20, 10)]};
         // Left alignment keeps each box at the width it asks for. Filling slots would stretch all
         // three to the column's width and hide the difference between 40, 90 and 40.
         return AtCorner(SNew(SVerticalBox) + SVerticalBox::Slot().AutoHeight().HAlign(HAlign_Left)[P[0]] +
              SVerticalBox::Slot().AutoHeight().HAlign(HAlign_Left)[P[1]] + SVerticalBox::Slot().AutoHeight().HAlign(HAlign_Left)[P[2]]);
       },
       {{0, 0, 40, 10}, {0, 10, 90, 20}, {0, 20, 40, 30}}},
      {"a wrap box starts a new line when the next child would pass its width",
       [](auto& P) {
         P = {Leaf(40, 10), Leaf(40, 20), Leaf(40, 10), Leaf(100, 5)};
         // Two leaves and the gap take 40 + 4 + 40 = 84; a third would reach 128, past 100, so it
         // wraps. The next line starts below the tallest child of the line before, at 20 + 6 = 26,
         // and the last at 36 + 6 = 42. A child of exactly 100 still fits on a line.
         return AtCorner(SNew(SWrapBox).PreferredSize(100.f).InnerSlotPadding({4, 6}) + SWrapBox::Slot()[P[0]] + SWrapBox::Slot()[P[1]] +
              SWrapBox::Slot()[P[2]] + SWrapBox::Slot()[P[3]]);
       },
       {{0, 0, 40, 10}, {44, 0, 84, 20}, {0, 26, 40, 36}, {0, 42, 100, 47}}},
      {"scale to fill covers the area and crops the long side, centred",
       [](auto& P) {
         P = {Leaf(16, 9)};
         // The larger of 100 / 16 and 100 / 9 is the scale, so the height is filled and the width
         // becomes about 177.8, running from about -38.9 to 138.9. The rectangle measured is the
         // scaled one, not cut to the area.
         return Area(100.f, 100.f, SNew(SScaleBox).Stretch(EStretch::ScaleToFill)[P[0]]);
       },
       {{50 - 16 * 100.0 / 9 / 2, 0, 50 + 16 * 100.0 / 9 / 2, 100}}},
      {"scale to fit letterboxes inside the area",
       [](auto& P) {
         P = {Leaf(16, 9)};
         // The smaller of 160 / 16 and 160 / 9 is the scale: 10 gives 160 by 90, leaving (160 -
         // 90) / 2 = 35 above and below.
         return Area(160.f, 160.f, SNew(SScaleBox).Stretch(EStretch::ScaleToFit)[P[0]]);
       },
       {{0, 35, 160, 125}}},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    std::vector<std::shared_ptr<SWidget>> Probes;
    auto Root = Case.Build(Probes);
    Show(Root);
    // A mismatch ends the whole test here, which keeps the loop below from indexing past the
    // expected rectangles.
    ASSERT_EQ(Probes.size(), Case.Expected.size());
    for (size_t I = 0; I < Probes.size(); ++I) EXPECT_TRUE(RectNear(RectOf(*Probes[I]), Case.Expected[I])) << "probe " << I;
    // Widgets of this case would otherwise stay in the viewport beside those of the next.
    App().GetGameViewport().RemoveAllViewportWidgets();
  }
}

TEST_F(SlateLayout, ScrollBoxMovesByTheWheelAndStaysWithinItsContent) {
  std::vector<std::shared_ptr<SWidget>> Rows;
  auto Scroll = SNew(SScrollBox);
  for (int I = 0; I < 10; ++I) {
    Rows.push_back(Leaf(50, 30));
    Scroll->AddSlot()[Rows.back()];
  }
  Show(Area(50.f, 100.f, Scroll));
  EXPECT_TRUE(RectNear(RectOf(*Rows[1]), {0, 30, 50, 60}));
  EXPECT_TRUE(App().ProcessMouseWheelEvent(-1.0f, {25, 50}));  // one notch towards the person: down
  Frame();
  EXPECT_FLOAT_EQ(Scroll->GetScrollOffset(), 48.0f);
  // The second row moves up by the offset: 30 - 48 = -18.
  EXPECT_TRUE(RectNear(RectOf(*Rows[1]), {0, -18, 50, 12}));
  Scroll->SetScrollOffset(1000.0f);
  // The offset is read after a frame, once layout has held the 1000 asked for to the content's
  // end.
  Frame();
  EXPECT_FLOAT_EQ(Scroll->GetScrollOffset(), 200.0f);  // 300 of content, 100 shown
  // The rows scrolled out of the area take no clicks: the clip hides them.
  EXPECT_TRUE(App().HitTest({25, 5}).empty() || App().HitTest({25, 5}).front() != Rows[5]);
}
}  // namespace

namespace {
// The right-most column of the image with any painted pixel, or -1.
int32_t RightmostPaintedColumn(const FSlateImage& Image, int32_t Rows) {
  int32_t Right = -1;
  for (int32_t Y = 0; Y < Rows; ++Y)
    for (int32_t X = 0; X < Image.GetWidth(); ++X) {
      uint8_t P[4];
      Image.ReadPixel(X, Y, P);
      // A pixel counts as painted when its fourth byte is above zero, however faint it is.
      if (P[3] > 0) Right = std::max(Right, X);
    }
  return Right;
}
}  // namespace

TEST_F(SlateLayout, TextWithTheEllipsisPolicyIsCutToItsPlaceAndOnlyWhenItDoesNotFit) {
  const std::string Long = "A garden chair with a very long name that does not fit";
  struct FCase {
    std::string Text;
    ETextOverflowPolicy Policy;
    bool bCut;
    bool bInside;  // nothing painted right of the place
  };
  // Clipped text does not report itself as cut, and its paint is expected to reach beyond the 100
  // wide place, which shows that the long name really is too wide for it.
  const std::vector<FCase> Cases = {
      {Long, ETextOverflowPolicy::Ellipsis, true, true},
      {Long, ETextOverflowPolicy::Clip, false, false},
      {"Chair", ETextOverflowPolicy::Ellipsis, false, true},
  };
  for (const FCase& Case : Cases) {
    auto Text = SNew(STextBlock).Text(Case.Text).OverflowPolicy(Case.Policy);
    Show(Area(100, 30, Text));
    Frame();
    EXPECT_EQ(Text->WasCut(), Case.bCut) << Case.Text;
    // Columns count from 0, so 99 is the last one inside the place. Only the 30 rows the text was
    // given are searched.
    EXPECT_EQ(RightmostPaintedColumn(App().GetImage(), 30) < 100, Case.bInside) << Case.Text;
    App().GetGameViewport().RemoveAllViewportWidgets();
  }
}

TEST_F(SlateLayout, LayoutsOfOneTextShareOneShapingAndEachChangesAlone) {
  FTextLayoutKey Base;
  Base.Text = "Garden chair";
  // Each call changes a fresh copy of the base key, so a case differs from it in just the one
  // field named.
  const auto With = [&Base](const std::function<void(FTextLayoutKey&)>& Change) {
    FTextLayoutKey Key = Base;
    Change(Key);
    return Key;
  };
  struct FCase {
    std::string What;
    FTextLayoutKey Other;
    bool bShared;
  };
  const FCase Cases[] = {
      {"the same", Base, true},
      {"another text", With([](FTextLayoutKey& K) { K.Text = "Garden chairs"; }), false},
      {"another size", With([](FTextLayoutKey& K) { K.Font.Size = 11; }), false},
      {"another weight", With([](FTextLayoutKey& K) { K.Font.TypefaceFontName = "Bold"; }), false},
      {"letter spacing", With([](FTextLayoutKey& K) { K.Font.LetterSpacing = 50; }), false},
      {"wrapped", With([](FTextLayoutKey& K) { K.WrapWidth = 40; }), false},
      {"cut", With([](FTextLayoutKey& K) { K.EllipsisWidth = 40; }), false},
      {"centred", With([](FTextLayoutKey& K) { K.Justify = ETextJustify::Center; }), false},
      {"upper case", With([](FTextLayoutKey& K) { K.Transform = ETextTransformPolicy::ToUpper; }), false},
  };
  for (const FCase& Case : Cases) {
    FSlateTextLayout A, B;
    A.Update(Base);
    B.Update(Case.Other);
    // Comparing the equality itself with the flag tests both directions: equal keys must share,
    // and a field ignored when matching keys would show up as sharing where none is expected.
    EXPECT_EQ(A.GetSerial() == B.GetSerial(), Case.bShared) << Case.What;
    EXPECT_EQ(A.GetPangoLayout() == B.GetPangoLayout(), Case.bShared) << Case.What;
  }

  // One of two layouts sharing a shaping laid out anew leaves the other as it was.
  FSlateTextLayout A, B;
  A.Update(Base);
  B.Update(Base);
  // Size and serial are copied before the second layout changes, so the checks below compare the
  // first layout with its own earlier state.
  const FVector2D Size = A.GetSize();
  const uint64_t Serial = A.GetSerial();
  B.Update(With([](FTextLayoutKey& K) {
    K.Text = "A much longer text that wraps";
    K.WrapWidth = 60;
  }));
  EXPECT_EQ(A.GetShownText(), "Garden chair");
  EXPECT_EQ(A.GetSize(), Size);
  EXPECT_EQ(A.GetSerial(), Serial);
  EXPECT_NE(B.GetSerial(), Serial);
  // Wrapping at 60 breaks the longer text over several lines, so it must be taller than the single
  // line.
  EXPECT_GT(B.GetSize().Y, Size.Y);

  // A text shaped, let go and asked for again (a screen made anew) takes the kept shaping.
  uint64_t Before = 0;
  {
    // The inner scope destroys this layout before the same key is asked for again. Its serial
    // outlives it as a plain number, and meeting that number again shows the shaping was reused
    // rather than made anew.
    FSlateTextLayout Gone;
    Gone.Update(With([](FTextLayoutKey& K) { K.Text = "Shown once"; }));
    Before = Gone.GetSerial();
  }
  FSlateTextLayout Again;
  Again.Update(With([](FTextLayoutKey& K) { K.Text = "Shown once"; }));
  EXPECT_EQ(Again.GetSerial(), Before);
}
