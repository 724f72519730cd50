/*
 * Builds the application's style set on first use and serves brushes and widget styles from it by
 * name. Everything turns on the one static StyleInstance: Get and the icon lookups call Initialize
 * first, so callers need no set-up step, and Shutdown returns to the state before it. The fixed
 * entries are all made in Initialize from the palette, while icons and brand pictures are added by
 * Vector one by one as they are asked for. The brush and button helpers touch no shared state and
 * work without the set.
 */
#include "Toolkit/LumivaleStyle.h"

#include <filesystem>

#include "Paths/Paths.h"
#include "Shell/LumivaleStyleNames.h"
#include "Toolkit/LumivalePalette.h"

std::shared_ptr<FSlateStyleSet> FLumivaleStyle::StyleInstance;

namespace {
using namespace LumivalePalette;

FSlateFontInfo Font(const char* Typeface, float Size) {
  FSlateFontInfo F;
  F.TypefaceFontName = Typeface;
  F.Size = Size;
  return F;
}

FTextBlockStyle TextStyle(const char* Typeface, float Size, const FSlateColor& Colour) {
  FTextBlockStyle S;
  S.SetFont(Font(Typeface, Size)).SetColorAndOpacity(Colour);
  return S;
}

FSlateBrush Circle(const FLinearColor& Fill, double Size) {
  return FLumivaleStyle::MakeRoundedBrush(Fill, std::nullopt, FLinearColor::Transparent(), 0, {Size, Size});
}
}  // namespace

FSlateBrush FLumivaleStyle::MakeRoundedBrush(const FLinearColor& Fill, std::optional<float> CornerRadius, const FLinearColor& Outline,
                                             float OutlineWidth, const FVector2D& ImageSize) {
  // A given radius makes a rounded box, and 0 counts as given: it means square corners. Only
  // nullopt picks the half-height brush, whose corners follow its height.
  FSlateBrush B = CornerRadius ? MakeRoundedBoxBrush(Fill, *CornerRadius, Outline, OutlineWidth) : MakeHalfHeightBrush(Fill, ImageSize);
  // The half-height maker takes no outline, so it is added afterwards; the rounded box already got
  // its own above.
  if (!CornerRadius && OutlineWidth > 0) {
    B.OutlineSettings.Color = FSlateColor(Outline);
    B.OutlineSettings.Width = OutlineWidth;
  }
  B.ImageSize = ImageSize;
  return B;
}

// Callers choose only what differs between the states; the disabled look and the paddings are
// derived here, so all the button styles below treat them alike.
FButtonStyle FLumivaleStyle::MakeWidgetStyle(const FSlateBrush& Normal, const FSlateBrush& Hovered, const FSlateBrush& Pressed,
                                             const FLinearColor& Foreground, const FMargin& Padding) {
  FButtonStyle S;
  S.Normal = Normal;
  S.Hovered = Hovered;
  S.Pressed = Pressed;
  S.Disabled = Normal;
  S.Disabled.TintColor = FSlateColor(FLinearColor{1, 1, 1, 0.5f});
  S.NormalForeground = S.HoveredForeground = S.PressedForeground = FSlateColor(Foreground);
  S.DisabledForeground = FSlateColor(WithAlpha(Foreground, 0.6f));
  // One padding for both states keeps the content still while the button is pressed.
  S.NormalPadding = S.PressedPadding = Padding;
  return S;
}

