#pragma once
// The application's one style set, "Lumivale": the palette's brushes, button, text and widget
// styles under names that begin with "Lumivale.", registered with the style registry. Icons
// ("Lumivale.Icon.<name>", 16 by 16) and brand pictures ("Lumivale.Brand.<name>", 18 by 18)
// are SVG files of the content folder entered the first time they are asked for; a missing
// file gives a brush that draws nothing, and the file system is asked once per name and run.
// Game thread only.
#include <memory>
#include <optional>
#include <string>

#include "Slate/SlateStyleSet.h"

class FLumivaleStyle {
 public:
  // Builds and registers the set; nothing when it exists.
  static void Initialize();
  // The set, built first when it does not exist.
  static const ISlateStyle& Get();
  // Unregisters and releases the set; nothing when it does not exist.
  static void Shutdown();
  static bool IsInitialized() { return StyleInstance != nullptr; }
  // The set's icons never drawn yet, read and drawn within the budget (see PrepareVectors).
  static bool PrepareIcons(double BudgetSeconds) { return !StyleInstance || StyleInstance->PrepareVectors(BudgetSeconds); }

  // Names: lower-case words joined by hyphens ("layout-grid"). Never fails.
  static const FSlateBrush* Icon(const std::string& Name);
  static const FSlateBrush* Brand(const std::string& Name);

  // A rounded box with fixed corners; without a radius (and no outline) a pill, or with an image
  // size a circle of that size.
  static FSlateBrush MakeRoundedBrush(const FLinearColor& Fill, std::optional<float> CornerRadius,
                                      const FLinearColor& Outline = FLinearColor::Transparent(), float OutlineWidth = 0,
                                      const FVector2D& ImageSize = {0, 0});
  // A button style from three brushes, one foreground and one padding (pressed content does not
  // move); disabled is the normal brush at half opacity, its foreground at 0.6.
  static FButtonStyle MakeWidgetStyle(const FSlateBrush& Normal, const FSlateBrush& Hovered, const FSlateBrush& Pressed,
                                      const FLinearColor& Foreground, const FMargin& Padding);

 private:
  static const FSlateBrush* Vector(const std::string& Kind, const std::string& Folder, const std::string& Name, double Size);
  static std::shared_ptr<FSlateStyleSet> StyleInstance;
};
