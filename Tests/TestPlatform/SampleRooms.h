#pragma once
// Interior models made in code: rooms whose walls, ceiling, windows and glass are tagged room
// parts, on a floor slab, with a piece of furniture as the model itself. The same parts serve
// the room's own tests (in the world's z-up centimetres) and the test platform's exports (as
// binary glTF in y-up metres).
#include <string>
#include <vector>

#include "GlbBuilder.h"

struct FSampleRoomPart {
  enum class EKind { Model, Slab, Room };
  std::string Name;
  float Min[3];  // world centimetres, z up
  float Max[3];
  EKind Kind = EKind::Room;
  std::string Face;   // room parts only
  std::string Piece;  // "", "ceiling", "window", "glass", "trim"
};

struct FSampleRoom {
  std::string Name;
  std::vector<FSampleRoomPart> Parts;
};

namespace SampleRooms {
// Inner space x -200..200, y -150..150, floor 0, ceiling 260, walls 20 thick; a sofa against the
// +x wall (x 110..190, y -90..90, 80 high); a window with glass in the -y wall (x -80..80,
// z 90..200); the ceiling has no face.
FSampleRoom Closed();
// The closed room without its -x wall.
FSampleRoom OpenOnOneSide();
// An L-shaped plan: the closed room's rectangle without its +x/+y quarter; the inner corner's
// walls carry the face names of the outer walls they run parallel to ("back" and "right").
FSampleRoom LShaped();
}  // namespace SampleRooms

// The room as a binary glTF model: scene extras "korvix_indoors" version 1, room parts and the
// slab as nodes of their own left out of the model's bounds.
FGlbModel RoomGlb(const FSampleRoom& Room, const float (&BaseColor)[4]);
