/*
 * Builds buttons, rows, cards and marks as widget trees dressed from the style set. MakeText and
 * MakeIcon supply the leaves, the button factories all end in MakeStyledButton, and the larger
 * factories nest these results. Values taken as attributes are passed on or captured in lambdas
 * and read when the toolkit asks, so a label, a busy flag or a highlight can change without
 * building the tree again. Plain strings and flags are read once, while the tree is built.
 */
#include "Toolkit/LumivaleKit.h"

#include "Slate/TextLayout.h"
#include "Slate/Widgets/BackgroundBlur.h"
#include "Slate/Widgets/Border.h"
#include "Slate/Widgets/Box.h"
#include "Slate/Widgets/BoxPanel.h"
#include "Slate/Widgets/CircularThrobber.h"
#include "Shell/LumivaleStyleNames.h"
#include "Toolkit/LumivalePalette.h"
#include "Toolkit/LumivaleStyle.h"

namespace {
// Returns a reference because callers take its address for TextStyle; a copy would leave them
// pointing at a temporary.
const FTextBlockStyle& TextStyleNamed(const std::string& Name) { return FLumivaleStyle::Get().GetWidgetStyle<FTextBlockStyle>(Name); }

const FSlateBrush* BrushNamed(const std::string& Name) { return FLumivaleStyle::Get().GetBrush(Name); }

// The first whole character of a UTF-8 text, upper-cased when it is an ASCII letter a to z.
std::string FirstInitial(const std::string& S) {
  // Repairs the text before cutting it, so the cut falls between whole characters. A size of 1
  // then means ASCII: "anna" gives "A", while "élan" gives the two-byte "é" unchanged.
  std::string First = TruncateUtf8Characters(MakeValidUtf8(S), 1);
  if (First.size() == 1 && First[0] >= 'a' && First[0] <= 'z') First[0] = static_cast<char>(First[0] - 'a' + 'A');
  return First;
}

// The icon brush of a name, or none for an empty name.
TAttribute<const FSlateBrush*> IconBrushOf(const TAttribute<std::string>& IconName) {
  // Looks the name up inside the lambda, so a bound name that changes swaps the picture. The
  // attribute is captured by value because it must outlive this call.
  return TAttribute<const FSlateBrush*>::Create([IconName] {
    const std::string Name = IconName.Get();
    return Name.empty() ? nullptr : FLumivaleStyle::Icon(Name);
  });
}
}  // namespace

// The event's own answer is dropped; the click counts as handled either way, so it does not travel
// on to the widgets underneath.
FReply RunClick(const FOnClicked& OnClicked) {
  if (OnClicked) OnClicked();
  return FReply::Handled();
}

const FSlateBrush* SLumivaleButton::GetFocusBrush() const { return FLumivaleStyle::Get().GetBrush(LumivaleStyle::FocusRing); }

// Ghost has no case of its own and comes out through the default. A new kind needs a case here,
// and one in LabelStyleOfKind if its label differs, or it looks like Ghost.
const std::string& ButtonStyleOfKind(ELumivaleButtonKind Kind) {
  switch (Kind) {
    case ELumivaleButtonKind::Primary: return LumivaleStyle::ButtonPrimary;
    case ELumivaleButtonKind::Link: return LumivaleStyle::ButtonLink;
    case ELumivaleButtonKind::Row: return LumivaleStyle::ButtonRow;
    case ELumivaleButtonKind::Tile: return LumivaleStyle::ButtonTile;
    case ELumivaleButtonKind::Google: return LumivaleStyle::ButtonGoogle;
    default: return LumivaleStyle::ButtonGhost;
  }
}

// Ghost, Row, Tile and Google share the plain button label; only Primary and Link differ.
const std::string& LabelStyleOfKind(ELumivaleButtonKind Kind) {
  switch (Kind) {
    case ELumivaleButtonKind::Primary: return LumivaleStyle::TextButtonStrong;
    case ELumivaleButtonKind::Link: return LumivaleStyle::TextMuted;
    default: return LumivaleStyle::TextButton;
  }
}

