/*
 * Passes upscaler queries and the on/off switch to one replaceable back end, kept in shared state
 * beside the enabled flag. The initial back end reports no support, so enabling has no effect and
 * every mode comes back unsupported with 0. SetBackEnd takes ownership of a replacement, which
 * starts switched off.
 */
#include "DLSS/DLSSLibrary.h"

namespace {

// This platform's answer: the vendor's runtime is not there.
class FUnsupportedBackEnd final : public IDLSSBackEnd {
 public:
  bool IsSupported() const override { return false; }
  void Enable(bool) override {}
  float OptimalScreenPercentage(UDLSSMode, double, double) const override { return 0; }
};

struct FState {
  std::unique_ptr<IDLSSBackEnd> BackEnd = std::make_unique<FUnsupportedBackEnd>();
  bool bEnabled = false;
};

FState& State() {
  static FState Instance;
  return Instance;
}

}  // namespace

bool UDLSSLibrary::IsDLSSSupported() { return State().BackEnd->IsSupported(); }

void UDLSSLibrary::EnableDLSS(bool bEnabled) {
  FState& S = State();
  // Only switching on needs support; switching off always reaches the back end.
  if (bEnabled && !S.BackEnd->IsSupported()) return;
  S.BackEnd->Enable(bEnabled);
  S.bEnabled = bEnabled;
}

bool UDLSSLibrary::IsDLSSEnabled() { return State().bEnabled; }

void UDLSSLibrary::GetDLSSModeInformation(UDLSSMode Mode, double Width, double Height, bool& bOutSupported, float& OutOptimalScreenPercentage) {
  const FState& S = State();
  OutOptimalScreenPercentage = S.BackEnd->IsSupported() ? S.BackEnd->OptimalScreenPercentage(Mode, Width, Height) : 0.0f;
  // Support is judged per mode: a supported back end can still refuse one by returning 0.
  bOutSupported = OutOptimalScreenPercentage > 0;
}

void UDLSSLibrary::SetBackEnd(std::unique_ptr<IDLSSBackEnd> BackEnd) {
  FState& S = State();
  S.BackEnd = BackEnd ? std::move(BackEnd) : std::make_unique<FUnsupportedBackEnd>();
  S.bEnabled = false;
}
