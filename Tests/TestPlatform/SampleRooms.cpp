/*
 * Describes rooms as lists of axis-aligned boxes in world centimetres and converts such a list
 * into a glTF model. The closed and the open room share one parts list and differ by a single
 * wall, while the L-shaped room has its own. In the conversion furniture becomes the model's body,
 * and slabs and room parts become separate tagged nodes.
 */
#include "SampleRooms.h"

#include <algorithm>

#include <nlohmann/json.hpp>

namespace {

using EKind = FSampleRoomPart::EKind;

// Box must hold six numbers, the minimum x, y, z and then the maximum, since they are read by
// position without a count check.
FSampleRoomPart Wall(const std::string& Name, const std::string& Face, std::initializer_list<float> Box, const std::string& Piece = "") {
  const float* B = Box.begin();
  return {Name, {B[0], B[1], B[2]}, {B[3], B[4], B[5]}, EKind::Room, Face, Piece};
}

// Four wall pieces frame an opening of x -80 to 80 and z 90 to 200. The sill and head take 5 cm
// each, leaving z 95 to 195 for the glass, which sits in the middle of the wall's thickness.
std::vector<FSampleRoomPart> Common() {
  return {
      {"Floor", {-200, -150, -15}, {200, 150, 0}, EKind::Slab, "", ""},
      {"Sofa", {110, -90, 0}, {190, 90, 80}, EKind::Model, "", ""},
      Wall("Back wall", "back", {200, -170, 0, 220, 170, 260}),
      Wall("Right wall", "right", {-200, 150, 0, 200, 170, 260}),
      Wall("Window wall below", "window", {-200, -170, 0, 200, -150, 90}),
      Wall("Window wall above", "window", {-200, -170, 200, 200, -150, 260}),
      Wall("Window wall left", "window", {-200, -170, 90, -80, -150, 200}),
      Wall("Window wall right", "window", {80, -170, 90, 200, -150, 200}),
      Wall("Window sill", "window", {-80, -170, 90, 80, -150, 95}, "window"),
      Wall("Window head", "window", {-80, -170, 195, 80, -150, 200}, "window"),
      Wall("Glass", "window", {-78, -161, 95, 78, -159, 195}, "glass"),
      Wall("Ceiling", "", {-220, -170, 260, 220, 170, 275}, "ceiling"),
  };
}

}  // namespace

FSampleRoom SampleRooms::Closed() {
  FSampleRoom Room{"Studio room", Common()};
  // The shared list leaves the -x side open; this wall closes it.
  Room.Parts.push_back(Wall("Front wall", "front", {-220, -170, 0, -200, 170, 260}));
  return Room;
}

FSampleRoom SampleRooms::OpenOnOneSide() { return {"Open studio", Common()}; }

// Two slabs make the L: the full length for y below 0, and only the x below 0 half for y above it.
FSampleRoom SampleRooms::LShaped() {
  FSampleRoom Room{"Corner studio", {}};
  Room.Parts = {
      {"Floor", {-200, -150, -15}, {200, 0, 0}, EKind::Slab, "", ""},
      {"Floor leg", {-200, 0, -15}, {0, 150, 0}, EKind::Slab, "", ""},
      {"Desk", {110, -130, 0}, {190, -20, 75}, EKind::Model, "", ""},
      // The inner corner first: the outer walls of the same names come later and win.
      Wall("Inner wall along y", "back", {0, 0, 0, 20, 170, 260}),
      Wall("Inner wall along x", "right", {0, 0, 0, 220, 20, 260}),
      Wall("Back wall", "back", {200, -170, 0, 220, 0, 260}),
      Wall("Right wall", "right", {-220, 150, 0, 0, 170, 260}),
      Wall("Window wall", "window", {-220, -170, 0, 220, -150, 260}),
      Wall("Front wall", "front", {-220, -170, 0, -200, 170, 260}),
      Wall("Ceiling", "", {-220, -170, 260, 220, 170, 275}, "ceiling"),
  };
  return Room;
}

FGlbModel RoomGlb(const FSampleRoom& Room, const float (&BaseColor)[4]) {
  FGlbModel Model{Room.Name, {}, {BaseColor[0], BaseColor[1], BaseColor[2], BaseColor[3]}, R"({"korvix_indoors": {"version": 1}})", {}};
  for (const FSampleRoomPart& Part : Room.Parts) {
    // World (x, y, z) cm is glTF (-z, x, y) m, so glTF x = y, y = z, z = -x.
    const FGlbBox Box{{Part.Min[1] / 100, Part.Min[2] / 100, -Part.Max[0] / 100}, {Part.Max[1] / 100, Part.Max[2] / 100, -Part.Min[0] / 100}};
    // Furniture goes into the body mesh, so it gets BaseColor and no extras. The sofa's x 110 to
    // 190 becomes z -1.9 to -1.1.
    if (Part.Kind == EKind::Model) {
      Model.Boxes.push_back(Box);
      continue;
    }
    nlohmann::json Extras = {{"excludeFromBounds", true}};
    if (Part.Kind == EKind::Slab) {
      Extras["korvix_type_id"] = 18;
    } else {
      // Both keys are written even when empty: the ceiling has no face, and plain walls have no
      // piece.
      Extras["korvix_room"] = {{"face", Part.Face}, {"piece", Part.Piece}};
    }
    // The translation stays zero and there is no parent, because the box already holds its place
    // in the room.
    Model.Parts.push_back({Part.Name, {Box}, Extras.dump(), Part.Piece == "glass"});
  }
  return Model;
}
