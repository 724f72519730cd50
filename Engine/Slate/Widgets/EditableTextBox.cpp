/*
 * Implements the text editing shared by single-line and multi-line boxes. Receiving focus copies
 * Text into the working string Edit, and keys, typing and pasting then change that copy through
 * ChangeTo, which reports each change. Losing focus ends the edit and commits it. Caret is a byte
 * index into Edit and must lie on a character boundary, while painting and hit testing work on the
 * shown text, which may be masked. ShownIndex and EditIndex convert between the two.
 */
#include "Slate/Widgets/EditableTextBox.h"

#include <glib.h>

#include <algorithm>

#include "Slate/Clipboard.h"
#include "Slate/SlateApplication.h"
#include "Slate/SlateDrawer.h"

namespace {
const char* const Bullet = "\xE2\x80\xA2";  // U+2022, one per masked character

// Steps over one UTF-8 character by skipping continuation bytes, those of the form 10xxxxxx. In a
// string holding only "é", two bytes long, index 0 leads to 2. At or past the end it returns the
// size.
int NextCharacter(const std::string& S, int I) {
  if (I >= static_cast<int>(S.size())) return static_cast<int>(S.size());
  ++I;
  while (I < static_cast<int>(S.size()) && (static_cast<unsigned char>(S[static_cast<size_t>(I)]) & 0xC0) == 0x80) ++I;
  return I;
}

// Mirror of NextCharacter: backs up until it meets a byte that starts a character, and stays at 0
// at the beginning.
int PreviousCharacter(const std::string& S, int I) {
  if (I <= 0) return 0;
  --I;
  while (I > 0 && (static_cast<unsigned char>(S[static_cast<size_t>(I)]) & 0xC0) == 0x80) --I;
  return I;
}
}  // namespace

void STextEditBase::ConstructEdit(FEditArgs Args, bool bInMultiLine, bool bInAutoWrap) {
  Text = std::move(Args.Text);
  HintText = std::move(Args.HintText);
  // An unset attribute becomes a constant false, so later code can call Get without testing IsSet.
  IsPassword = Args.IsPassword.IsSet() ? std::move(Args.IsPassword) : TAttribute<bool>(false);
  IsReadOnly = Args.IsReadOnly.IsSet() ? std::move(Args.IsReadOnly) : TAttribute<bool>(false);
  Style = Args.Style ? *Args.Style : FEditableTextBoxStyle::GetDefault();
  OnTextChanged = std::move(Args.OnTextChanged);
  OnTextCommitted = std::move(Args.OnTextCommitted);
  bSelectAllOnFocus = Args.bSelectAllOnFocus;
  bMultiLine = bInMultiLine;
  bAutoWrap = bInAutoWrap;
  // Keeps a cursor that was chosen before construction.
  if (!GetCursor()) SetCursor(EMouseCursor::TextEditBeam);
}

// During an edit the working copy is replaced as well, since GetText and painting read Edit then.
// OnTextChanged is not called for a change made this way.
void STextEditBase::SetText(TAttribute<std::string> V) {
  Text = std::move(V);
  if (bEditing) {
    Edit = MakeValidUtf8(Text.Get());
    Caret = std::min(Caret, static_cast<int>(Edit.size()));
    bAllSelected = false;
  }
}

// While editing, the working copy is the truth, even when Text is bound to a source that has not
// caught up.
std::string STextEditBase::GetText() const { return bEditing ? Edit : Text.Get(); }

std::string STextEditBase::ShownText() const {
  const std::string Current = GetText();
  if (!IsPassword.Get()) return Current;
  std::string Masked;
  for (size_t I = 0, N = CountUtf8Characters(Current); I < N; ++I) Masked += Bullet;
  return Masked;
}

// Byte index in the shown text of a byte index in the edited text (masking changes widths).
int STextEditBase::ShownIndex(int Index) const {
  if (!IsPassword.Get()) return Index;
  // Each masked character is a bullet of three bytes. For "é1", index 2 follows one character and
  // becomes shown index 3.
  return static_cast<int>(CountUtf8Characters(GetText().substr(0, static_cast<size_t>(Index))) * 3);
}

