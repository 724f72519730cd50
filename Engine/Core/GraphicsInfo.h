#pragma once
// What the renderer reports of the graphics it runs on, for the journal's banner and problem
// reports. The renderer fills it when it makes its context; until then (and headless) every
// text is empty and Known is false.
#include <string>

struct FGraphicsInfo {
  bool bKnown = false;
  std::string AdapterName;     // "Mesa Intel(R) UHD Graphics 620 (KBL GT2)"
  std::string DriverVersion;   // "4.6 (Core Profile) Mesa 22.3.6"
  bool bIntegrated = false;    // built into the processor
  std::string InterfaceName;   // "OpenGL 3.3"
  std::string FeatureLevel;    // "GLSL 3.30"

  static const FGraphicsInfo& Get();
  static void Set(FGraphicsInfo Info);
};
