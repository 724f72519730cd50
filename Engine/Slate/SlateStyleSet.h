#pragma once
// A named set of brushes, colours and widget styles, looked up by name ignoring letter case,
// and the registry where sets are found by their own name. A name the set does not hold is
// answered with the toolkit's default of that kind, never with an error. Game thread only.
#include <map>
#include <memory>
#include <string>
#include <typeindex>

#include "Slate/SlateBrush.h"
#include "Slate/SlateStyles.h"

class ISlateStyle {
 public:
  virtual ~ISlateStyle() = default;
  virtual const std::string& GetStyleSetName() const = 0;
  // The brush of that name, or the default brush (which draws a white box).
  virtual const FSlateBrush* GetBrush(const std::string& Name) const = 0;
  // The brush of that name, or Default (may be null) when there is none.
  virtual const FSlateBrush* GetOptionalBrush(const std::string& Name, const FSlateBrush* Default = nullptr) const = 0;
  virtual const FSlateWidgetStyle* FindWidgetStyle(const std::string& Name, std::type_index Type) const = 0;

  template <class T>
  const T& GetWidgetStyle(const std::string& Name) const {
    const FSlateWidgetStyle* Found = FindWidgetStyle(Name, typeid(T));
    return Found ? static_cast<const T&>(*Found) : T::GetDefault();
  }
  template <class T>
  bool HasWidgetStyle(const std::string& Name) const { return FindWidgetStyle(Name, typeid(T)) != nullptr; }
};

class FSlateStyleSet : public ISlateStyle {
 public:
  explicit FSlateStyleSet(std::string InName) : Name(std::move(InName)) {}
  const std::string& GetStyleSetName() const override { return Name; }
  const FSlateBrush* GetBrush(const std::string& BrushName) const override;
  const FSlateBrush* GetOptionalBrush(const std::string& BrushName, const FSlateBrush* Default = nullptr) const override;
  const FSlateWidgetStyle* FindWidgetStyle(const std::string& StyleName, std::type_index Type) const override;

  // Enters (or replaces) a brush; the set owns it and its address stays the same until the set
  // is destroyed or the name is replaced.
  const FSlateBrush* Set(const std::string& BrushName, const FSlateBrush& Brush);
  template <class T>
  void Set(const std::string& StyleName, const T& Style) {
    WidgetStyles[{Key(StyleName), typeid(T)}] = std::make_shared<T>(Style);
  }
  size_t NumBrushes() const { return Brushes.size(); }
  // Reads and draws at their own size the vector pictures of the brushes set so far that were
  // never drawn, for as long as BudgetSeconds allows; answers whether none is left. Done in an
  // idle frame, it spares a later first paint of those pictures their file and their drawing.
  bool PrepareVectors(double BudgetSeconds) const;

 private:
  static std::string Key(const std::string& S);
  std::string Name;
  std::map<std::string, std::unique_ptr<FSlateBrush>> Brushes;
  std::map<std::pair<std::string, std::type_index>, std::shared_ptr<FSlateWidgetStyle>> WidgetStyles;
};

class FSlateStyleRegistry {
 public:
  // False when a set of that name is already registered (the first one stays).
  static bool RegisterSlateStyle(const ISlateStyle& Style);
  static void UnRegisterSlateStyle(const ISlateStyle& Style);
  static const ISlateStyle* FindSlateStyle(const std::string& Name);
  static size_t NumRegistered();
};

// The toolkit's own defaults (check box look, throbber piece, white brush).
class FCoreStyle {
 public:
  static const ISlateStyle& Get();
};
