#pragma once
// The look of the company logo stamped on pictures and videos, read from the scene extra
// "korvix_picture_logo". All shares are fractions of the picture's size.
#include <string>

#include "Json/Json.h"

struct FLumivalePictureLogo {
  std::string LogoUrl;
  float WidthShare = 0;        // above 0, at most 0.5
  float HeightShare = 0;       // above 0, at most 0.5
  float MarginShare = 0;       // 0..0.2, measured on the width from the right and the bottom
  float Opacity = 0;           // above 0, at most 1
  bool bTinted = false;        // a logo with transparency is drawn white
  float PlateOpacity = 0;      // 0..1; the plate darkens the picture behind the logo
  float PlatePaddingShare = 0; // 0..1 of the logo's height
  float PlateRadiusShare = 0;  // 0..0.5 of the plate's height
  bool bValid = false;
};

// The look from the scene's root "extras" object. Not valid unless "korvix_picture_logo" holds a
// "logo_url" of at least one character and a "look" with every share and the opacity in range.
// A missing or broken "plate" leaves no plate and the logo's own colours. Safe for untrusted JSON.
FLumivalePictureLogo ReadPictureLogo(const FJsonValue& Extras);