// Moves the attribute into the block, so a bound text stays live while a plain string becomes a
// constant.
std::shared_ptr<STextBlock> MakeText(const std::string& StyleName, TAttribute<std::string> Text) {
  return SNew(STextBlock).TextStyle(&TextStyleNamed(StyleName)).Text(std::move(Text));
}

// Resolves the name once, unlike IconBrushOf, so this icon never follows a later change of name.
// It takes the foreground colour around it, which is how the danger colour of MakeValueRow reaches
// its icon.
std::shared_ptr<SImage> MakeIcon(const std::string& IconName) {
  return SNew(SImage).Image(IconName.empty() ? nullptr : FLumivaleStyle::Icon(IconName)).ColorAndOpacity(FSlateColor::UseForeground());
}

// On a button the ring follows the button's foreground colour, so it matches the label's
// surroundings; elsewhere it is muted.
std::shared_ptr<SWidget> MakeThrobber(bool bOnButton) {
  return SNew(SCircularThrobber).Radius(7.0f).ColorAndOpacity(bOnButton ? FSlateColor::UseForeground() : FSlateColor(LumivalePalette::Muted));
}

// The common end of the button factories: style, vertical centring, hand cursor and click event
// are set here, so a change here reaches every kit button. Callers adjust the returned button for
// what is special to them.
std::shared_ptr<SLumivaleButton> MakeStyledButton(const std::string& ButtonStyleName, FOnClicked OnClicked, std::shared_ptr<SWidget> Content) {
  // The cast is not checked at run time; it holds because the declaration names SLumivaleButton as
  // the type to build.
  auto Button = std::static_pointer_cast<SLumivaleButton>(
      TSlateDecl<SLumivaleButton>{} <<= SLumivaleButton::FArguments()
                                            .ButtonStyle(&FLumivaleStyle::Get().GetWidgetStyle<FButtonStyle>(ButtonStyleName))
                                            .VAlign(VAlign_Center)
                                            .Cursor(EMouseCursor::Hand)
                                            .OnClicked(std::move(OnClicked))[std::move(Content)]);
  return Button;
}

// Lays out throbber, icon and label from left to right, each centred vertically. Both the throbber
// and the icon carry their own 8 unit gap on the right, so the label needs none.
std::shared_ptr<SWidget> MakeButtonContent(TAttribute<std::string> Label, const std::string& IconName, const std::string& TextStyleName,
                                           TAttribute<bool> Busy) {
  auto Row = SNew(SHorizontalBox);
  // The throbber is always in the row and only its visibility follows Busy: collapsed it takes no
  // room, and shown it ignores the mouse so that the button beneath keeps the hover. An unset Busy
  // reads as false.
  Row->AddSlot().AutoWidth().VAlign(VAlign_Center).Padding(0, 0, 8, 0)
      [SNew(SBox).Visibility(TAttribute<EVisibility>::Create([Busy] {
        return Busy.Get(false) ? EVisibility::HitTestInvisible : EVisibility::Collapsed;
      }))[MakeThrobber(true)]];
  // Without an icon no slot is added, so no empty gap stands before the label.
  if (!IconName.empty()) Row->AddSlot().AutoWidth().VAlign(VAlign_Center).Padding(0, 0, 8, 0)[MakeIcon(IconName)];
  Row->AddSlot().AutoWidth().VAlign(VAlign_Center)[MakeText(TextStyleName, std::move(Label))];
  return Row;
}