// Inverse of ShownIndex: shown byte 3 is one bullet, so for "é1" the first character is kept and
// the result is 2.
int STextEditBase::EditIndex(int ShownByte) const {
  if (!IsPassword.Get()) return ShownByte;
  const std::string Current = GetText();
  return static_cast<int>(TruncateUtf8Characters(Current, static_cast<size_t>(ShownByte / 3)).size());
}

FTextLayoutKey STextEditBase::MakeKey(const std::string& S, double Width) const {
  FTextLayoutKey Key;
  Key.Text = S;
  Key.Font = Style.TextStyle.Font;
  // Wrapping needs a known positive width; otherwise the key leaves WrapWidth alone and the text
  // is laid out unwrapped.
  if (bMultiLine && bAutoWrap && Width > 0) Key.WrapWidth = Width;
  return Key;
}

FVector2D STextEditBase::ComputeDesiredSize(double) const {
  // Wrapped height depends on width, which is known only from the last paint. A negative LastWidth
  // means there is none yet, and -1 turns wrapping off in MakeKey.
  const double Inner = LastWidth >= 0 ? LastWidth - Style.Padding.GetTotalSpaceAlong(true) : -1;
  Layout.Update(MakeKey(ShownText(), Inner));
  FVector2D Size = Layout.GetSize();
  // Keeps empty text from reporting zero width.
  Size.X = std::max(Size.X, 1.0);
  return Size + Style.Padding.GetDesiredSize();
}

void STextEditBase::OnPaint(const FPaintArgs&, const FGeometry& Geometry, FSlateDrawer& Drawer, const FWidgetStyle& WidgetStyle,
                            bool bParentEnabled) const {
  // Remembered for the next ComputeDesiredSize.
  LastWidth = Geometry.Size.X;
  const bool bFocused = HasKeyboardFocus();
  const bool bReadOnly = IsReadOnly.Get();
  const FSlateBrush& Background = bReadOnly ? Style.BackgroundImageReadOnly
                                  : bFocused ? Style.BackgroundImageFocused
                                  : IsHovered() ? Style.BackgroundImageHovered
                                                : Style.BackgroundImageNormal;
  const FLinearColor Tint = WidgetStyle.ColorAndOpacityTint;
  Drawer.DrawBrush(Background, Geometry, Tint * Style.BackgroundColor.GetColor(WidgetStyle.ForegroundColor), WidgetStyle.ForegroundColor);
  const FSlateColor& ForeSource = bReadOnly ? Style.ReadOnlyForegroundColor : bFocused ? Style.FocusedForegroundColor : Style.ForegroundColor;
  FLinearColor Fore = ForeSource.GetColor(WidgetStyle.ForegroundColor) * Tint;
  if (!bParentEnabled) Fore.A *= 0.5f;
  const double Inner = Geometry.Size.X - Style.Padding.GetTotalSpaceAlong(true);
  const FGeometry TextArea = Geometry.MakeChild({Style.Padding.Left, Style.Padding.Top},
                                                {std::max(0.0, Inner), std::max(0.0, Geometry.Size.Y - Style.Padding.GetTotalSpaceAlong(false))});
  // Long text is cut at the box's edge; the matching PopClip at the end must be reached on each
  // path.
  Drawer.PushClip(Geometry.GetAbsoluteRect());
  const std::string Shown = ShownText();
  Layout.Update(MakeKey(Shown, Inner));
  if (Shown.empty()) {
    HintLayout.Update(MakeKey(HintText.Get(), Inner));
    FLinearColor HintColour = Fore;
    HintColour.A *= 0.5f;
    Drawer.DrawText(HintLayout, TextArea, {0, 0}, HintColour);
  } else {
    // Selection is all or nothing, so one rectangle over the whole layout is enough. It is drawn
    // before the text so the letters stay on top.
    if (bFocused && bAllSelected) {
      const FSlateRect R = TextArea.GetAbsoluteRect();
      Drawer.FillRect({R.Left, R.Top, R.Left + Layout.GetSize().X * Geometry.Scale, R.Top + Layout.GetSize().Y * Geometry.Scale},
                      FLinearColor{0.23f, 0.51f, 0.96f, 0.35f} * Tint);
    }
    Drawer.DrawText(Layout, TextArea, {0, 0}, Fore);
  }
  if (bFocused && !bReadOnly) {
    double Y = 0, H = 0;
    // The caret is stored as an index into Edit but the layout holds the shown text, hence the
    // conversion.
    const double X = Layout.CaretX(ShownIndex(Caret), &Y, &H);
    const FVector2D At = TextArea.AbsolutePosition + FVector2D{X, Y} * Geometry.Scale;
    // When the layout gives no line height, one is estimated from the font size so the caret stays
    // visible.
    if (H <= 0) H = FSlateTextLayout::PointsToUnits(Style.TextStyle.Font.Size) * 1.2;
    Drawer.FillRect({At.X, At.Y, At.X + 1.0 * Geometry.Scale, At.Y + H * Geometry.Scale}, Fore);
  }
  Drawer.PopClip();
}

