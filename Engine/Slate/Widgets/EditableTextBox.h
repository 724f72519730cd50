/*
 * Declares one shared editing base and two thin widgets on top of it. Each Construct packs its
 * declarative arguments into an FEditArgs and hands them to ConstructEdit together with two flags,
 * one for several lines and one for wrapping. Focus, mouse, key and paint handling are all
 * declared in the base, so a change there reaches both boxes.
 */
#pragma once
// Text boxes: one line (SEditableTextBox, with password masking) or several
// (SMultiLineEditableTextBox, Enter starts a new line). The box edits its own copy while it has
// focus, reports every change and commits on Enter (one line) or when focus leaves. The caret
// moves by whole characters; pasted and typed text is made valid UTF-8 first.
#include <string>

#include "Slate/SlateStyles.h"
#include "Slate/TextLayout.h"
#include "Slate/Widget.h"

using FOnTextChanged = std::function<void(const std::string&)>;
using FOnTextCommitted = std::function<void(const std::string&, ETextCommit)>;

class STextEditBase : public SWidget {
 public:
  void SetText(TAttribute<std::string> V);
  // The text shown now: the edited copy while focused, else the bound text.
  std::string GetText() const;
  // Public in the base, so it can be called on a multi-line box too, although that widget has no
  // IsPassword argument.
  void SetIsPassword(TAttribute<bool> V) { IsPassword = std::move(V); }
  void SetHintText(TAttribute<std::string> V) { HintText = std::move(V); }
  int GetCaretIndex() const { return Caret; }

  bool SupportsKeyboardFocus() const override { return true; }
  FReply OnFocusReceived(const FGeometry& Geometry, const FFocusEvent& Event) override;
  void OnFocusLost(const FFocusEvent& Event) override;
  FReply OnMouseButtonDown(const FGeometry& Geometry, const FPointerEvent& Event) override;
  FReply OnKeyDown(const FGeometry& Geometry, const FKeyEvent& Event) override;
  FReply OnKeyChar(const FGeometry& Geometry, const FCharacterEvent& Event) override;

 protected:
  // Carries the arguments of either box to ConstructEdit. Both Construct methods fill it by
  // position, so a field added or moved here must be matched there; neighbours of one type, such
  // as IsPassword and IsReadOnly, would swap without a compile error.
  struct FEditArgs {
    TAttribute<std::string> Text, HintText;
    TAttribute<bool> IsPassword, IsReadOnly;
    const FEditableTextBoxStyle* Style = nullptr;
    FOnTextChanged OnTextChanged;
    FOnTextCommitted OnTextCommitted;
    bool bSelectAllOnFocus = false;
  };
  // Several lines and wrapping are separate flags because a multi-line box can turn wrapping off
  // through AutoWrapText.
  void ConstructEdit(FEditArgs Args, bool bInMultiLine, bool bInAutoWrap);
  FVector2D ComputeDesiredSize(double LayoutScale) const override;
  void OnPaint(const FPaintArgs& Args, const FGeometry& Geometry, FSlateDrawer& Drawer, const FWidgetStyle& Style,
               bool bParentEnabled) const override;

 private:
  void Insert(const std::string& Utf8);
  void ChangeTo(std::string NewText, int NewCaret);
  std::string ShownText() const;
  // Edit and the shown text can differ in byte length once the text is masked, so positions need
  // converting. Both kinds are plain int, and the compiler will not catch a mix-up.
  int ShownIndex(int Index) const;
  int EditIndex(int ShownByte) const;
  FTextLayoutKey MakeKey(const std::string& Text, double Width) const;
  TAttribute<std::string> Text, HintText;
  TAttribute<bool> IsPassword{false}, IsReadOnly{false};
  FEditableTextBoxStyle Style;
  FOnTextChanged OnTextChanged;
  FOnTextCommitted OnTextCommitted;
  bool bSelectAllOnFocus = false;
  bool bMultiLine = false;
  bool bAutoWrap = false;
  std::string Edit;
  bool bEditing = false;
  bool bAllSelected = false;
  int Caret = 0;
  // No real width is negative, so -1 stands for no width recorded yet.
  mutable double LastWidth = -1;
  mutable FSlateTextLayout Layout;
  // Kept apart from Layout so that laying out the hint does not displace the layout of the text.
  mutable FSlateTextLayout HintLayout;
};

class SEditableTextBox : public STextEditBase {
 public:
  SLATE_BEGIN_ARGS(SEditableTextBox) : _Style(&FEditableTextBoxStyle::GetDefault()), _IsPassword(false), _IsReadOnly(false), _SelectAllTextWhenFocused(false) {}
  SLATE_ARGUMENT(const FEditableTextBoxStyle*, Style)
  SLATE_ATTRIBUTE(std::string, Text)
  SLATE_ATTRIBUTE(std::string, HintText)
  SLATE_ATTRIBUTE(bool, IsPassword)
  SLATE_ATTRIBUTE(bool, IsReadOnly)
  SLATE_ARGUMENT(bool, SelectAllTextWhenFocused)
  SLATE_EVENT(FOnTextChanged, OnTextChanged)
  SLATE_EVENT(FOnTextCommitted, OnTextCommitted)
  SLATE_END_ARGS()
  void Construct(const FArguments& Args) {
    ConstructEdit({Args._Text, Args._HintText, Args._IsPassword, Args._IsReadOnly, Args._Style, Args._OnTextChanged, Args._OnTextCommitted,
                   Args._SelectAllTextWhenFocused},
                  false, false);
  }
};

class SMultiLineEditableTextBox : public STextEditBase {
 public:
  SLATE_BEGIN_ARGS(SMultiLineEditableTextBox) : _Style(&FEditableTextBoxStyle::GetDefault()), _IsReadOnly(false), _AutoWrapText(true) {}
  SLATE_ARGUMENT(const FEditableTextBoxStyle*, Style)
  SLATE_ATTRIBUTE(std::string, Text)
  SLATE_ATTRIBUTE(std::string, HintText)
  SLATE_ATTRIBUTE(bool, IsReadOnly)
  SLATE_ARGUMENT(bool, AutoWrapText)
  SLATE_EVENT(FOnTextChanged, OnTextChanged)
  SLATE_EVENT(FOnTextCommitted, OnTextCommitted)
  SLATE_END_ARGS()
  void Construct(const FArguments& Args) {
    // The constant false in third place fills IsPassword; without it Args._IsReadOnly would land
    // in that field. The last false is bSelectAllOnFocus, which this box does not offer as an
    // argument.
    ConstructEdit({Args._Text, Args._HintText, TAttribute<bool>(false), Args._IsReadOnly, Args._Style, Args._OnTextChanged,
                   Args._OnTextCommitted, false},
                  true, Args._AutoWrapText);
  }
};