// One Busy attribute drives both the throbber in the content and the enabled state, so the two
// cannot disagree.
std::shared_ptr<SLumivaleButton> MakeButton(ELumivaleButtonKind Kind, TAttribute<std::string> Label, FOnClicked OnClicked,
                                            const std::string& IconName, TAttribute<bool> Busy) {
  auto Content = MakeButtonContent(std::move(Label), IconName, LabelStyleOfKind(Kind), Busy);
  auto Button = MakeStyledButton(ButtonStyleOfKind(Kind), std::move(OnClicked), Content);
  // A busy button cannot be pressed again.
  Button->SetEnabled(TAttribute<bool>::Create([Busy] { return !Busy.Get(false); }));
  // MakeStyledButton centres only vertically; this centres the label when the button is stretched
  // wider than its content.
  Button->SetHAlign(HAlign_Center);
  // A link has no padding, so its text lines up with the text around it.
  if (Kind == ELumivaleButtonKind::Link) Button->SetContentPadding(FMargin(0));
  return Button;
}

// For content the caller has already composed: the kind picks only the button style here, and
// label style and busy state are left to the content.
std::shared_ptr<SLumivaleButton> MakeButtonAround(ELumivaleButtonKind Kind, std::shared_ptr<SWidget> Content, FOnClicked OnClicked) {
  return MakeStyledButton(ButtonStyleOfKind(Kind), std::move(OnClicked), std::move(Content));
}

std::shared_ptr<SLumivaleButton> MakeIconButton(TAttribute<std::string> IconName, const std::string& AccessibleText, FOnClicked OnClicked,
                                                TAttribute<bool> Highlighted) {
  // The image is made before its button, yet its colour depends on the button being hovered, so it
  // reads the button through this holder, filled in below. The pointer is weak because the button
  // owns the image, whose lambda owns the holder; a strong one would close a cycle and neither
  // would ever be freed. Until it is filled, only Highlighted counts.
  auto Holder = std::make_shared<std::weak_ptr<SWidget>>();
  auto Image = SNew(SImage).Image(IconBrushOf(IconName)).ColorAndOpacity(TAttribute<FSlateColor>::Create([Holder, Highlighted] {
    const auto Button = Holder->lock();
    const bool bOn = Highlighted.Get(false) || (Button && Button->IsHovered());
    return FSlateColor(bOn ? LumivalePalette::Text : LumivalePalette::Muted);
  }));
  // The fixed 24 by 24 box gives icons of differing sizes the same area to press.
  auto Box = SNew(SBox).WidthOverride(24.f).HeightOverride(24.f).HAlign(HAlign_Center).VAlign(VAlign_Center)[Image];
  auto Button = MakeStyledButton(LumivaleStyle::ButtonLink, std::move(OnClicked), Box);
  *Holder = Button;
  // The button shows only a picture, so this text is what names it to assistive tools.
  Button->SetAccessibleText(AccessibleText);
  return Button;
}

// The step value is fixed by the capture, so one handler can serve a pair of buttons: built with
// -1 and 1, they call OnStep(-1) and OnStep(1).
std::shared_ptr<SLumivaleButton> MakeStepButton(FOnStep OnStep, int32_t StepValue, const std::string& IconName) {
  return MakeStyledButton(
      LumivaleStyle::ButtonRow,
      [OnStep, StepValue] {
        if (OnStep) OnStep(StepValue);
        return FReply::Handled();
      },
      MakeIcon(IconName));
}

std::shared_ptr<SLumivaleButton> MakeBarButton(TAttribute<std::string> IconName, TAttribute<std::string> Label, TAttribute<bool> Checked,
                                               FOnClicked OnClicked) {
  auto Row = SNew(SHorizontalBox);
  // A bound name gets its slot even if it is empty now, since it may yield an icon later; a
  // constant empty name never will, so it gets neither slot nor gap.
  if (IconName.IsBound() || !IconName.Get().empty())
    Row->AddSlot().AutoWidth().VAlign(VAlign_Center).Padding(0, 0, 8, 0)
        [SNew(SImage).Image(IconBrushOf(IconName)).ColorAndOpacity(FSlateColor::UseForeground())];
  Row->AddSlot().AutoWidth().VAlign(VAlign_Center)[MakeText(LumivaleStyle::TextButton, std::move(Label))];
  // Only the brush changes with Checked. The padding is the same in both states, so the bar does
  // not shift when a button is chosen.
  auto Border = SNew(SBorder).Padding(FMargin(8, 4, 8, 4)).BorderImage(TAttribute<const FSlateBrush*>::Create([Checked] {
    return BrushNamed(Checked.Get(false) ? LumivaleStyle::SegmentChosen : LumivaleStyle::Clear);
  }))[Row];
  return MakeStyledButton(LumivaleStyle::ButtonRow, std::move(OnClicked), Border);
}

