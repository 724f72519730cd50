/*
 * Packs mesh distance fields into textures that a shader can read. Gather collects the fields of
 * the given components, has RebuildAtlas redo the brick atlas and the indirection table when the
 * set of fields changed, and then writes one record for each of the nearest objects into a float
 * buffer. Bind hands the three textures and the counts to a program, so Gather has to run first.
 * Entries ties the steps together: it refers to each field weakly and remembers where that field's
 * table starts, which the object records repeat.
 */
#include "Render/DistanceFieldLighting.h"

#include <algorithm>
#include <cstring>

#include "Render/GlProgram.h"
#include "Scene/DistanceFieldVolumeData.h"
#include "Scene/StaticMeshComponent.h"

namespace {

// The inverse of the linear part of a transform's matrix, row by row.
bool Invert3x3(const double M[3][3], double Out[3][3]) {
  const double Det = M[0][0] * (M[1][1] * M[2][2] - M[1][2] * M[2][1]) - M[0][1] * (M[1][0] * M[2][2] - M[1][2] * M[2][0]) +
                     M[0][2] * (M[1][0] * M[2][1] - M[1][1] * M[2][0]);
  // A zero scale on one axis gives a determinant of 0, and scales of 1e-7 on all three give 1e-21;
  // Gather skips such objects.
  if (std::abs(Det) < 1e-20) return false;
  const double I = 1.0 / Det;
  // Adjugate over determinant: the cofactors are written to transposed places.
  Out[0][0] = (M[1][1] * M[2][2] - M[1][2] * M[2][1]) * I;
  Out[0][1] = (M[0][2] * M[2][1] - M[0][1] * M[2][2]) * I;
  Out[0][2] = (M[0][1] * M[1][2] - M[0][2] * M[1][1]) * I;
  Out[1][0] = (M[1][2] * M[2][0] - M[1][0] * M[2][2]) * I;
  Out[1][1] = (M[0][0] * M[2][2] - M[0][2] * M[2][0]) * I;
  Out[1][2] = (M[0][2] * M[1][0] - M[0][0] * M[1][2]) * I;
  Out[2][0] = (M[1][0] * M[2][1] - M[1][1] * M[2][0]) * I;
  Out[2][1] = (M[0][1] * M[2][0] - M[0][0] * M[2][1]) * I;
  Out[2][2] = (M[0][0] * M[1][1] - M[0][1] * M[1][0]) * I;
  return true;
}

GLuint MakeBufferTexture(GLuint& Buffer, GLenum Format) {
  glGenBuffers(1, &Buffer);
  glBindBuffer(GL_TEXTURE_BUFFER, Buffer);
  glBufferData(GL_TEXTURE_BUFFER, 16, nullptr, GL_DYNAMIC_DRAW);
  GLuint Texture = 0;
  glGenTextures(1, &Texture);
  glBindTexture(GL_TEXTURE_BUFFER, Texture);
  // The texture refers to the buffer object, not to its present storage, so UploadBufferTexture
  // can resize the buffer without attaching it again.
  glTexBuffer(GL_TEXTURE_BUFFER, Format, Buffer);
  glBindTexture(GL_TEXTURE_BUFFER, 0);
  glBindBuffer(GL_TEXTURE_BUFFER, 0);
  return Texture;
}

// A buffer texture's bytes, in a buffer whose size keeps the same shape whatever it holds. A
// software driver builds each shader for the size class of the textures bound to it (whether a
// side is a power of two and, for a buffer, bits of its byte count it reads as a mip count), so
// a field or an object more would build every material's shader again. Multiples of 512 plus
// 768: never a power of two, bit 8 always set.
void UploadBufferTexture(GLuint Buffer, const void* Data, std::size_t Bytes, GLenum Usage) {
  // 512 bytes give 1280 and 513 give 1792. The space past Bytes is never written, so a shader must
  // stay within the counts it is given.
  const std::size_t Size = (Bytes + 511) / 512 * 512 + 768;
  glBindBuffer(GL_TEXTURE_BUFFER, Buffer);
  glBufferData(GL_TEXTURE_BUFFER, static_cast<GLsizeiptr>(Size), nullptr, Usage);
  glBufferSubData(GL_TEXTURE_BUFFER, 0, static_cast<GLsizeiptr>(Bytes), Data);
  glBindBuffer(GL_TEXTURE_BUFFER, 0);
}

}  // namespace

FDistanceFieldLighting::~FDistanceFieldLighting() {
  if (Atlas) glDeleteTextures(1, &Atlas);
  if (IndirectionTexture) glDeleteTextures(1, &IndirectionTexture);
  if (ObjectTexture) glDeleteTextures(1, &ObjectTexture);
  if (IndirectionBuffer) glDeleteBuffers(1, &IndirectionBuffer);
  if (ObjectBuffer) glDeleteBuffers(1, &ObjectBuffer);
}

