/*
 * Shapes text with Pango and answers questions about its size, caret positions and the character
 * under a point. Update turns a key into a shaping, taken from a cache of recent ones or made
 * anew, and the other methods read that shaping; before the first Update they answer with empty
 * values. Shapings are immutable and shared by reference count, so layouts with equal keys use one
 * Pango layout. Byte indices refer to the shown text, after repair and case change, not to the
 * text in the key. The context, cache and serial counter are shared without locks.
 */
#include "Slate/TextLayout.h"

#include "Core/ApplicationIdentity.h"
#include "Core/Utf8.h"

#include <glib.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <functional>
#include <list>
#include <unordered_map>

#if defined(__SANITIZE_ADDRESS__)
// fontconfig, as Pango drives it, loses a few small blocks of its own once per process (pattern
// values it caches for the font map's life); those are not ours to free, so the leak checker is
// told to let that library's own allocations be.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif

namespace {
// One Pango context for the game thread, made on first use. Metrics are not hinted so text
// measures the same whatever surface it is later drawn on.
PangoContext* SharedContext() {
  // The font map belongs to Pango and is not released here; the context is kept for the life of
  // the process.
  static PangoContext* Context = [] {
    PangoFontMap* Map = pango_cairo_font_map_get_default();
    PangoContext* C = pango_font_map_create_context(Map);
    cairo_font_options_t* Options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(Options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(Options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_antialias(Options, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(C, Options);
    // The context has taken its own copy of the options, so this one can go.
    cairo_font_options_destroy(Options);
    return C;
  }();
  return Context;
}

// Names are matched exactly, so "bold" or an unknown typeface gets the normal weight.
PangoWeight WeightOf(const std::string& Typeface) {
  if (Typeface == "Bold") return PANGO_WEIGHT_BOLD;
  if (Typeface == "Medium") return PANGO_WEIGHT_MEDIUM;
  if (Typeface == "Light") return PANGO_WEIGHT_LIGHT;
  return PANGO_WEIGHT_NORMAL;
}

// Case change can alter the byte length: a dotless "ı" takes two bytes and its capital "I" one.
// Offsets into the original text therefore do not fit the result.
std::string Transformed(const std::string& Text, ETextTransformPolicy Policy) {
  if (Policy == ETextTransformPolicy::None) return Text;
  gchar* Out = Policy == ETextTransformPolicy::ToUpper ? g_utf8_strup(Text.c_str(), static_cast<gssize>(Text.size()))
                                                        : g_utf8_strdown(Text.c_str(), static_cast<gssize>(Text.size()));
  std::string Result(Out);
  g_free(Out);
  return Result;
}
}  // namespace

std::string MakeValidUtf8(const std::string& Text) {
  // A NUL counts as invalid too, although UTF-8 allows it: the results of GLib calls are read back
  // as C strings and would end at it.
  if (g_utf8_validate(Text.data(), static_cast<gssize>(Text.size()), nullptr) && Text.find('\0') == std::string::npos) return Text;
  gchar* Valid = g_utf8_make_valid(Text.data(), static_cast<gssize>(Text.size()));
  std::string Result(Valid);
  g_free(Valid);
  return Result;
}

size_t CountUtf8Characters(const std::string& Text) { return static_cast<size_t>(CodePointCount(Text)); }

std::string TruncateUtf8Characters(const std::string& Text, size_t Count) {
  return std::string(FirstCodePoints(Text, static_cast<long long>(Count)));
}

const char* FSlateTextLayout::FamilyName() { return FApplicationIdentity::Get().FontFamily.c_str(); }

// One shaping of a text: never changed once made, so any number of layouts can draw from it.
struct FSlateTextLayout::FShaped {
  PangoLayout* Layout = nullptr;
  std::string Shown;
  FVector2D Size;
  // Differs for each shaping made, and is shared by layouts that share the shaping. A text shaped
  // again after leaving the cache gets a new number; 0 means no shaping.
  uint64_t Serial = 0;
  FShaped() = default;
  // A copy would release the same Pango layout a second time.
  FShaped(const FShaped&) = delete;
  FShaped& operator=(const FShaped&) = delete;
  ~FShaped() {
    if (Layout) g_object_unref(Layout);
  }
};

namespace {
// What a shaping was made from: the layout's key and the font family it was set in.
struct FShapingKey {
  std::string Family;
  FTextLayoutKey Key;
  bool operator==(const FShapingKey&) const = default;
};

struct FShapingKeyHash {
  size_t operator()(const FShapingKey& K) const {
    size_t Hash = std::hash<std::string>{}(K.Key.Text);
    // Folds each value into the running hash with shifts, so the order of the fields matters. A
    // field added to the key's comparison may be left out here at the cost of more collisions, but
    // one hashed here must also be compared.
    const auto Mix = [&Hash](size_t Value) { Hash ^= Value + 0x9E3779B97F4A7C15ull + (Hash << 6) + (Hash >> 2); };
    Mix(std::hash<std::string>{}(K.Family));
    Mix(std::hash<std::string>{}(K.Key.Font.TypefaceFontName));
    Mix(std::hash<float>{}(K.Key.Font.Size));
    Mix(std::hash<int32_t>{}(K.Key.Font.LetterSpacing));
    Mix(std::hash<double>{}(K.Key.WrapWidth));
    Mix(std::hash<double>{}(K.Key.EllipsisWidth));
    // Transform has three values, 0 to 2, so multiplying by 4 keeps the pairs apart: Center with
    // ToUpper gives 1 * 4 + 2 = 6.
    Mix(static_cast<size_t>(K.Key.Justify) * 4 + static_cast<size_t>(K.Key.Transform));
    return Hash;
  }
};

// The shapings made lately, the most recently asked first; beyond the limit the oldest are let
// go (a layout still using one keeps it).
class FRecentShapings {
 public:
  template <class FMake>
  std::shared_ptr<const FSlateTextLayout::FShaped> Find(FShapingKey Key, FMake&& Make) {
    if (auto It = Entries.find(Key); It != Entries.end()) {
      // Splicing moves the node without copying it, so the iterator stored in Entries stays valid.
      Order.splice(Order.begin(), Order, It->second);
      return It->second->second;
    }
    std::shared_ptr<const FSlateTextLayout::FShaped> Made = Make(Key.Key);
    Order.emplace_front(Key, Made);
    Entries.emplace(std::move(Key), Order.begin());
    // The 513th shaping pushes out the one asked for longest ago. The map entry goes first,
    // because its key is read from the list node that pop_back destroys.
    while (Order.size() > Limit) {
      Entries.erase(Order.back().first);
      Order.pop_back();
    }
    return Made;
  }

 private:
  static constexpr size_t Limit = 512;
  using FEntry = std::pair<FShapingKey, std::shared_ptr<const FSlateTextLayout::FShaped>>;
  // Owns the keys and shapings in order of use; Entries points into it, so the two must change
  // together.
  std::list<FEntry> Order;
  std::unordered_map<FShapingKey, std::list<FEntry>::iterator, FShapingKeyHash> Entries;
};

FRecentShapings& RecentShapings() {
  static FRecentShapings Shapings;
  return Shapings;
}
}  // namespace

FSlateTextLayout::FSlateTextLayout() = default;
FSlateTextLayout::~FSlateTextLayout() = default;

// The pointer is borrowed: the caller must not release it, and an Update with another key may end
// its life.
void* FSlateTextLayout::GetPangoLayout() const { return Shaped ? Shaped->Layout : nullptr; }
uint64_t FSlateTextLayout::GetSerial() const { return Shaped ? Shaped->Serial : 0; }
FVector2D FSlateTextLayout::GetSize() const { return Shaped ? Shaped->Size : FVector2D(); }
const std::string& FSlateTextLayout::GetShownText() const {
  static const std::string None;
  return Shaped ? Shaped->Shown : None;
}

void FSlateTextLayout::Update(const FTextLayoutKey& Key) {
  // bValid is needed because a first key may equal the default Current, and would otherwise never
  // be shaped.
  if (bValid && Key == Current) return;
  Current = Key;
  bValid = true;
  // The family is part of the cache key because it comes from the application's identity, not from
  // the layout key.
  Shaped = RecentShapings().Find(FShapingKey{FamilyName(), Key}, [](const FTextLayoutKey& Of) {
    static uint64_t LastSerial = 0;
    auto Made = std::make_shared<FShaped>();
    Made->Serial = ++LastSerial;
    Made->Layout = pango_layout_new(SharedContext());
    PangoLayout* L = Made->Layout;

    PangoFontDescription* Description = pango_font_description_new();
    pango_font_description_set_family(Description, FamilyName());
    pango_font_description_set_weight(Description, WeightOf(Of.Font.TypefaceFontName));
    const double Pixels = PointsToUnits(Of.Font.Size);
    // An absolute size bypasses the context's resolution, as the points are already converted: 12
    // points become 16 units, times PANGO_SCALE.
    pango_font_description_set_absolute_size(Description, Pixels * PANGO_SCALE);
    pango_layout_set_font_description(L, Description);
    pango_font_description_free(Description);

    PangoAttrList* Attributes = pango_attr_list_new();
    // Spacing is in thousandths of an em: 100 at 16 units gives 1.6 units, passed to Pango as 1638
    // after truncation.
    if (Of.Font.LetterSpacing != 0)
      pango_attr_list_insert(Attributes, pango_attr_letter_spacing_new(static_cast<int>(Pixels * Of.Font.LetterSpacing / 1000.0 * PANGO_SCALE)));
    pango_layout_set_attributes(L, Attributes);
    pango_attr_list_unref(Attributes);

    Made->Shown = Transformed(MakeValidUtf8(Of.Text), Of.Transform);
    pango_layout_set_text(L, Made->Shown.c_str(), static_cast<int>(Made->Shown.size()));
    // Wrapping wins when both widths are given. A negative width means unlimited to Pango, and
    // widths below 1, including 0, are raised to 1. WORD_CHAR breaks inside a word only when the
    // word does not fit a line.
    if (Of.WrapWidth >= 0) {
      pango_layout_set_width(L, static_cast<int>(std::max(1.0, Of.WrapWidth) * PANGO_SCALE));
      pango_layout_set_wrap(L, PANGO_WRAP_WORD_CHAR);
    } else if (Of.EllipsisWidth >= 0) {
      pango_layout_set_width(L, static_cast<int>(std::max(1.0, Of.EllipsisWidth) * PANGO_SCALE));
      pango_layout_set_ellipsize(L, PANGO_ELLIPSIZE_END);
    } else {
      pango_layout_set_width(L, -1);
    }
    pango_layout_set_alignment(L, Of.Justify == ETextJustify::Center  ? PANGO_ALIGN_CENTER
                                  : Of.Justify == ETextJustify::Right ? PANGO_ALIGN_RIGHT
                                                                       : PANGO_ALIGN_LEFT);
    PangoRectangle Logical;
    pango_layout_get_extents(L, nullptr, &Logical);
    // Logical extents, not inked ones, so blank text still has a line's height. Rounding up keeps
    // the text from being larger than its reported size: 100.2 becomes 101.
    Made->Size = {std::ceil(static_cast<double>(Logical.width) / PANGO_SCALE), std::ceil(static_cast<double>(Logical.height) / PANGO_SCALE)};
    return std::shared_ptr<const FShaped>(std::move(Made));
  });
}

bool FSlateTextLayout::IsEllipsized() const { return Shaped && pango_layout_is_ellipsized(Shaped->Layout); }

// ByteIndex counts bytes of the shown text. Without a shaping the outputs are left untouched. The
// strong cursor is the one for text inserted in the layout's base direction.
double FSlateTextLayout::CaretX(int ByteIndex, double* OutY, double* OutHeight) const {
  if (!Shaped) return 0;
  PangoRectangle Strong;
  pango_layout_get_cursor_pos(Shaped->Layout, ByteIndex, &Strong, nullptr);
  if (OutY) *OutY = static_cast<double>(Strong.y) / PANGO_SCALE;
  if (OutHeight) *OutHeight = static_cast<double>(Strong.height) / PANGO_SCALE;
  return static_cast<double>(Strong.x) / PANGO_SCALE;
}

int FSlateTextLayout::IndexAt(const FVector2D& Local) const {
  if (!Shaped) return 0;
  int Index = 0, Trailing = 0;
  pango_layout_xy_to_index(Shaped->Layout, static_cast<int>(Local.X * PANGO_SCALE),
                           static_cast<int>(Local.Y * PANGO_SCALE), &Index, &Trailing);
  const char* Start = Shaped->Shown.c_str();
  const char* At = Start + Index;
  // Pango gives the start of a cluster and how many characters to step past when the point is in
  // its trailing half. For "e" plus a combining accent that is index 0 and trailing 2, which ends
  // at byte 3, so the caret never lands between them. The test of *At stops at the end of the
  // text.
  for (int T = 0; T < Trailing && *At; ++T) At = g_utf8_next_char(At);
  return static_cast<int>(At - Start);
}