// The icon's 16 unit box stays even without an icon, so labels line up down a list of rows. The
// label fills the free width and pushes the value to the right edge.
std::shared_ptr<SLumivaleButton> MakeValueRow(const std::string& IconName, TAttribute<std::string> Label, const std::string& Value, bool bDanger,
                                              FOnClicked OnClicked) {
  auto Row = SNew(SHorizontalBox) +
             SHorizontalBox::Slot().AutoWidth().VAlign(VAlign_Center).Padding(0, 0, 10, 0)
                 [SNew(SBox).WidthOverride(16.f).HeightOverride(16.f)[IconName.empty() ? SNullWidget::NullWidget : MakeIcon(IconName)]] +
             SHorizontalBox::Slot().FillWidth(1.0f).VAlign(VAlign_Center)
                 [MakeText(bDanger ? LumivaleStyle::TextDanger : LumivaleStyle::TextBody, std::move(Label))] +
             SHorizontalBox::Slot().AutoWidth().VAlign(VAlign_Center).Padding(16, 0, 0, 0)[MakeText(LumivaleStyle::TextMuted, Value)];
  auto Button = MakeStyledButton(LumivaleStyle::ButtonRow, std::move(OnClicked), Row);
  // The label is already red through its text style; this colours what follows the foreground,
  // namely the icon.
  if (bDanger) Button->SetForegroundColor(FSlateColor(LumivalePalette::Danger));
  return Button;
}

// Only the height is fixed; the width comes from the parent, so the line runs as far as its slot
// allows.
std::shared_ptr<SWidget> MakeDivider() { return SNew(SBox).HeightOverride(1.f)[SNew(SImage).Image(BrushNamed(LumivaleStyle::Line))]; }

// The upright counterpart, fixed both ways so that it does not stretch to the height of the bar.
std::shared_ptr<SWidget> MakeBarDivider() {
  return SNew(SBox).WidthOverride(1.f).HeightOverride(20.f)[SNew(SImage).Image(BrushNamed(LumivaleStyle::Line))];
}

// The label takes all spare width, which keeps controls of stacked rows against the same right
// edge.
std::shared_ptr<SWidget> MakeRow(TAttribute<std::string> Label, std::shared_ptr<SWidget> Control) {
  return SNew(SHorizontalBox) +
         SHorizontalBox::Slot().FillWidth(1.0f).VAlign(VAlign_Center).Padding(0, 0, 16, 0)[MakeText(LumivaleStyle::TextBody, std::move(Label))] +
         SHorizontalBox::Slot().AutoWidth().VAlign(VAlign_Center)[std::move(Control)];
}

std::shared_ptr<SWidget> MakeSection(TAttribute<std::string> Title, std::shared_ptr<SWidget> Content) {
  return SNew(SVerticalBox) +
         SVerticalBox::Slot().AutoHeight().HAlign(HAlign_Center).Padding(0, 0, 0, 8)[MakeText(LumivaleStyle::TextCaps, std::move(Title))] +
         SVerticalBox::Slot().AutoHeight()[std::move(Content)];
}

