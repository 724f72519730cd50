/*
 * Keeps brushes and widget styles under lower-cased names, plus a process-wide list of style sets.
 * Lookups and both Set overloads build their keys with Key, so letter case cannot make them miss.
 * The registry holds bare pointers and owns nothing: a set must be unregistered before it is
 * destroyed.
 */
#include "Slate/SlateStyleSet.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <vector>
#include "Core/Utf8.h"

namespace {
const FSlateBrush& DefaultBrush() {
  static const FSlateBrush Brush = [] {
    FSlateBrush B;
    B.DrawAs = ESlateBrushDrawType::Box;
    return B;
  }();
  return Brush;
}

std::vector<const ISlateStyle*>& Registered() {
  static std::vector<const ISlateStyle*> Sets;
  return Sets;
}
}  // namespace

std::string FSlateStyleSet::Key(const std::string& S) {
  return ToLowerAscii(S);
}

const FSlateBrush* FSlateStyleSet::GetBrush(const std::string& BrushName) const {
  return GetOptionalBrush(BrushName, &DefaultBrush());
}

const FSlateBrush* FSlateStyleSet::GetOptionalBrush(const std::string& BrushName, const FSlateBrush* Default) const {
  auto It = Brushes.find(Key(BrushName));
  return It == Brushes.end() ? Default : It->second.get();
}

const FSlateWidgetStyle* FSlateStyleSet::FindWidgetStyle(const std::string& StyleName, std::type_index Type) const {
  // The type is part of the key, so a button style and a check box style may share a name, and
  // GetWidgetStyle can cast the result without checking it.
  auto It = WidgetStyles.find({Key(StyleName), Type});
  return It == WidgetStyles.end() ? nullptr : It->second.get();
}

const FSlateBrush* FSlateStyleSet::Set(const std::string& BrushName, const FSlateBrush& Brush) {
  auto& Slot = Brushes[Key(BrushName)];
  // Overwriting in place keeps pointers handed out earlier valid; they then show the new brush.
  if (Slot) *Slot = Brush;
  else Slot = std::make_unique<FSlateBrush>(Brush);
  return Slot.get();
}

bool FSlateStyleRegistry::RegisterSlateStyle(const ISlateStyle& Style) {
  // Set names are compared with their letter case, unlike the names inside a set.
  if (FindSlateStyle(Style.GetStyleSetName())) return false;
  Registered().push_back(&Style);
  return true;
}

void FSlateStyleRegistry::UnRegisterSlateStyle(const ISlateStyle& Style) {
  auto& Sets = Registered();
  Sets.erase(std::remove(Sets.begin(), Sets.end(), &Style), Sets.end());
}

const ISlateStyle* FSlateStyleRegistry::FindSlateStyle(const std::string& Name) {
  for (const ISlateStyle* S : Registered())
    if (S->GetStyleSetName() == Name) return S;
  return nullptr;
}

size_t FSlateStyleRegistry::NumRegistered() { return Registered().size(); }

bool FSlateStyleSet::PrepareVectors(double BudgetSeconds) const {
  const auto Start = std::chrono::steady_clock::now();
  for (const auto& [BrushName, Brush] : Brushes) {
    if (!Brush->Vector || Brush->Vector->IsPrepared()) continue;
    // The clock is read between pictures only, so one slow picture can overrun the budget.
    // Prepared ones are skipped first, so a set with nothing left answers true even when the time
    // is spent.
    if (std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count() > BudgetSeconds) return false;
    Brush->Vector->Prepare(static_cast<int32_t>(std::lround(Brush->ImageSize.X)), static_cast<int32_t>(std::lround(Brush->ImageSize.Y)));
  }
  return true;
}
