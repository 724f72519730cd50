#include "Image/ImageResize.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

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

namespace {
// The halving of one output row's pixels [FirstColumn, DstWidth): the reference form, which the
// vector form below gives to the bit.
void HalveRowTail(const uint8_t* Top, const uint8_t* Bottom, uint8_t* Row, int32_t FirstColumn, int32_t DstWidth, std::size_t NextColumn,
                  std::size_t ColumnStep, bool bSRGB) {
  // The box filter's two passes take (a/2 + b/2)/2 + (c/2 + d/2)/2 of the decoded values, which
  // is ((a + b) + (c + d))/4 to the last bit (halving a float is exact), so two pair sums from a
  // table give the same value with half the reads.
  const float* Unit = UnitPairSums().data();
  // Colour channels read through the sRGB table when the picture is colour; alpha never does.
  const float* Colour = bSRGB ? LinearPairSums().data() : Unit;
  const uint8_t* ToSrgb = LinearToSrgbTable().data();
  // A quarter of the sum: from 0 to 1 (every value is), so no clamp is needed.
  auto Average = [NextColumn](const float* Pairs, const uint8_t* T, const uint8_t* B) {
    return (Pairs[T[0] << 8 | T[NextColumn]] + Pairs[B[0] << 8 | B[NextColumn]]) * 0.25f;
  };
  auto EncodeUnit = [](float V) { return static_cast<uint8_t>(V * 255.0f + 0.5f); };
  Top += FirstColumn * ColumnStep;
  Bottom += FirstColumn * ColumnStep;
  Row += static_cast<std::size_t>(FirstColumn) * 4;
  for (int32_t X = FirstColumn; X < DstWidth; ++X, Top += ColumnStep, Bottom += ColumnStep, Row += 4) {
    for (int C = 0; C < 3; ++C) {
      const float V = Average(Colour, Top + C, Bottom + C);
      Row[C] = bSRGB ? ToSrgb[static_cast<int>(V * LinearSteps + 0.5f)] : EncodeUnit(V);
    }
    Row[3] = EncodeUnit(Average(Unit, Top + 3, Bottom + 3));
  }
}

#if defined(__x86_64__)
// The same halving 64 source pixels of two rows at a time with AVX-512, where the processor has
// it: each byte's decoded value is looked up in registers one byte plane of the float at a time
// (a 256-entry table is two 128-byte shuffles a plane) and the sums and the encoding are the
// scalar form's operations in the same order and rounding (no fused multiply-add), so the bytes
// are the same. The table reads made this halving half of a texture build's time.
constexpr int32_t VectorOutputPixels = 32;

// The four bytes of each float of a 256-entry table, one 256-byte plane a byte.
struct FBytePlanes {
  alignas(64) uint8_t Plane[4][256];
};
FBytePlanes PlanesOf(const std::array<float, 256>& Table) {
  FBytePlanes P{};
  for (int I = 0; I < 256; ++I) {
    uint32_t Bits = 0;
    std::memcpy(&Bits, &Table[I], 4);
    for (int B = 0; B < 4; ++B) P.Plane[B][I] = static_cast<uint8_t>(Bits >> (8 * B));
  }
  return P;
}
const FBytePlanes& LinearPlanes() {
  static const FBytePlanes Planes = PlanesOf(SrgbToLinearTable());
  return Planes;
}
const FBytePlanes& UnitPlanes() {
  static const FBytePlanes Planes = PlanesOf(UnitTable());
  return Planes;
}
// The linear-to-sRGB table as a search: its bytes never fall as the index grows, so the byte
// of index I is how many of the thresholds t[k] (the first index whose byte is k or more, k =
// 1..255) are at most I. A search halves the thresholds eight times; the threshold a step
// compares with comes from a table of that step's own (t[s], t[3s], t[5s], ... for step s),
// which for every step but the last fits in one or two registers of 16-bit words.
struct FSrgbSearch {
  alignas(64) uint16_t Step[8][128];  // Step[L]: the thresholds for step 128 >> L
};
const FSrgbSearch& SrgbSearch() {
  static const FSrgbSearch Search = [] {
    const auto& Table = LinearToSrgbTable();
    std::array<uint16_t, 256> Threshold{};
    for (int K = 1; K < 256; ++K) {
      int I = 0;
      while (I <= LinearSteps && Table[I] < K) ++I;
      Threshold[K] = static_cast<uint16_t>(I);
    }
    FSrgbSearch S{};
    for (int L = 0; L < 8; ++L) {
      const int StepSize = 128 >> L;
      for (int M = 0; M * 2 * StepSize + StepSize < 256; ++M) S.Step[L][M] = Threshold[M * 2 * StepSize + StepSize];
    }
    return S;
  }();
  return Search;
}

#define LUMIVALE_AVX512 __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi")))

struct FPlaneRegisters {
  __m512i R[4][4];
};
LUMIVALE_AVX512 inline FPlaneRegisters LoadPlanes(const FBytePlanes& P) {
  FPlaneRegisters Out;
#pragma GCC unroll 4
  for (int B = 0; B < 4; ++B)
#pragma GCC unroll 4
    for (int Q = 0; Q < 4; ++Q) Out.R[B][Q] = _mm512_load_si512(P.Plane[B] + 64 * Q);
  return Out;
}

// The decoded values of 64 bytes (16 pixels), as four vectors of floats: pixels 0, 4, 8, 12 in
// the first (each pixel's four channels side by side), 1, 5, 9, 13 in the second, and so on.
// Alpha bytes (every fourth) read the alpha table when it differs.
LUMIVALE_AVX512 inline void Decode64(__m512i Bytes, const FPlaneRegisters& Table, const FPlaneRegisters* AlphaTable, __m512 Out[4]) {
  const __mmask64 High = _mm512_movepi8_mask(Bytes);
  __m512i Plane[4];
#pragma GCC unroll 4
  for (int B = 0; B < 4; ++B) {
    const __m512i Low = _mm512_permutex2var_epi8(Table.R[B][0], Bytes, Table.R[B][1]);
    const __m512i Upper = _mm512_permutex2var_epi8(Table.R[B][2], Bytes, Table.R[B][3]);
    Plane[B] = _mm512_mask_blend_epi8(High, Low, Upper);
    if (AlphaTable) {
      const __m512i AlphaLow = _mm512_permutex2var_epi8(AlphaTable->R[B][0], Bytes, AlphaTable->R[B][1]);
      const __m512i AlphaUpper = _mm512_permutex2var_epi8(AlphaTable->R[B][2], Bytes, AlphaTable->R[B][3]);
      Plane[B] = _mm512_mask_blend_epi8(0x8888888888888888ull, Plane[B], _mm512_mask_blend_epi8(High, AlphaLow, AlphaUpper));
    }
  }
  const __m512i Low01 = _mm512_unpacklo_epi8(Plane[0], Plane[1]), High01 = _mm512_unpackhi_epi8(Plane[0], Plane[1]);
  const __m512i Low23 = _mm512_unpacklo_epi8(Plane[2], Plane[3]), High23 = _mm512_unpackhi_epi8(Plane[2], Plane[3]);
  Out[0] = _mm512_castsi512_ps(_mm512_unpacklo_epi16(Low01, Low23));
  Out[1] = _mm512_castsi512_ps(_mm512_unpackhi_epi16(Low01, Low23));
  Out[2] = _mm512_castsi512_ps(_mm512_unpacklo_epi16(High01, High23));
  Out[3] = _mm512_castsi512_ps(_mm512_unpackhi_epi16(High01, High23));
}

constexpr int Nearest = _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC;

// Step where Threshold <= Index, else 0: thresholds and indices are at most 4097, so the sign of
// their difference tells (a compare into a mask register and back costs several times more).
LUMIVALE_AVX512 inline __m512i StepIfReached(__m512i Threshold, __m512i Index, __m512i Step) {
  return _mm512_andnot_si512(_mm512_srai_epi16(_mm512_sub_epi16(Index, Threshold), 15), Step);
}

// One step of the search in a table of up to 32 thresholds, for several sets of indices at
// once (each step waits for the one before, so searches side by side keep the core busy): Pos
// moves on by Step where the threshold at Pos + Step is at most the index.
template <int Step, int Sets>
LUMIVALE_AVX512 inline void SearchStep(__m512i Pos[Sets], const __m512i Index[Sets], __m512i Thresholds) {
#pragma GCC unroll 4
  for (int I = 0; I < Sets; ++I) {
    const __m512i Threshold = _mm512_permutexvar_epi16(_mm512_srli_epi16(Pos[I], __builtin_ctz(Step) + 1), Thresholds);
    Pos[I] = _mm512_add_epi16(Pos[I], StepIfReached(Threshold, Index[I], _mm512_set1_epi16(Step)));
  }
}

// The sRGB bytes of sets of 32 table indices (0..4096) by the search above, in place.
// Steps: step 128's threshold broadcast, one register each for steps 64 down to 4, two for
// step 2 and four for step 1.
template <int Sets>
LUMIVALE_AVX512 inline void SrgbBytesOf(__m512i Index[Sets], const __m512i Steps[12]) {
  __m512i Pos[Sets];
#pragma GCC unroll 4
  for (int I = 0; I < Sets; ++I) Pos[I] = StepIfReached(Steps[0], Index[I], _mm512_set1_epi16(128));
  SearchStep<64, Sets>(Pos, Index, Steps[1]);
  SearchStep<32, Sets>(Pos, Index, Steps[2]);
  SearchStep<16, Sets>(Pos, Index, Steps[3]);
  SearchStep<8, Sets>(Pos, Index, Steps[4]);
  SearchStep<4, Sets>(Pos, Index, Steps[5]);
#pragma GCC unroll 4
  for (int I = 0; I < Sets; ++I) {
    const __m512i Threshold = _mm512_permutex2var_epi16(Steps[6], _mm512_srli_epi16(Pos[I], 2), Steps[7]);
    Pos[I] = _mm512_add_epi16(Pos[I], StepIfReached(Threshold, Index[I], _mm512_set1_epi16(2)));
  }
#pragma GCC unroll 4
  for (int I = 0; I < Sets; ++I) {
    // 128 thresholds: the upper 64 for positions from 128 on (bit 7 of the word is bit 6 of M,
    // which the two-register shuffle does not read).
    const __m512i M = _mm512_srli_epi16(Pos[I], 1);
    const __m512i Low = _mm512_permutex2var_epi16(Steps[8], M, Steps[9]);
    const __m512i High = _mm512_permutex2var_epi16(Steps[10], M, Steps[11]);
    const __m512i Threshold = _mm512_mask_blend_epi16(_mm512_test_epi16_mask(Pos[I], _mm512_set1_epi16(128)), Low, High);
    Index[I] = _mm512_add_epi16(Pos[I], StepIfReached(Threshold, Index[I], _mm512_set1_epi16(1)));
  }
}

// The averaged values of eight output pixels of a row pair from 64 bytes of each row: Even
// holds output pixels 0, 2, 4, 6 (each pixel's four channels side by side), Odd 1, 3, 5, 7.
// Opaque: every alpha byte was 255, and the alpha values are not made.
LUMIVALE_AVX512 inline void Average8(const uint8_t* Top, const uint8_t* Bottom, const FPlaneRegisters& Table, const FPlaneRegisters* AlphaTable,
                                     __m512& Even, __m512& Odd, bool& bOpaque) {
  const __m512i TopBytes = _mm512_loadu_si512(Top), BottomBytes = _mm512_loadu_si512(Bottom);
  // Opaque pixels (every decoded JPEG's) average to opaque: their alpha needs no second table.
  bOpaque = _mm512_mask_cmpneq_epi8_mask(0x8888888888888888ull, _mm512_and_si512(TopBytes, BottomBytes), _mm512_set1_epi8(-1)) == 0;
  __m512 T[4], B[4];
  Decode64(TopBytes, Table, bOpaque ? nullptr : AlphaTable, T);
  Decode64(BottomBytes, Table, bOpaque ? nullptr : AlphaTable, B);
  // Pixels 2x and 2x + 1 of a row sit in vectors 0 and 1 (output pixels 0, 2, 4, 6) and in 2
  // and 3 (1, 3, 5, 7).
  const __m512 Quarter = _mm512_set1_ps(0.25f);
  Even = _mm512_mul_round_ps(
      _mm512_add_round_ps(_mm512_add_round_ps(T[0], T[1], Nearest), _mm512_add_round_ps(B[0], B[1], Nearest), Nearest), Quarter, Nearest);
  Odd = _mm512_mul_round_ps(
      _mm512_add_round_ps(_mm512_add_round_ps(T[2], T[3], Nearest), _mm512_add_round_ps(B[2], B[3], Nearest), Nearest), Quarter, Nearest);
}

// V * Scale + 0.5, truncated, as the scalar form rounds it (no fused multiply-add).
LUMIVALE_AVX512 inline __m512i Scaled(__m512 V, float Scale) {
  return _mm512_cvttps_epi32(_mm512_add_round_ps(_mm512_mul_round_ps(V, _mm512_set1_ps(Scale), Nearest), _mm512_set1_ps(0.5f), Nearest));
}

// Output pixels [0, Columns) of one row, Columns a multiple of VectorOutputPixels.
LUMIVALE_AVX512 void HalveRowVector(const uint8_t* Top, const uint8_t* Bottom, uint8_t* Row, int32_t Columns, bool bSRGB) {
  const FPlaneRegisters Table = LoadPlanes(bSRGB ? LinearPlanes() : UnitPlanes());
  const FPlaneRegisters Alpha = LoadPlanes(UnitPlanes());
  const FPlaneRegisters* AlphaTable = bSRGB ? &Alpha : nullptr;
  const FSrgbSearch& Search = SrgbSearch();
  const __m512i Steps[12] = {_mm512_set1_epi16(static_cast<short>(Search.Step[0][0])),
                             _mm512_load_si512(Search.Step[1]),
                             _mm512_load_si512(Search.Step[2]),
                             _mm512_load_si512(Search.Step[3]),
                             _mm512_load_si512(Search.Step[4]),
                             _mm512_load_si512(Search.Step[5]),
                             _mm512_load_si512(Search.Step[6]),
                             _mm512_load_si512(Search.Step[6] + 32),
                             _mm512_load_si512(Search.Step[7]),
                             _mm512_load_si512(Search.Step[7] + 32),
                             _mm512_load_si512(Search.Step[7] + 64),
                             _mm512_load_si512(Search.Step[7] + 96)};
  for (int32_t X = 0; X < Columns; X += VectorOutputPixels, Top += 256, Bottom += 256, Row += 128) {
    __m512 Even[4], Odd[4];
    bool bOpaque[4];
#pragma GCC unroll 4
    for (int H = 0; H < 4; ++H) Average8(Top + 64 * H, Bottom + 64 * H, Table, AlphaTable, Even[H], Odd[H], bOpaque[H]);
    // Alpha (and every channel of a data picture) is V * 255 + 0.5; colour channels of a colour
    // picture go through the sRGB table.
    __m128i EvenBytes[4], OddBytes[4];
#pragma GCC unroll 4
    for (int H = 0; H < 4; ++H) {
      EvenBytes[H] = _mm512_cvtepi32_epi8(Scaled(Even[H], 255.0f));
      OddBytes[H] = _mm512_cvtepi32_epi8(Scaled(Odd[H], 255.0f));
    }
    if (bSRGB) {
      __m512i Index[4];
#pragma GCC unroll 4
      for (int H = 0; H < 4; ++H)
        Index[H] = _mm512_inserti64x4(_mm512_castsi256_si512(_mm512_cvtepi32_epi16(Scaled(Even[H], static_cast<float>(LinearSteps)))),
                                      _mm512_cvtepi32_epi16(Scaled(Odd[H], static_cast<float>(LinearSteps))), 1);
      SrgbBytesOf<4>(Index, Steps);
#pragma GCC unroll 4
      for (int H = 0; H < 4; ++H) {
        const __m256i Colour = _mm512_cvtepi16_epi8(Index[H]);
        EvenBytes[H] = _mm_mask_blend_epi8(0x7777, EvenBytes[H], _mm256_castsi256_si128(Colour));
        OddBytes[H] = _mm_mask_blend_epi8(0x7777, OddBytes[H], _mm256_extracti128_si256(Colour, 1));
        if (bOpaque[H]) {
          EvenBytes[H] = _mm_or_si128(EvenBytes[H], _mm_set1_epi32(static_cast<int>(0xFF000000u)));
          OddBytes[H] = _mm_or_si128(OddBytes[H], _mm_set1_epi32(static_cast<int>(0xFF000000u)));
        }
      }
    }
#pragma GCC unroll 4
    for (int H = 0; H < 4; ++H) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(Row + 32 * H), _mm_unpacklo_epi32(EvenBytes[H], OddBytes[H]));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(Row + 32 * H + 16), _mm_unpackhi_epi32(EvenBytes[H], OddBytes[H]));
    }
  }
}
#undef LUMIVALE_AVX512