std::shared_ptr<SWidget> MakeLabelledColumn(const std::string& Label, std::shared_ptr<SWidget> Content) {
  return SNew(SVerticalBox) + SVerticalBox::Slot().AutoHeight().Padding(0, 0, 0, 6)[MakeText(LumivaleStyle::TextLabel, Label)] +
         SVerticalBox::Slot().AutoHeight()[std::move(Content)];
}

// Puts the items in one bordered panel under the title. An empty list still gives the title and an
// empty panel.
std::shared_ptr<SWidget> MakeListPanel(TAttribute<std::string> Title, const std::vector<std::shared_ptr<SWidget>>& Items) {
  auto Inner = SNew(SVerticalBox);
  for (size_t I = 0; I < Items.size(); ++I) {
    // Lines go between items only: three items get two. They carry no padding, so they span the
    // panel while the items are inset.
    if (I > 0) Inner->AddSlot().AutoHeight()[MakeDivider()];
    Inner->AddSlot().AutoHeight().Padding(16, 12, 16, 12)[Items[I]];
  }
  return SNew(SVerticalBox) + SVerticalBox::Slot().AutoHeight().Padding(2, 0, 0, 8)[MakeText(LumivaleStyle::TextStrong, std::move(Title))] +
         SVerticalBox::Slot().AutoHeight()[SNew(SBorder).BorderImage(BrushNamed(LumivaleStyle::Panel)).Padding(FMargin(0))[Inner]];
}

// The blur works on what lies behind the card and the card brush is painted over it; the radius
// rounds the blurred area as well. The strength is an attribute, so a caller can animate it.
std::shared_ptr<SWidget> MakeCardBody(const FMargin& Padding, std::shared_ptr<SWidget> Content, TAttribute<float> BlurStrength) {
  return SNew(SBackgroundBlur).BlurStrength(std::move(BlurStrength)).CornerRadius({12, 12, 12, 12}).Padding(FMargin(0))
      [SNew(SBorder).BorderImage(BrushNamed(LumivaleStyle::Card)).Padding(Padding)[std::move(Content)]];
}

// Width measures the content, and the padding comes on top: 400 with 18 on each side makes a card
// 436 wide. With bMinimumOnly wider content stretches the card; otherwise the width is held.
std::shared_ptr<SWidget> MakeCard(float Width, const FMargin& Padding, std::shared_ptr<SWidget> Content, bool bMinimumOnly) {
  auto Box = bMinimumOnly ? SNew(SBox).MinDesiredWidth(Width)[std::move(Content)] : SNew(SBox).WidthOverride(Width)[std::move(Content)];
  return MakeCardBody(Padding, Box, 10.0f);
}

// Here Width is the outer width, unlike in MakeCard: at 320 the content gets 284, after 18 on each
// side.
std::shared_ptr<SWidget> MakeSidePanel(std::shared_ptr<SWidget> Content, float Width) {
  return SNew(SBorder).BorderImage(BrushNamed(LumivaleStyle::Clear)).Padding(FMargin(0)).OnMouseButtonDown([](const FGeometry&, const FPointerEvent&) {
    // A press anywhere on the panel never reaches the 3D view beneath it.
    return FReply::Handled();
  })[SNew(SBox).WidthOverride(Width)[MakeCardBody(FMargin(18, 14, 18, 14), std::move(Content), 10.0f)]];
}

// With 12 as the least inner width and 7 on each side, a cap is at least 26 wide, so narrow
// letters look alike and longer key names widen theirs.
std::shared_ptr<SWidget> MakeKeyCap(const std::string& Key) {
  return SNew(SBorder).BorderImage(BrushNamed(LumivaleStyle::KeyCap)).Padding(FMargin(7, 3, 7, 3)).HAlign(HAlign_Center)
      [SNew(SBox).MinDesiredWidth(12.f).HAlign(HAlign_Center)[MakeText(LumivaleStyle::TextKey, Key)]];
}

