#pragma once
// Writes an RGB PNG picture of a diagonal two-colour pattern, for previews, demo pictures and
// logos that real picture decoders accept.
#include <cstdint>
#include <vector>

std::vector<uint8_t> BuildPng(int Width, int Height, const uint8_t First[3], const uint8_t Second[3]);