FReply STextEditBase::OnFocusReceived(const FGeometry&, const FFocusEvent&) {
  // Invalid bytes are repaired first, since the character steps and caret arithmetic rely on
  // well-formed UTF-8.
  Edit = MakeValidUtf8(Text.Get());
  bEditing = true;
  Caret = static_cast<int>(Edit.size());
  bAllSelected = bSelectAllOnFocus && !Edit.empty();
  return FReply::Handled();
}

void STextEditBase::OnFocusLost(const FFocusEvent&) {
  if (!bEditing) return;
  // The text is saved and the edit closed before the callback, so a handler that calls GetText or
  // SetText already works with Text rather than the working copy.
  const std::string Final = Edit;
  bEditing = false;
  bAllSelected = false;
  if (OnTextCommitted) OnTextCommitted(Final, ETextCommit::OnUserMovedFocus);
}

FReply STextEditBase::OnMouseButtonDown(const FGeometry& Geometry, const FPointerEvent& Event) {
  if (Event.GetEffectingButton() != EKeys::LeftMouseButton || !IsEnabledInHierarchy()) return FReply::Unhandled();
  FReply Reply = FReply::Handled();
  // The first click only asks for focus, and OnFocusReceived puts the caret at the end; a click
  // while focused places it.
  if (!HasKeyboardFocus()) Reply.SetUserFocus(AsShared(), EFocusCause::Mouse);
  else {
    // Subtracting the padding gives coordinates relative to the text area that OnPaint uses.
    const FVector2D Local = Geometry.AbsoluteToLocal(Event.GetScreenSpacePosition()) - FVector2D{Style.Padding.Left, Style.Padding.Top};
    Caret = EditIndex(Layout.IndexAt(Local));
    bAllSelected = false;
  }
  return Reply;
}

// Typing, pasting, cutting and deleting all pass through here, so the caret range, the selection
// and the notification stay in step.
void STextEditBase::ChangeTo(std::string NewText, int NewCaret) {
  Edit = std::move(NewText);
  Caret = std::clamp(NewCaret, 0, static_cast<int>(Edit.size()));
  bAllSelected = false;
  // A bound Text is not written; its owner learns the new value from OnTextChanged.
  if (!Text.IsBound()) Text.Set(Edit);
  if (OnTextChanged) OnTextChanged(Edit);
}

void STextEditBase::Insert(const std::string& Utf8) {
  std::string Clean = MakeValidUtf8(Utf8);
  // Single-line text holds no line breaks: pasting "a", a line break and "b" gives "ab".
  if (!bMultiLine) Clean.erase(std::remove_if(Clean.begin(), Clean.end(), [](char C) { return C == '\n' || C == '\r'; }), Clean.end());
  if (Clean.empty() && !bAllSelected) return;
  if (bAllSelected) {
    // With everything selected the new text replaces the old instead of joining it.
    ChangeTo(Clean, static_cast<int>(Clean.size()));
    return;
  }
  std::string Next = Edit;
  Next.insert(static_cast<size_t>(Caret), Clean);
  // The caret moves by bytes, not characters: inserting "é" at 2 leaves it at 4.
  ChangeTo(std::move(Next), Caret + static_cast<int>(Clean.size()));
}