// The caps share a column at least 118 wide, so descriptions of stacked rows start at the same
// place as long as the caps fit in it. Long descriptions wrap.
std::shared_ptr<SWidget> MakeKeyRow(const std::vector<std::string>& Keys, TAttribute<std::string> Description) {
  auto Caps = SNew(SHorizontalBox);
  for (size_t I = 0; I < Keys.size(); ++I) Caps->AddSlot().AutoWidth().Padding(I == 0 ? 0.f : 4.f, 0, 0, 0)[MakeKeyCap(Keys[I])];
  return SNew(SHorizontalBox) + SHorizontalBox::Slot().AutoWidth().VAlign(VAlign_Center)[SNew(SBox).MinDesiredWidth(118.f)[Caps]] +
         SHorizontalBox::Slot().FillWidth(1.0f).VAlign(VAlign_Center).Padding(10, 0, 0, 0)
             [SNew(STextBlock).TextStyle(&TextStyleNamed(LumivaleStyle::TextBody)).Text(std::move(Description)).AutoWrapText(true)];
}

// "anna" and "Berg" give "AB", and a single name gives one letter. The e-mail counts only when
// both names are empty; with all three empty the result is empty.
std::string AvatarInitials(const std::string& FirstName, const std::string& LastName, const std::string& Email) {
  std::string Initials;
  if (!FirstName.empty()) Initials += FirstInitial(FirstName);
  if (!LastName.empty()) Initials += FirstInitial(LastName);
  if (FirstName.empty() && LastName.empty() && !Email.empty()) Initials += FirstInitial(Email);
  return Initials;
}

// Size sets the box alone; the initials keep the same text style at any size and are worked out
// once, here.
std::shared_ptr<SWidget> MakeAvatar(const std::string& FirstName, const std::string& LastName, const std::string& Email, float Size) {
  return SNew(SBox).WidthOverride(Size).HeightOverride(Size)
      [SNew(SBorder).BorderImage(BrushNamed(LumivaleStyle::Avatar)).Padding(FMargin(0)).HAlign(HAlign_Center).VAlign(VAlign_Center)
           [MakeText(LumivaleStyle::TextStrong, AvatarInitials(FirstName, LastName, Email))]];
}

std::shared_ptr<SWidget> MakeProductMark(std::shared_ptr<const FSlateBrush> MarkBrush) {
  // Read before MarkBrush is moved into the image below, after which it would be null. Without a
  // mark the box collapses and the names move to the left.
  const bool bHasMark = MarkBrush != nullptr;
  return SNew(SHorizontalBox) +
         SHorizontalBox::Slot().AutoWidth().VAlign(VAlign_Center).Padding(0, 0, 10, 0)
             [SNew(SBox).WidthOverride(22.f).HeightOverride(22.f).Visibility(bHasMark ? EVisibility::HitTestInvisible : EVisibility::Collapsed)
                  [SNew(SImage).OwnedImage(std::move(MarkBrush))]] +
         SHorizontalBox::Slot().AutoWidth().VAlign(VAlign_Center).Padding(0, 0, 6, 0)[MakeText(LumivaleStyle::TextHeading, "KORVIX")] +
         SHorizontalBox::Slot().AutoWidth().VAlign(VAlign_Center)[MakeText(LumivaleStyle::TextMuted, "Lumivale")];
}

// The brush serves twice: as the picture over the blur, and as the fallback for when the blur is
// not drawn.
std::shared_ptr<SWidget> MakeBackdrop(const std::string& BrushName) {
  return SNew(SBackgroundBlur).BlurStrength(14.0f).Padding(FMargin(0)).LowQualityFallbackBrush(BrushNamed(BrushName))
      [SNew(SImage).Image(BrushNamed(BrushName))];
}

// SetBaseScreen lays this beneath a screen that has no 3D view behind it.
std::shared_ptr<SWidget> MakeGroundPicture() { return SNew(SImage).Image(BrushNamed(LumivaleStyle::Ground)); }
