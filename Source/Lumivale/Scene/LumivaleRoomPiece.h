#pragma once
// The role of a model's own room part, from its piece name.
#include <cstdint>
#include <string>

enum class ERoomPiece : uint8_t { Other = 0, Ceiling = 1, Trim = 2, Window = 3, Glass = 4 };

// Compared ignoring case, in the order "ceiling", "window", "glass", "trim"; anything else Other.
ERoomPiece MaterialRoleOf(const std::string& PieceName);
