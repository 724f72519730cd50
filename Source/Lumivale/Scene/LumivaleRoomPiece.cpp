/*
 * Finds a part's role by a case-blind search through a four-row table; a name matching no row, the
 * empty one included, gives Other.
 */
#include "Scene/LumivaleRoomPiece.h"

#include "Json/Json.h"

ERoomPiece MaterialRoleOf(const std::string& PieceName) {
  struct FRole {
    const char* Name;
    ERoomPiece Role;
  };
  for (const FRole& R : {FRole{"ceiling", ERoomPiece::Ceiling}, FRole{"window", ERoomPiece::Window}, FRole{"glass", ERoomPiece::Glass}, FRole{"trim", ERoomPiece::Trim}})
    if (FJson::EqualsIgnoreCase(PieceName, R.Name)) return R.Role;
  return ERoomPiece::Other;
}