void FLumivaleStyle::Initialize() {
  if (StyleInstance) return;
  auto Set = std::make_shared<FSlateStyleSet>("Lumivale");
  // Stored before it is filled, so a call to Get during the building below would return this set
  // instead of starting a second build; it would find only the entries made so far.
  StyleInstance = Set;
  const FLinearColor Clear = FLinearColor::Transparent();

  Set->Set(LumivaleStyle::Card, MakeRoundedBrush(WithAlpha(Background, 0.72f), 12, WithAlpha(Strong, 0.70f), 1));
  Set->Set(LumivaleStyle::Panel, MakeRoundedBrush(Surface, 8, Border, 1));
  Set->Set(LumivaleStyle::Bar, MakeRoundedBrush(Surface, 0));
  Set->Set(LumivaleStyle::Backdrop, MakeRoundedBrush(WithAlpha(Background, 0.35f), 0));
  Set->Set(LumivaleStyle::LoadingScrim, MakeRoundedBrush(WithAlpha(Background, 0.70f), 0));
  Set->Set(LumivaleStyle::Clear, MakeRoundedBrush(Clear, 0));
  Set->Set(LumivaleStyle::Ground, MakeRoundedBrush(Background, 0));
  Set->Set(LumivaleStyle::VideoDim, MakeRoundedBrush(WithAlpha(Background, 0.45f), 0));
  Set->Set(LumivaleStyle::Pill, MakeRoundedBrush(WithAlpha(Background, 0.88f), 8, Border, 1));
  Set->Set(LumivaleStyle::Placeholder, MakeRoundedBrush(Raised, 6));
  // No radius, so the picture's backing stays round at whatever size the widget gives it; the
  // recording dot below does the same.
  Set->Set(LumivaleStyle::Avatar, MakeRoundedBrush(Strong, std::nullopt));
  Set->Set(LumivaleStyle::Line, MakeRoundedBrush(Border, 0));
  // The radii are tied to the sizes in SLumivaleSwitch: 10 is half the track's height of 20, and 8
  // is half the knob's 16, giving a pill and a circle. Change them together.
  Set->Set(LumivaleStyle::SwitchOn, MakeRoundedBrush(Accent, 10));
  Set->Set(LumivaleStyle::SwitchOff, MakeRoundedBrush(Strong, 10));
  Set->Set(LumivaleStyle::SwitchKnob, MakeRoundedBrush(Bright, 8));
  Set->Set(LumivaleStyle::Segments, MakeRoundedBrush(Raised, 8));
  Set->Set(LumivaleStyle::SegmentChosen, MakeRoundedBrush(Strong, 6));
  Set->Set(LumivaleStyle::FocusRing, MakeRoundedBrush(Clear, 8, Accent, 2));
  Set->Set(LumivaleStyle::RecordingDot, MakeRoundedBrush(Danger, std::nullopt));
  Set->Set(LumivaleStyle::KeyCap, MakeRoundedBrush(WithAlpha(Bright, 0.06f), 4, WithAlpha(Bright, 0.35f), 1));

  Set->Set(LumivaleStyle::ButtonPrimary, MakeWidgetStyle(MakeRoundedBrush(Bright, 6), MakeRoundedBrush(BrightHover, 6),
                                                      MakeRoundedBrush(BrightPressed, 6), OnBright, FMargin(16, 10, 16, 10)));
  // The outline stays 1 wide in all three states, so only colours change on hover and press; when
  // pressed it matches the fill and melts into it.
  Set->Set(LumivaleStyle::ButtonGhost, MakeWidgetStyle(MakeRoundedBrush(Clear, 6, Border, 1), MakeRoundedBrush(Raised, 6, Border, 1),
                                                    MakeRoundedBrush(Strong, 6, Strong, 1), Text, FMargin(12, 7, 12, 7)));
  // These colours are fixed values rather than palette names, so changing the palette leaves this
  // button as it is.
  const FLinearColor GoogleOutline = LinearFromHex("8E918F");
  Set->Set(LumivaleStyle::ButtonGoogle,
           MakeWidgetStyle(MakeRoundedBrush(LinearFromHex("131314"), 6, GoogleOutline, 1), MakeRoundedBrush(LinearFromHex("1F1F20"), 6, GoogleOutline, 1),
                           MakeRoundedBrush(LinearFromHex("2A2A2B"), 6, GoogleOutline, 1), LinearFromHex("E3E3E3"), FMargin(16, 10, 16, 10)));
  Set->Set(LumivaleStyle::ButtonTile, MakeWidgetStyle(MakeRoundedBrush(Surface, 10, Border, 1), MakeRoundedBrush(SurfaceHover, 10, Strong, 1),
                                                   MakeRoundedBrush(Raised, 10, Strong, 1), Text, FMargin(0)));
  // Draws nothing until pressed and adds no padding, which lets it wrap content that brings its
  // own look, as the switch does with its track.
  Set->Set(LumivaleStyle::ButtonLink, MakeWidgetStyle(MakeRoundedBrush(Clear, 6), MakeRoundedBrush(Clear, 6), MakeRoundedBrush(Raised, 6), Muted,
                                                   FMargin(0)));
  Set->Set(LumivaleStyle::ButtonRow, MakeWidgetStyle(MakeRoundedBrush(Clear, 6), MakeRoundedBrush(Raised, 6), MakeRoundedBrush(Strong, 6), Text,
                                                  FMargin(10, 8, 10, 8)));

  // Starts from the engine's default, as the text box and slider do below, so fields not set here
  // keep usable values.
  FProgressBarStyle Progress = FProgressBarStyle::GetDefault();
  Progress.BackgroundImage = MakeRoundedBrush(Raised, 3);
  Progress.FillImage = Progress.MarqueeImage = MakeRoundedBrush(Accent, 3);
  Set->Set(LumivaleStyle::ProgressBar, Progress);

  FEditableTextBoxStyle Box = FEditableTextBoxStyle::GetDefault();
  Box.BackgroundImageNormal = MakeRoundedBrush(Surface, 6, Border, 1);
  Box.BackgroundImageHovered = MakeRoundedBrush(Surface, 6, Strong, 1);
  Box.BackgroundImageFocused = MakeRoundedBrush(Surface, 6, Accent, 1);
  // A read-only box has the normal frame and is told apart by its muted text colour alone.
  Box.BackgroundImageReadOnly = Box.BackgroundImageNormal;
  Box.Padding = FMargin(12, 9, 12, 9);
  Box.TextStyle = TextStyle("Regular", 13, FSlateColor(Text));
  Box.ForegroundColor = FSlateColor(Text);
  // This colour multiplies the background brushes, so white leaves their palette colours
  // unchanged.
  Box.BackgroundColor = FSlateColor(FLinearColor::White());
  Box.ReadOnlyForegroundColor = FSlateColor(Muted);
  Box.FocusedForegroundColor = FSlateColor(Text);
  Set->Set(LumivaleStyle::TextBox, Box);

  // Only padding and text colours are replaced; the box and tick images remain those of the core
  // style.
  FCheckBoxStyle Check = FCoreStyle::Get().GetWidgetStyle<FCheckBoxStyle>("Checkbox");
  Check.Padding = FMargin(8, 0, 0, 0);
  Check.ForegroundColor = Check.HoveredForeground = Check.PressedForeground = FSlateColor(Text);
  Check.CheckedForeground = Check.CheckedHoveredForeground = Check.CheckedPressedForeground = FSlateColor(Text);
  Set->Set(LumivaleStyle::CheckBox, Check);

  // Stands for the colour inherited from the surrounding widget. One button text style thus turns
  // dark on the primary button, light on the ghost button, and fades with a disabled one.
  const FSlateColor Foreground = FSlateColor::UseForeground();
  Set->Set(LumivaleStyle::TextTitle, TextStyle("Bold", 20, FSlateColor(Text)));
  Set->Set(LumivaleStyle::TextHeading, TextStyle("Bold", 16, FSlateColor(Text)));
  Set->Set(LumivaleStyle::TextBody, TextStyle("Regular", 13, FSlateColor(Text)));
  Set->Set(LumivaleStyle::TextStrong, TextStyle("Bold", 13, FSlateColor(Text)));
  Set->Set(LumivaleStyle::TextButton, TextStyle("Regular", 12, Foreground));
  Set->Set(LumivaleStyle::TextButtonStrong, TextStyle("Bold", 13, Foreground));
  Set->Set(LumivaleStyle::TextMuted, TextStyle("Regular", 12, FSlateColor(Muted)));
  Set->Set(LumivaleStyle::TextLabel, TextStyle("Medium", 11, FSlateColor(Muted)));
  Set->Set(LumivaleStyle::TextError, TextStyle("Regular", 12, FSlateColor(Danger)));
  Set->Set(LumivaleStyle::TextDanger, TextStyle("Regular", 13, FSlateColor(Danger)));
  FTextBlockStyle Caps = TextStyle("Medium", 10, FSlateColor(Muted));
  // Counted in thousandths of an em: 180 at size 10 adds 1.8 units after each letter.
  Caps.Font.LetterSpacing = 180;
  // Capitals are made for display only, so callers pass the text in its ordinary case.
  Caps.SetTransformPolicy(ETextTransformPolicy::ToUpper);
  Set->Set(LumivaleStyle::TextCaps, Caps);
  Set->Set(LumivaleStyle::TextValue, TextStyle("Light", 20, FSlateColor(Text)));
  Set->Set(LumivaleStyle::TextKey, TextStyle("Medium", 11, FSlateColor(Text)));

  FSliderStyle Slider = FSliderStyle::GetDefault();
  // The bar's radius of 1 is half its thickness of 2, which rounds the ends fully; a thicker bar
  // needs a larger radius.
  Slider.NormalBarImage = MakeRoundedBrush(WithAlpha(Bright, 0.28f), 1);
  Slider.HoveredBarImage = MakeRoundedBrush(WithAlpha(Bright, 0.45f), 1);
  Slider.DisabledBarImage = MakeRoundedBrush(WithAlpha(Bright, 0.12f), 1);
  Slider.NormalThumbImage = Circle(Bright, 12);
  // Two units wider than the normal thumb, so the handle grows under the pointer.
  Slider.HoveredThumbImage = Circle(Bright, 14);
  Slider.DisabledThumbImage = Circle(Strong, 12);
  Slider.BarThickness = 2;
  Set->Set(LumivaleStyle::Slider, Slider);

  // Registered last, so whoever finds the set through the registry finds it with all its fixed
  // entries.
  FSlateStyleRegistry::RegisterSlateStyle(*Set);
}

