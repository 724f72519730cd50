#include "Image/ImageResize.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {
struct FTap {
  int32_t Index;
  float Weight;
};

const std::array<float, 256>& SrgbToLinearTable() {
  static const std::array<float, 256> Table = [] {
    std::array<float, 256> T{};
    for (int I = 0; I < 256; ++I) {
      const double C = I / 255.0;
      T[I] = static_cast<float>(C <= 0.04045 ? C / 12.92 : std::pow((C + 0.055) / 1.055, 2.4));
    }
    return T;
  }();
  return Table;
}

constexpr int LinearSteps = 4096;
const std::array<uint8_t, LinearSteps + 1>& LinearToSrgbTable() {
  static const std::array<uint8_t, LinearSteps + 1> Table = [] {
    std::array<uint8_t, LinearSteps + 1> T{};
    for (int I = 0; I <= LinearSteps; ++I) {
      const double L = static_cast<double>(I) / LinearSteps;
      const double C = L <= 0.0031308 ? L * 12.92 : 1.055 * std::pow(L, 1.0 / 2.4) - 0.055;
      T[I] = static_cast<uint8_t>(std::lround(std::clamp(C, 0.0, 1.0) * 255.0));
    }
    return T;
  }();
  return Table;
}

// Code value / 255 for data channels and alpha, the same floats the filters compute.
const std::array<float, 256>& UnitTable() {
  static const std::array<float, 256> Table = [] {
    std::array<float, 256> T{};
    for (int I = 0; I < 256; ++I) T[I] = I / 255.0f;
    return T;
  }();
  return Table;
}

// The sum of the decoded values of every pair of bytes (first byte high), as the halving adds
// them: 64 Ki floats, a table for colour in linear light and one for data and alpha.
using FPairSums = std::array<float, 65536>;
FPairSums MakePairSums(const std::array<float, 256>& Decoded) {
  FPairSums Sums{};
  for (int A = 0; A < 256; ++A)
    for (int B = 0; B < 256; ++B) Sums[A << 8 | B] = Decoded[A] + Decoded[B];
  return Sums;
}
const FPairSums& LinearPairSums() {
  static const FPairSums Sums = MakePairSums(SrgbToLinearTable());
  return Sums;
}
const FPairSums& UnitPairSums() {
  static const FPairSums Sums = MakePairSums(UnitTable());
  return Sums;
}

bool HalvesTo(int32_t Src, int32_t Dst) { return Src == 1 ? Dst == 1 : (Src % 2 == 0 && Dst == Src / 2); }

int32_t EdgeIndex(int32_t I, int32_t N, bool bRepeat) {
  if (bRepeat) return ((I % N) + N) % N;
  return std::clamp(I, 0, N - 1);
}

// For each destination pixel, the source pixels it reads and their weights (summing to 1).
std::vector<std::vector<FTap>> MakeTaps(int32_t Src, int32_t Dst, EResizeFilter Filter, bool bRepeat) {
  const double Scale = static_cast<double>(Src) / Dst;
  const double Support = std::max(1.0, Scale);
  std::vector<std::vector<FTap>> All(Dst);
  for (int32_t D = 0; D < Dst; ++D) {
    const double Centre = (D + 0.5) * Scale;  // in source pixel edges
    std::vector<FTap>& Taps = All[D];
    double Sum = 0;
    if (Filter == EResizeFilter::Box) {
      const double Lo = Centre - Scale * 0.5, Hi = Centre + Scale * 0.5;
      for (int32_t S = static_cast<int32_t>(std::floor(Lo)); S < static_cast<int32_t>(std::ceil(Hi)); ++S) {
        const double W = std::min(Hi, S + 1.0) - std::max(Lo, static_cast<double>(S));
        if (W <= 0) continue;
        Taps.push_back({EdgeIndex(S, Src, bRepeat), static_cast<float>(W)});
        Sum += W;
      }
    } else {
      const double PixelCentre = Centre - 0.5;
      for (int32_t S = static_cast<int32_t>(std::floor(PixelCentre - Support)); S <= static_cast<int32_t>(std::ceil(PixelCentre + Support)); ++S) {
        const double W = 1.0 - std::abs(S - PixelCentre) / Support;
        if (W <= 0) continue;
        Taps.push_back({EdgeIndex(S, Src, bRepeat), static_cast<float>(W)});
        Sum += W;
      }
    }
    if (Sum <= 0) {
      Taps = {{EdgeIndex(static_cast<int32_t>(Centre), Src, bRepeat), 1.0f}};
      Sum = 1;
    }
    for (FTap& T : Taps) T.Weight = static_cast<float>(T.Weight / Sum);
  }
  return All;
}
}  // namespace