// Atlas brick numbers and each live entry's FirstCell are assigned anew here, which makes earlier
// object records stale. Gather therefore calls this before it writes its records.
void FDistanceFieldLighting::RebuildAtlas() {
  // Every live field gets its bricks a place in the atlas and its table a run of the buffer,
  // the table's entries rewritten to atlas brick numbers.
  std::vector<uint8_t> Bricks;
  std::vector<uint32_t> Cells;
  uint32_t NextBrick = 0;
  for (auto& [Key, Entry] : Entries) {
    // Holding the shared pointer keeps the field alive while its bricks are copied.
    const std::shared_ptr<const FDistanceFieldVolumeData> Field = Entry.Field.lock();
    if (!Field) continue;
    const FSparseDistanceFieldMip& Mip = Field->Mips[0];
    const int32_t* N = Mip.IndirectionDimensions;
    Entry.FirstCell = static_cast<uint32_t>(Cells.size());
    for (int32_t Z = 0; Z < N[2]; ++Z)
      for (int32_t Y = 0; Y < N[1]; ++Y)
        for (int32_t X = 0; X < N[0]; ++X) {
          const uint32_t Local = Field->BrickOf(Mip, X, Y, Z);
          const uint8_t* Data = Field->BrickData(Mip, Local);
          // Local numbers start from 0 in each field. If the earlier fields hold 100 bricks, local
          // brick 3 becomes 103; a cell without data is marked invalid.
          Cells.push_back(Data ? NextBrick + Local : FDistanceFieldVolumeData::InvalidBrick);
        }
    for (int32_t B = 0; B < Mip.NumDistanceFieldBricks; ++B) {
      const uint8_t* Data = Field->BrickData(Mip, static_cast<uint32_t>(B));
      // A brick without data still takes up its place, filled with 255, or the numbers of all
      // later bricks would shift.
      if (Data) Bricks.insert(Bricks.end(), Data, Data + FDistanceFieldVolumeData::BrickBytes);
      else Bricks.insert(Bricks.end(), FDistanceFieldVolumeData::BrickBytes, 255);
    }
    NextBrick += static_cast<uint32_t>(Mip.NumDistanceFieldBricks);
  }
  // Without any field the table still holds one entry, marked invalid.
  if (Cells.empty()) Cells.push_back(FDistanceFieldVolumeData::InvalidBrick);

  // Texels: brick b sits at ((b % X), (b / X) % Y, b / (X Y)) times 8.
  constexpr int32_t PerLayer = AtlasBricksX * AtlasBricksY;
  // Layers in powers of two: the driver builds its shaders for whether a side is one.
  AtlasLayers = 1;
  while (static_cast<uint32_t>(AtlasLayers) * PerLayer < NextBrick) AtlasLayers *= 2;
  // A brick is 8 texels to a side. If three layers are needed, the loop above stops at four, and
  // the unused bricks keep the 255 that Texels is filled with.
  const int32_t W = AtlasBricksX * 8, H = AtlasBricksY * 8, D = AtlasLayers * 8;
  std::vector<uint8_t> Texels(static_cast<std::size_t>(W) * H * D, 255);
  for (uint32_t B = 0; B < NextBrick; ++B) {
    const int32_t Bx = static_cast<int32_t>(B % AtlasBricksX) * 8, By = static_cast<int32_t>((B / AtlasBricksX) % AtlasBricksY) * 8,
                  Bz = static_cast<int32_t>(B / PerLayer) * 8;
    // Within a brick x runs fastest, then y, then z: row 2 of slice 1 starts at 8 * 2 + 64 * 1 =
    // 80.
    const uint8_t* Source = &Bricks[static_cast<std::size_t>(B) * FDistanceFieldVolumeData::BrickBytes];
    for (int32_t Z = 0; Z < 8; ++Z)
      for (int32_t Y = 0; Y < 8; ++Y)
        std::memcpy(&Texels[(static_cast<std::size_t>(Bz + Z) * H + (By + Y)) * W + Bx], Source + 8 * Y + 64 * Z, 8);
  }
  if (!Atlas) glGenTextures(1, &Atlas);
  glBindTexture(GL_TEXTURE_3D, Atlas);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage3D(GL_TEXTURE_3D, 0, GL_R8, W, H, D, 0, GL_RED, GL_UNSIGNED_BYTE, Texels.data());
  // The unpack alignment is context state shared with other uploads, so GL's default of 4 is put
  // back.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  for (GLenum Wrap : {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T, GL_TEXTURE_WRAP_R}) glTexParameteri(GL_TEXTURE_3D, Wrap, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_3D, 0);

  if (!IndirectionTexture) IndirectionTexture = MakeBufferTexture(IndirectionBuffer, GL_R32UI);
  UploadBufferTexture(IndirectionBuffer, Cells.data(), Cells.size() * 4, GL_STATIC_DRAW);
}