const ISlateStyle& FLumivaleStyle::Get() {
  Initialize();
  return *StyleInstance;
}

// References from Get and brush pointers from Icon or Brand point into the set and must not be
// used after this. A later Get builds and registers a new one, with its icons to be looked up
// again.
void FLumivaleStyle::Shutdown() {
  if (!StyleInstance) return;
  // Comes before the release because unregistering needs the living set.
  FSlateStyleRegistry::UnRegisterSlateStyle(*StyleInstance);
  StyleInstance.reset();
}

// Looks in the set first and goes to the disk only for a name not yet entered. Size therefore
// counts only on the first request for an entry.
const FSlateBrush* FLumivaleStyle::Vector(const std::string& Kind, const std::string& Folder, const std::string& Name, double Size) {
  Initialize();
  // Icon("layout-grid") gives the entry "Lumivale.Icon.layout-grid" and the file
  // Platform/Icons/layout-grid.svg under the content folder. Kind keeps an icon and a brand
  // picture of the same name apart.
  const std::string Entry = "Lumivale." + Kind + "." + Name;
  if (const FSlateBrush* Found = StyleInstance->GetOptionalBrush(Entry)) return Found;
  const std::string Path = FPaths::Combine(FPaths::Combine(FPaths::Combine(FPaths::ProjectContentDir(), "Platform"), Folder), Name + ".svg");
  // With an error code the file check reports trouble as "not a regular file" instead of throwing.
  std::error_code Error;
  // A name that could leave the folder ("../x") is no icon of ours.
  const bool bPlainName = !Name.empty() && Name.find('/') == std::string::npos && Name.find("..") == std::string::npos;
  // The name is judged before the disk is touched. The empty brush is entered too, so the next
  // request ends at the lookup above; a file added later is not noticed while this set lives.
  if (!bPlainName || !std::filesystem::is_regular_file(Path, Error)) return StyleInstance->Set(Entry, FSlateBrush::NoDraw());
  FSlateBrush Brush;
  Brush.DrawAs = ESlateBrushDrawType::Image;
  Brush.ImageSize = {Size, Size};
  // White keeps the picture's own colours until a widget tints it.
  Brush.TintColor = FSlateColor(FLinearColor::White());
  Brush.Tiling = ESlateBrushTileType::NoTile;
  Brush.Vector = FSlateVectorImage::FromFile(Path);
  Brush.ResourceName = Path;
  return StyleInstance->Set(Entry, Brush);
}

const FSlateBrush* FLumivaleStyle::Icon(const std::string& Name) { return Vector("Icon", "Icons", Name, 16); }
const FSlateBrush* FLumivaleStyle::Brand(const std::string& Name) { return Vector("Brand", "Brand", Name, 18); }