std::vector<uint8_t> FImageResize::ResizeBGRA(const std::vector<uint8_t>& Source, int32_t SrcWidth, int32_t SrcHeight, int32_t DstWidth,
                                              int32_t DstHeight, bool bSRGB, EResizeFilter Filter, int32_t WrapFlags) {
  if (SrcWidth <= 0 || SrcHeight <= 0 || DstWidth <= 0 || DstHeight <= 0) return {};
  if (Source.size() < static_cast<std::size_t>(SrcWidth) * SrcHeight * 4) return {};
  if (SrcWidth == DstWidth && SrcHeight == DstHeight)
    return std::vector<uint8_t>(Source.begin(), Source.begin() + static_cast<std::ptrdiff_t>(SrcWidth) * SrcHeight * 4);
  // A box halving reads inside the picture only, so the wrap does not change it.
  if (Filter == EResizeFilter::Box && HalvesTo(SrcWidth, DstWidth) && HalvesTo(SrcHeight, DstHeight)) {
    std::vector<uint8_t> Halved;
    if (HalveBGRA(Source.data(), SrcWidth, SrcHeight, bSRGB, Halved)) return Halved;
  }

  const auto& ToLinear = SrgbToLinearTable();
  const auto& ToSrgb = LinearToSrgbTable();
  auto Decode = [&](uint8_t V, int Channel) { return (bSRGB && Channel < 3) ? ToLinear[V] : V / 255.0f; };
  auto Encode = [&](float V, int Channel) -> uint8_t {
    V = std::clamp(V, 0.0f, 1.0f);
    if (bSRGB && Channel < 3) return ToSrgb[static_cast<int>(V * LinearSteps + 0.5f)];
    return static_cast<uint8_t>(V * 255.0f + 0.5f);
  };

  const auto TapsX = MakeTaps(SrcWidth, DstWidth, Filter, (WrapFlags & ResizeWrapFlags::RepeatX) != 0);
  const auto TapsY = MakeTaps(SrcHeight, DstHeight, Filter, (WrapFlags & ResizeWrapFlags::RepeatY) != 0);

  // Horizontal pass into linear floats, one source row at a time.
  std::vector<float> Rows(static_cast<std::size_t>(DstWidth) * SrcHeight * 4);
  std::vector<float> Line(static_cast<std::size_t>(SrcWidth) * 4);
  for (int32_t Y = 0; Y < SrcHeight; ++Y) {
    const uint8_t* Row = Source.data() + static_cast<std::size_t>(Y) * SrcWidth * 4;
    for (int32_t X = 0; X < SrcWidth * 4; ++X) Line[X] = Decode(Row[X], X % 4);
    float* Out = Rows.data() + static_cast<std::size_t>(Y) * DstWidth * 4;
    for (int32_t X = 0; X < DstWidth; ++X) {
      float Acc[4] = {0, 0, 0, 0};
      for (const FTap& T : TapsX[X])
        for (int C = 0; C < 4; ++C) Acc[C] += Line[static_cast<std::size_t>(T.Index) * 4 + C] * T.Weight;
      for (int C = 0; C < 4; ++C) Out[X * 4 + C] = Acc[C];
    }
  }
  // Vertical pass back to 8 bits.
  std::vector<uint8_t> Result(static_cast<std::size_t>(DstWidth) * DstHeight * 4);
  for (int32_t Y = 0; Y < DstHeight; ++Y) {
    uint8_t* Out = Result.data() + static_cast<std::size_t>(Y) * DstWidth * 4;
    for (int32_t X = 0; X < DstWidth * 4; ++X) {
      float Acc = 0;
      for (const FTap& T : TapsY[Y]) Acc += Rows[static_cast<std::size_t>(T.Index) * DstWidth * 4 + X] * T.Weight;
      Out[X] = Encode(Acc, X % 4);
    }
  }
  return Result;
}

