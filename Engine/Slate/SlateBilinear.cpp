#include "Slate/SlateBilinear.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {
constexpr int WeightBits = 7;
constexpr int WeightOne = 1 << WeightBits;

// Where destination pixel D samples: its centre through the transform as pixman rounds it
// (16.16 times 16.16, the fraction's product rounded), minus half a pixel.
int64_t SamplePosition(int D, pixman_fixed_t Scale, pixman_fixed_t Offset) {
  return static_cast<int64_t>(Scale) * D + ((static_cast<int64_t>(Scale) * 0x8000 + 0x8000) >> 16) + Offset - 0x8000;
}

struct FTap {
  int Near, Far, Weight;  // the two source pixels (edges repeated) and the far one's weight
};
FTap TapAt(int64_t Position, int Size) {
  const int Whole = static_cast<int>(Position >> 16);
  return {std::clamp(Whole, 0, Size - 1), std::clamp(Whole + 1, 0, Size - 1), static_cast<int>((Position >> (16 - WeightBits)) & (WeightOne - 1))};
}
}  // namespace

void ScaleUpBilinear(const uint8_t* Source, int SourceW, int SourceH, int SourceStride, uint8_t* To, int ToStride, int X, int Y, int W, int H,
                     const FSlateBilinearScale& Scale) {
  if (W <= 0 || H <= 0 || SourceW <= 0 || SourceH <= 0) return;
  // Per destination column its two weights, four times over for one multiply-add of 16-bit
  // pairs; the columns in runs that read the same two source columns (about one run per source
  // column when scaling up), whose pair is loaded once.
  struct FRun {
    int32_t Start, Count, Near, Far;  // Near and Far in 16-bit units among the blended columns
  };
  std::vector<FTap> Taps(static_cast<size_t>(W));
  int First = SourceW, Last = 0;
  for (int I = 0; I < W; ++I) {
    Taps[static_cast<size_t>(I)] = TapAt(SamplePosition(X + I, Scale.ScaleX, Scale.OffsetX), SourceW);
    First = std::min(First, Taps[static_cast<size_t>(I)].Near);
    Last = std::max(Last, Taps[static_cast<size_t>(I)].Far);
  }
  struct alignas(16) FWeights {
    int32_t Lanes[4];
  };
  std::vector<FWeights> Weights(static_cast<size_t>(W));
  std::vector<FRun> Runs;
  for (int I = 0; I < W; ++I) {
    const FTap& Tap = Taps[static_cast<size_t>(I)];
    const int32_t Pair = (WeightOne - Tap.Weight) | (Tap.Weight << 16);
    Weights[static_cast<size_t>(I)] = {{Pair, Pair, Pair, Pair}};
    const int32_t Near = (Tap.Near - First) * 4, Far = (Tap.Far - First) * 4;
    if (!Runs.empty() && Runs.back().Near == Near && Runs.back().Far == Far) ++Runs.back().Count;
    else Runs.push_back({I, 1, Near, Far});
  }
  // The two rows blended, four 16-bit channels a source column (at most 255 x 128: they stay
  // below 32768, as the signed multiply-add needs).
  const int Columns = Last - First + 1;
  std::vector<uint16_t> Blended(static_cast<size_t>(Columns) * 4 + 8);
  const __m128i Zero = _mm_setzero_si128();
  for (int Row = Y; Row < Y + H; ++Row) {
    const FTap Tap = TapAt(SamplePosition(Row, Scale.ScaleY, Scale.OffsetY), SourceH);
    const uint8_t* Top = Source + static_cast<size_t>(Tap.Near) * SourceStride + static_cast<size_t>(First) * 4;
    const uint8_t* Bottom = Source + static_cast<size_t>(Tap.Far) * SourceStride + static_cast<size_t>(First) * 4;
    const __m128i WeightTop = _mm_set1_epi16(static_cast<short>(WeightOne - Tap.Weight));
    const __m128i WeightBottom = _mm_set1_epi16(static_cast<short>(Tap.Weight));
    int C = 0;
    for (; C + 4 <= Columns; C += 4) {
      const __m128i T = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Top + C * 4));
      const __m128i B = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Bottom + C * 4));
      const __m128i Low = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(T, Zero), WeightTop), _mm_mullo_epi16(_mm_unpacklo_epi8(B, Zero), WeightBottom));
      const __m128i High = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(T, Zero), WeightTop), _mm_mullo_epi16(_mm_unpackhi_epi8(B, Zero), WeightBottom));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(&Blended[static_cast<size_t>(C) * 4]), Low);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(&Blended[static_cast<size_t>(C) * 4 + 8]), High);
    }
    for (; C < Columns; ++C)
      for (int K = 0; K < 4; ++K)
        Blended[static_cast<size_t>(C) * 4 + K] = static_cast<uint16_t>(Top[C * 4 + K] * (WeightOne - Tap.Weight) + Bottom[C * 4 + K] * Tap.Weight);
    uint8_t* Out = To + static_cast<size_t>(Row) * ToStride + static_cast<size_t>(X) * 4;
    const uint16_t* V = Blended.data();
    for (const FRun& Run : Runs) {
      const __m128i Pair = _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(V + Run.Near)),
                                              _mm_loadl_epi64(reinterpret_cast<const __m128i*>(V + Run.Far)));
      auto At = [&](int32_t I) { return _mm_srli_epi32(_mm_madd_epi16(Pair, _mm_load_si128(reinterpret_cast<const __m128i*>(Weights[static_cast<size_t>(I)].Lanes))), 2 * WeightBits); };
      int32_t I = Run.Start;
      const int32_t End = Run.Start + Run.Count;
      for (; I + 4 <= End; I += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(Out + static_cast<size_t>(I) * 4),
                         _mm_packus_epi16(_mm_packs_epi32(At(I), At(I + 1)), _mm_packs_epi32(At(I + 2), At(I + 3))));
      for (; I + 2 <= End; I += 2)
        _mm_storel_epi64(reinterpret_cast<__m128i*>(Out + static_cast<size_t>(I) * 4), _mm_packus_epi16(_mm_packs_epi32(At(I), At(I + 1)), Zero));
      if (I < End) {
        const int32_t Pixel = _mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(At(I), Zero), Zero));
        std::memcpy(Out + static_cast<size_t>(I) * 4, &Pixel, 4);
      }
    }
  }
}
