#pragma once
// One paragraph of text laid out by Pango (shaped by HarfBuzz) in the font family of the
// application's identity. Text is always set as plain text, never markup; bytes that are not
// UTF-8 are replaced by U+FFFD first, so any text is safe to lay out. The layout is kept until
// the text, font or wrap width changes. Layouts of the same text, font and widths share one
// shaping, and the last few hundred shapings are kept a while after their last user goes: a
// screen made again (or painted unseen ahead of its first showing) shapes nothing anew and
// finds what was drawn from it. Game thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "Core/Math.h"
#include "Slate/SlateStyles.h"

struct FTextLayoutKey {
  std::string Text;
  FSlateFontInfo Font;
  double WrapWidth = -1;  // below 0: one line, no wrapping
  double EllipsisWidth = -1;  // one line cut with "…" to fit this width; below 0: never cut
  ETextJustify Justify = ETextJustify::Left;
  ETextTransformPolicy Transform = ETextTransformPolicy::None;
  bool operator==(const FTextLayoutKey&) const = default;
};

class FSlateTextLayout {
 public:
  FSlateTextLayout();
  ~FSlateTextLayout();
  FSlateTextLayout(const FSlateTextLayout&) = delete;
  FSlateTextLayout& operator=(const FSlateTextLayout&) = delete;

  // Lays the text out again only when something changed.
  void Update(const FTextLayoutKey& Key);
  // Size of the laid-out text in slate units (the logical extents, a full line high when empty).
  FVector2D GetSize() const;
  // The PangoLayout, for drawing.
  void* GetPangoLayout() const;
  // Changes whenever the text is laid out anew; two layouts share it only when they share one
  // shaping, so what was drawn from one serial number can be kept while it holds.
  uint64_t GetSerial() const;
  // Left edge and height of the caret before the character at a byte index of the shown text.
  double CaretX(int ByteIndex, double* OutY = nullptr, double* OutHeight = nullptr) const;
  // The byte index of the character boundary nearest a local position.
  int IndexAt(const FVector2D& Local) const;
  const std::string& GetShownText() const;
  // Some of the text was left out for the ellipsis.
  bool IsEllipsized() const;

  // The font family every layout uses.
  static const char* FamilyName();
  // Points to slate units at 96 dots an inch.
  static double PointsToUnits(double Points) { return Points * 96.0 / 72.0; }

  // One shaping of a text, shared by the layouts of its key.
  struct FShaped;

 private:
  FTextLayoutKey Current;
  bool bValid = false;
  std::shared_ptr<const FShaped> Shaped;  // shared with every layout of the same key
};

// Replaces every byte sequence that is not UTF-8 by U+FFFD.
std::string MakeValidUtf8(const std::string& Text);
// The first Count whole characters of a UTF-8 text (never cuts a character in two).
std::string TruncateUtf8Characters(const std::string& Text, size_t Count);
size_t CountUtf8Characters(const std::string& Text);
