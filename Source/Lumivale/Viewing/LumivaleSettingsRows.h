#pragma once
// The model the settings screen lays out: sections of rows, each row carrying the functions
// that give its texts and read or change its value. The model holds no state: every value is
// fetched when the screen asks, so the screen always shows what is current. Built by
// FLumivaleSettings::BuildRows (LumivaleSettings.h). Game thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

enum class ELumivaleSettingsRowKind : uint8_t {
  Text = 0,    // a label and a muted value
  Toggle = 1,  // a switch
  Number = 2,  // a length entry with range and step
  Choice = 3,  // one of several labelled options
  Button = 4,  // a pressable row
};

// A row; copies copy every function. Functions a kind does not use stay empty.
struct FLumivaleSettingsRow {
  std::string Id;  // compared ignoring case
  ELumivaleSettingsRowKind Kind = ELumivaleSettingsRowKind::Text;
  std::function<std::string()> Label;
  // Shown only while this answers true; empty: always shown.
  std::function<bool()> IsVisible;
  // Text: the value shown; Button: the caption.
  std::function<std::string()> ValueText;
  std::function<bool()> GetBool;
  std::function<void(bool)> SetBool;
  // Millimetres (or millimetres a second).
  std::function<int32_t()> GetNumber;
  std::function<void(int32_t)> SetNumber;
  int32_t Min = 0, Max = 0, Step = 1;
  // An option's index is its value.
  std::vector<std::function<std::string()>> ChoiceLabels;
  // The chosen index; -1 when none fits.
  std::function<int32_t()> GetChoice;
  std::function<void(int32_t)> SetChoice;
  std::function<void()> OnPress;
  bool bDanger = false;  // the caption in the palette's danger colour

  bool IsShown() const { return !IsVisible || IsVisible(); }
};

struct FLumivaleSettingsSection {
  std::string Id;
  std::function<std::string()> Title;
  std::vector<FLumivaleSettingsRow> Rows;  // in display order
};