// The atlas is rebuilt only when a field appears or expires, but the records are written afresh on
// each call, since they are relative to Origin and follow the components' transforms.
void FDistanceFieldLighting::Gather(const std::vector<const UStaticMeshComponent*>& Components, const FVector& Origin) {
  struct FObject {
    const UStaticMeshComponent* Component;
    std::shared_ptr<const FDistanceFieldVolumeData> Field;
    double Distance;
  };
  std::vector<FObject> Found;
  bool bChanged = false;
  for (const UStaticMeshComponent* Component : Components) {
    const UStaticMesh* Mesh = Component ? Component->GetStaticMesh() : nullptr;
    // The conditional yields a temporary shared pointer, and binding it to a const reference keeps
    // it alive for this pass of the loop.
    const std::shared_ptr<const FDistanceFieldVolumeData>& Field = Mesh ? Mesh->GetDistanceField() : nullptr;
    if (!Field || !Field->bLocalSpaceMeshBoundsValid) continue;
    // Components that share a field share one entry, so its bricks are stored once.
    if (!Entries.count(Field.get())) {
      Entries[Field.get()] = {Field, 0};
      bChanged = true;
    }
    const FBox Bounds = Component->GetWorldBounds();
    // Distance from Origin to the bounding sphere, negative when Origin is inside it: a centre 500
    // away with an extent of (30, 40, 0), length 50, gives 450. Invalid bounds count as 0.
    Found.push_back({Component, Field, Bounds.bIsValid ? (Bounds.GetCenter() - Origin).Size() - Bounds.GetExtent().Size() : 0});
  }
  for (auto It = Entries.begin(); It != Entries.end();) {
    if (It->second.Field.expired()) {
      It = Entries.erase(It);
      bChanged = true;
    } else {
      ++It;
    }
  }
  if (bChanged || !Atlas) RebuildAtlas();

  // The nearest objects survive the cut below; a stable sort keeps equal distances in the order of
  // Components, so the same input gives the same choice.
  std::stable_sort(Found.begin(), Found.end(), [](const FObject& A, const FObject& B) { return A.Distance < B.Distance; });
  if (Found.size() > static_cast<std::size_t>(MaxObjects)) Found.resize(MaxObjects);
  Objects.assign(Found.size() * TexelsPerObject * 4, 0.0f);
  // Counts the records written, not the objects visited: when a matrix cannot be inverted, the
  // next object takes that slot and no gap is left.
  ObjectCount = 0;
  for (const FObject& Object : Found) {
    const FDistanceFieldVolumeData& Field = *Object.Field;
    const FSparseDistanceFieldMip& Mip = Field.Mips[0];
    const FVector Min = Field.LocalSpaceMeshBoundsMin.ToVector(), Max = Field.LocalSpaceMeshBoundsMax.ToVector();
    const FVector Centre = (Min + Max) * 0.5, Half = (Max - Min) * 0.5;
    // Scales the longest half side to 1: half sides of 50, 20 and 10 give 0.02 and become 1, 0.4
    // and 0.2. The 1e-6 prevents a division by zero for a mesh without size.
    const double LocalToVolume = 1.0 / std::max({Half.X, Half.Y, Half.Z, 1e-6});
    // Camera-relative world to mesh space: local = A^-1 (p + Origin - t), A = rotation times scale.
    const FTransform& T = Object.Component->GetComponentTransform();
    double A[3][3], Inverse[3][3];
    const FVector Axes[3] = {T.Rotation.RotateVector({T.Scale3D.X, 0, 0}), T.Rotation.RotateVector({0, T.Scale3D.Y, 0}),
                             T.Rotation.RotateVector({0, 0, T.Scale3D.Z})};
    // Axes[0], Axes[1] and Axes[2] become the columns of A.
    for (int Row = 0; Row < 3; ++Row)
      for (int Column = 0; Column < 3; ++Column) A[Row][Column] = Column == 0 ? (Row == 0 ? Axes[0].X : Row == 1 ? Axes[0].Y : Axes[0].Z)
                                                                : Column == 1 ? (Row == 0 ? Axes[1].X : Row == 1 ? Axes[1].Y : Axes[1].Z)
                                                                              : (Row == 0 ? Axes[2].X : Row == 1 ? Axes[2].Y : Axes[2].Z);
    if (!Invert3x3(A, Inverse)) continue;
    const FVector Shift = Origin - T.Translation;
    float* O = &Objects[static_cast<std::size_t>(ObjectCount) * TexelsPerObject * 4];
    const double C[3] = {Centre.X, Centre.Y, Centre.Z};
    for (int Row = 0; Row < 3; ++Row) {
      // volume = ((A^-1 (p + Shift)) - centre) * LocalToVolume
      const double Offset = Inverse[Row][0] * Shift.X + Inverse[Row][1] * Shift.Y + Inverse[Row][2] * Shift.Z - C[Row];
      O[Row * 4 + 0] = static_cast<float>(Inverse[Row][0] * LocalToVolume);
      O[Row * 4 + 1] = static_cast<float>(Inverse[Row][1] * LocalToVolume);
      O[Row * 4 + 2] = static_cast<float>(Inverse[Row][2] * LocalToVolume);
      O[Row * 4 + 3] = static_cast<float>(Offset * LocalToVolume);
    }
    // One factor has to serve all directions, so under uneven scaling the largest axis is taken. A
    // scale of 2 with LocalToVolume 0.02 makes one volume unit 100 world units.
    const double Scale = std::max({std::abs(T.Scale3D.X), std::abs(T.Scale3D.Y), std::abs(T.Scale3D.Z)});
    const float VolumeToWorld = static_cast<float>(Scale / LocalToVolume);
    const FVector3f& S = Mip.VolumeToVirtualUVScale;
    const FVector3f& Add = Mip.VolumeToVirtualUVAdd;
    // These rows fill texels 3 to 7 of the record, after the three matrix rows; the last is a
    // placeholder that the bounds overwrite below. FirstCell travels as a float, which is exact
    // for whole numbers up to 16777216.
    const float Rows[5][4] = {
        {S.X, S.Y, S.Z, VolumeToWorld},
        {Add.X, Add.Y, Add.Z, static_cast<float>(Entries[Object.Field.get()].FirstCell)},
        {static_cast<float>(Mip.IndirectionDimensions[0]), static_cast<float>(Mip.IndirectionDimensions[1]),
         static_cast<float>(Mip.IndirectionDimensions[2]), 0},
        {Mip.DistanceFieldToVolumeScaleBias.X, Mip.DistanceFieldToVolumeScaleBias.Y, 0, 0},
        {0, 0, 0, 0},
    };
    std::memcpy(O + 12, Rows, sizeof(Rows));
    // Where the field can matter: the component's bounds and the band the field encodes.
    const FBox Bounds = Object.Component->GetWorldBounds();
    const FVector BoundsCentre = Bounds.GetCenter() - Origin;
    // Half of the field's distance scale, in world units: 0.2 with VolumeToWorld 100 gives 10. It
    // widens the sphere stored in the last texel.
    const double Band = Mip.DistanceFieldToVolumeScaleBias.X * 0.5 * VolumeToWorld;
    O[28] = static_cast<float>(BoundsCentre.X);
    O[29] = static_cast<float>(BoundsCentre.Y);
    O[30] = static_cast<float>(BoundsCentre.Z);
    O[31] = static_cast<float>(Bounds.GetExtent().Size() + Band);
    ++ObjectCount;
  }
  if (!ObjectTexture) ObjectTexture = MakeBufferTexture(ObjectBuffer, GL_RGBA32F);
  // A texel is four floats, 16 bytes. At least one is uploaded even with no objects, and slots
  // left over from skipped objects are not sent.
  const std::size_t Bytes = std::max<std::size_t>(static_cast<std::size_t>(ObjectCount) * TexelsPerObject * 16, 16);
  // With nothing found Objects is empty, and the upload would read past its end.
  if (Objects.size() * 4 < Bytes) Objects.resize(Bytes / 4, 0.0f);
  UploadBufferTexture(ObjectBuffer, Objects.data(), Bytes, GL_STREAM_DRAW);
}

// Takes three texture units in a row from FirstUnit and leaves unit 0 active. The program must
// already be in use, because glUniform calls act on the current one.
void FDistanceFieldLighting::Bind(FGlProgram& Program, int FirstUnit) {
  glUniform1i(Program.Uniform("DFCount"), ObjectCount);
  glActiveTexture(GL_TEXTURE0 + FirstUnit);
  glBindTexture(GL_TEXTURE_3D, Atlas);
  glUniform1i(Program.Uniform("DFAtlas"), FirstUnit);
  glActiveTexture(GL_TEXTURE0 + FirstUnit + 1);
  glBindTexture(GL_TEXTURE_BUFFER, IndirectionTexture);
  glUniform1i(Program.Uniform("DFIndirection"), FirstUnit + 1);
  glActiveTexture(GL_TEXTURE0 + FirstUnit + 2);
  glBindTexture(GL_TEXTURE_BUFFER, ObjectTexture);
  glUniform1i(Program.Uniform("DFObjects"), FirstUnit + 2);
  glUniform1i(Program.Uniform("DFAtlasLayers"), AtlasLayers);
  glActiveTexture(GL_TEXTURE0);
}
