#pragma once
// The interface of the three full-window screens (sign-in, model list, overlay): the layer
// stack holds the base screen through it to pass notices and to find where focus goes.
#include <memory>
#include <string>

class SWidget;

class ILumivaleScreen {
 public:
  virtual ~ILumivaleScreen() = default;
  // Shows a message, or clears it when the text is empty; the flag's meaning is the screen's.
  virtual void SetMessage(const std::string& Text, bool bFlag) = 0;
  // The widget that should take keyboard focus when the screen is the top layer, or empty.
  virtual std::shared_ptr<SWidget> GetFocusTarget() = 0;
};

// A progress value passed to screens; without IsKnown there is no fraction to show.
struct FLumivaleProgress {
  float Fraction = 0.0f;
  bool IsKnown = false;
};