namespace {
bool Halvable(const uint8_t* Source, int32_t SrcWidth, int32_t SrcHeight) {
  if (!Source || SrcWidth <= 0 || SrcHeight <= 0 || (SrcWidth == 1 && SrcHeight == 1)) return false;
  return (SrcWidth == 1 || SrcWidth % 2 == 0) && (SrcHeight == 1 || SrcHeight % 2 == 0);
}
}  // namespace

bool FImageResize::HalveBGRA(const uint8_t* Source, int32_t SrcWidth, int32_t SrcHeight, bool bSRGB, std::vector<uint8_t>& Out) {
  if (!Halvable(Source, SrcWidth, SrcHeight)) return false;
  const int32_t DstHeight = HalvedSide(SrcHeight);
  Out.resize(static_cast<std::size_t>(HalvedSide(SrcWidth)) * DstHeight * 4);
  return HalveBGRARows(Source, SrcWidth, SrcHeight, bSRGB, Out.data(), 0, DstHeight);
}

bool FImageResize::HalveBGRARows(const uint8_t* Source, int32_t SrcWidth, int32_t SrcHeight, bool bSRGB, uint8_t* Out, int32_t FirstRow,
                                 int32_t EndRow) {
  if (!Halvable(Source, SrcWidth, SrcHeight) || !Out) return false;
  const int32_t DstWidth = HalvedSide(SrcWidth), DstHeight = HalvedSide(SrcHeight);
  if (FirstRow < 0 || EndRow > DstHeight || FirstRow > EndRow) return false;

  // The box filter's two passes take (a/2 + b/2)/2 + (c/2 + d/2)/2 of the decoded values, which
  // is ((a + b) + (c + d))/4 to the last bit (halving a float is exact), so two pair sums from a
  // table give the same value with half the reads.
  const float* Unit = UnitPairSums().data();
  // Colour channels read through the sRGB table when the picture is colour; alpha never does.
  const float* Colour = bSRGB ? LinearPairSums().data() : Unit;
  const uint8_t* ToSrgb = LinearToSrgbTable().data();
  // A side of one pixel pairs each pixel with itself, which averages to the pixel exactly.
  const std::size_t NextColumn = SrcWidth == 1 ? 0 : 4;
  const std::size_t NextRow = SrcHeight == 1 ? 0 : static_cast<std::size_t>(SrcWidth) * 4;
  const std::size_t ColumnStep = SrcWidth == 1 ? 0 : 8;
  // A quarter of the sum: from 0 to 1 (every value is), so no clamp is needed.
  auto Average = [NextColumn](const float* Pairs, const uint8_t* Top, const uint8_t* Bottom) {
    return (Pairs[Top[0] << 8 | Top[NextColumn]] + Pairs[Bottom[0] << 8 | Bottom[NextColumn]]) * 0.25f;
  };
  auto EncodeUnit = [](float V) { return static_cast<uint8_t>(V * 255.0f + 0.5f); };
  for (int32_t Y = FirstRow; Y < EndRow; ++Y) {
    const uint8_t* Top = Source + static_cast<std::size_t>(SrcHeight == 1 ? 0 : 2 * Y) * SrcWidth * 4;
    const uint8_t* Bottom = Top + NextRow;
    uint8_t* Row = Out + static_cast<std::size_t>(Y) * DstWidth * 4;
    for (int32_t X = 0; X < DstWidth; ++X, Top += ColumnStep, Bottom += ColumnStep, Row += 4) {
      for (int C = 0; C < 3; ++C) {
        const float V = Average(Colour, Top + C, Bottom + C);
        Row[C] = bSRGB ? ToSrgb[static_cast<int>(V * LinearSteps + 0.5f)] : EncodeUnit(V);
      }
      Row[3] = EncodeUnit(Average(Unit, Top + 3, Bottom + 3));
    }
  }
  return true;
}

float FImageResize::SrgbToLinear(uint8_t Byte) { return SrgbToLinearTable()[Byte]; }

uint8_t FImageResize::LinearToSrgb(float Linear) {
  const float L = std::clamp(Linear, 0.0f, 1.0f);
  return LinearToSrgbTable()[static_cast<size_t>(std::lround(L * LinearSteps))];
}