FReply STextEditBase::OnKeyChar(const FGeometry&, const FCharacterEvent& Event) {
  if (!bEditing || IsReadOnly.Get()) return FReply::Unhandled();
  // Control characters are refused here because Enter, Backspace and the like are dealt with in
  // OnKeyDown.
  if (Event.Character.empty() || static_cast<unsigned char>(Event.Character[0]) < 0x20) return FReply::Unhandled();
  Insert(Event.Character);
  return FReply::Handled();
}

FReply STextEditBase::OnKeyDown(const FGeometry& Geometry, const FKeyEvent& Event) {
  if (!bEditing) return FReply::Unhandled();
  const FKey& Key = Event.GetKey();
  const bool bReadOnly = IsReadOnly.Get();
  if (Event.IsControlDown()) {
    // An empty text is never marked as selected.
    if (Key == EKeys::A) { bAllSelected = !Edit.empty(); return FReply::Handled(); }
    // Copying a password would put it on the clipboard in the clear; a masked box copies nothing.
    if ((Key == EKeys::C || Key == EKeys::X) && !IsPassword.Get()) {
      FSlateClipboard::Copy(bAllSelected ? Edit : std::string());
      if (Key == EKeys::X && bAllSelected && !bReadOnly) ChangeTo("", 0);
      return FReply::Handled();
    }
    if (Key == EKeys::V && !bReadOnly) { Insert(FSlateClipboard::Paste()); return FReply::Handled(); }
  }
  // With everything selected, Left and Right drop the selection and go to its start or end rather
  // than moving one character.
  if (Key == EKeys::Left) { Caret = bAllSelected ? 0 : PreviousCharacter(Edit, Caret); bAllSelected = false; return FReply::Handled(); }
  if (Key == EKeys::Right) { Caret = bAllSelected ? static_cast<int>(Edit.size()) : NextCharacter(Edit, Caret); bAllSelected = false; return FReply::Handled(); }
  if (Key == EKeys::Home) { Caret = 0; bAllSelected = false; return FReply::Handled(); }
  if (Key == EKeys::End) { Caret = static_cast<int>(Edit.size()); bAllSelected = false; return FReply::Handled(); }
  if (Key == EKeys::BackSpace && !bReadOnly) {
    if (bAllSelected) ChangeTo("", 0);
    else if (Caret > 0) {
      // Removes a whole character, not a byte: in "aé" with the caret at 3, From is 1 and "a"
      // remains.
      const int From = PreviousCharacter(Edit, Caret);
      ChangeTo(Edit.substr(0, static_cast<size_t>(From)) + Edit.substr(static_cast<size_t>(Caret)), From);
    }
    return FReply::Handled();
  }
  if (Key == EKeys::Delete && !bReadOnly) {
    if (bAllSelected) ChangeTo("", 0);
    else if (Caret < static_cast<int>(Edit.size())) {
      const int To = NextCharacter(Edit, Caret);
      // The text closes up from the right, so the caret's index does not change.
      ChangeTo(Edit.substr(0, static_cast<size_t>(Caret)) + Edit.substr(static_cast<size_t>(To)), Caret);
    }
    return FReply::Handled();
  }
  if (Key == EKeys::Enter) {
    if (bMultiLine && !bReadOnly) { Insert("\n"); return FReply::Handled(); }
    if (!bMultiLine) {
      // Enter commits without ending the edit, so leaving the box later commits again, with
      // OnUserMovedFocus as the reason.
      if (OnTextCommitted) OnTextCommitted(Edit, ETextCommit::OnEnter);
      return FReply::Handled();
    }
  }
  return SWidget::OnKeyDown(Geometry, Event);
}
