/*
 * Resizes a picture in two passes, first along the rows into a float buffer, then down the columns
 * into bytes. ScaleBgra asks MakeTaps once per axis for a table of which source pixels feed an
 * output pixel and with what weight, and both passes just apply these tables. Values stay floats
 * between the passes, so ToByte rounds once, at the very end. Nothing is kept between calls.
 */
#include "Capture/ImageScaler.h"

#include <cmath>

namespace {

// For one output axis: the source taps and their normalised weights, per output index.
struct FAxisTaps {
  std::vector<int32_t> First;   // first source index of each output index
  std::vector<int32_t> Count;   // number of taps of each output index
  std::vector<float> Weights;   // Count weights per output index, MaxTaps apart
  // Stride of Weights: the taps of output index Out start at Out * MaxTaps.
  int32_t MaxTaps = 0;
};

// Builds a tent centred on the output pixel's place in the source. Reducing 4 to 2 gives Ratio 2,
// Radius 2 and five slots; output 0 has Centre 0.5 and reads sources 0 to 2 with 0.75, 0.75 and
// 0.25, which the sum 1.75 turns into about 0.43, 0.43 and 0.14. Both sizes must be above 0.
FAxisTaps MakeTaps(int32_t SourceSize, int32_t OutSize) {
  FAxisTaps Taps;
  const double Ratio = static_cast<double>(SourceSize) / OutSize;
  const double Radius = std::max(1.0, Ratio);
  Taps.MaxTaps = static_cast<int32_t>(std::ceil(Radius)) * 2 + 1;
  Taps.First.resize(OutSize);
  Taps.Count.resize(OutSize);
  Taps.Weights.assign(static_cast<size_t>(OutSize) * Taps.MaxTaps, 0.0f);
  for (int32_t Out = 0; Out < OutSize; ++Out) {
    const double Centre = (Out + 0.5) * Ratio - 0.5;  // in source pixel coordinates
    // The + 1 here and the - 1 below leave out pixels exactly Radius away, whose weight would be
    // 0.
    const int32_t Low = std::max(0, static_cast<int32_t>(std::floor(Centre - Radius)) + 1);
    const int32_t High = std::min(SourceSize - 1, static_cast<int32_t>(std::ceil(Centre + Radius)) - 1);
    double Sum = 0;
    int32_t Count = 0;
    float* Weights = &Taps.Weights[static_cast<size_t>(Out) * Taps.MaxTaps];
    for (int32_t Source = Low; Source <= High && Count < Taps.MaxTaps; ++Source) {
      const double Weight = std::max(0.0, 1.0 - std::abs(Source - Centre) / Radius);
      Weights[Count++] = static_cast<float>(Weight);
      Sum += Weight;
    }
    if (Count == 0 || Sum <= 0) {  // an edge pixel that only the clamped neighbour covers
      const int32_t Nearest = std::clamp(static_cast<int32_t>(std::lround(Centre)), 0, SourceSize - 1);
      Taps.First[Out] = Nearest;
      Taps.Count[Out] = 1;
      Weights[0] = 1.0f;
      continue;
    }
    // Makes the weights add up to 1 even where the picture's edge cuts taps off; otherwise the
    // borders would darken.
    for (int32_t I = 0; I < Count; ++I) Weights[I] = static_cast<float>(Weights[I] / Sum);
    Taps.First[Out] = Low;
    Taps.Count[Out] = Count;
  }
  return Taps;
}

// Rounds halves up and clamps before the cast, since converting a float outside the byte's range
// is undefined.
uint8_t ToByte(float Value) { return static_cast<uint8_t>(std::clamp(std::floor(Value + 0.5f), 0.0f, 255.0f)); }

}  // namespace

std::vector<FColor> FImageScaler::ScaleBgra(const std::vector<FColor>& Pixels, int32_t Width, int32_t Height, int32_t OutWidth,
                                            int32_t OutHeight) {
  // The product is taken in 64 bits so that large sizes cannot wrap; the row pointers below rely
  // on this match.
  if (Width <= 0 || Height <= 0 || OutWidth <= 0 || OutHeight <= 0 ||
      static_cast<uint64_t>(Width) * static_cast<uint64_t>(Height) != Pixels.size()) {
    return {};
  }
  if (Width == OutWidth && Height == OutHeight) return Pixels;
  const FAxisTaps Across = MakeTaps(Width, OutWidth);
  const FAxisTaps Down = MakeTaps(Height, OutHeight);

  // Horizontal pass into floats, one row of OutWidth per source row.
  std::vector<float> Rows(static_cast<size_t>(Height) * OutWidth * 4);
  for (int32_t Y = 0; Y < Height; ++Y) {
    const FColor* Source = &Pixels[static_cast<size_t>(Y) * Width];
    float* Target = &Rows[static_cast<size_t>(Y) * OutWidth * 4];
    for (int32_t X = 0; X < OutWidth; ++X) {
      const float* Weights = &Across.Weights[static_cast<size_t>(X) * Across.MaxTaps];
      float B = 0, G = 0, R = 0, A = 0;
      for (int32_t I = 0; I < Across.Count[X]; ++I) {
        const FColor& C = Source[Across.First[X] + I];
        B += C.B * Weights[I]; G += C.G * Weights[I]; R += C.R * Weights[I]; A += C.A * Weights[I];
      }
      Target[X * 4 + 0] = B; Target[X * 4 + 1] = G; Target[X * 4 + 2] = R; Target[X * 4 + 3] = A;
    }
  }

  std::vector<FColor> Out(static_cast<size_t>(OutWidth) * OutHeight);
  std::vector<float> Accumulated(static_cast<size_t>(OutWidth) * 4);
  for (int32_t Y = 0; Y < OutHeight; ++Y) {
    // The row buffer is reused, so the sums of the previous output row must go first.
    std::fill(Accumulated.begin(), Accumulated.end(), 0.0f);
    const float* Weights = &Down.Weights[static_cast<size_t>(Y) * Down.MaxTaps];
    for (int32_t I = 0; I < Down.Count[Y]; ++I) {
      const float* Row = &Rows[static_cast<size_t>(Down.First[Y] + I) * OutWidth * 4];
      for (int32_t K = 0; K < OutWidth * 4; ++K) Accumulated[K] += Row[K] * Weights[I];
    }
    FColor* Target = &Out[static_cast<size_t>(Y) * OutWidth];
    for (int32_t X = 0; X < OutWidth; ++X) {
      Target[X].B = ToByte(Accumulated[X * 4 + 0]);
      Target[X].G = ToByte(Accumulated[X * 4 + 1]);
      Target[X].R = ToByte(Accumulated[X * 4 + 2]);
      Target[X].A = ToByte(Accumulated[X * 4 + 3]);
    }
  }
  return Out;
}

void FImageScaler::ForceOpaque(std::vector<FColor>& Pixels) {
  for (FColor& Pixel : Pixels) Pixel.A = 255;
}