bool HasAvx512() {
  static const bool bHas = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl") &&
                            __builtin_cpu_supports("avx512vbmi");
  return bHas;
}
#endif
}  // namespace

bool FImageResize::HalveBGRARows(const uint8_t* Source, int32_t SrcWidth, int32_t SrcHeight, bool bSRGB, uint8_t* Out, int32_t FirstRow,
                                 int32_t EndRow) {
  if (!Halvable(Source, SrcWidth, SrcHeight) || !Out) return false;
  const int32_t DstWidth = HalvedSide(SrcWidth), DstHeight = HalvedSide(SrcHeight);
  if (FirstRow < 0 || EndRow > DstHeight || FirstRow > EndRow) return false;
  // A side of one pixel pairs each pixel with itself, which averages to the pixel exactly.
  const std::size_t NextColumn = SrcWidth == 1 ? 0 : 4;
  const std::size_t NextRow = SrcHeight == 1 ? 0 : static_cast<std::size_t>(SrcWidth) * 4;
  const std::size_t ColumnStep = SrcWidth == 1 ? 0 : 8;
  int32_t VectorColumns = 0;
#if defined(__x86_64__)
  if (SrcWidth > 1 && HasAvx512()) VectorColumns = DstWidth / VectorOutputPixels * VectorOutputPixels;
#endif
  for (int32_t Y = FirstRow; Y < EndRow; ++Y) {
    const uint8_t* Top = Source + static_cast<std::size_t>(SrcHeight == 1 ? 0 : 2 * Y) * SrcWidth * 4;
    const uint8_t* Bottom = Top + NextRow;
    uint8_t* Row = Out + static_cast<std::size_t>(Y) * DstWidth * 4;
#if defined(__x86_64__)
    if (VectorColumns > 0) HalveRowVector(Top, Bottom, Row, VectorColumns, bSRGB);
#endif
    HalveRowTail(Top, Bottom, Row, VectorColumns, DstWidth, NextColumn, ColumnStep, bSRGB);
  }
  return true;
}

float FImageResize::SrgbToLinear(uint8_t Byte) { return SrgbToLinearTable()[Byte]; }

uint8_t FImageResize::LinearToSrgb(float Linear) {
  const float L = std::clamp(Linear, 0.0f, 1.0f);
  return LinearToSrgbTable()[static_cast<size_t>(std::lround(L * LinearSteps))];
}
