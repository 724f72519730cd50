/*
 * Turns a glTF accessor index into a bounds-checked window on the model's bytes, and tells which
 * primitive modes hold triangles. ViewAccessor goes from accessor to buffer view to buffer,
 * checking each index before using it, then checks that the last element ends inside the view.
 * Nothing is copied: the result points into the model's buffer, so the model must outlive it.
 */
#include <algorithm>
#include <cstring>
#include <limits>

#include "Gltf/glTFRuntimeModel.h"

namespace glTFRuntimeDetail {
EglTFRuntimeLoadError ViewAccessor(const tinygltf::Model& Model, int Index, FAccessorView& Out) {
  if (Index < 0 || static_cast<std::size_t>(Index) >= Model.accessors.size()) return EglTFRuntimeLoadError::BadReference;
  const tinygltf::Accessor& A = Model.accessors[Index];
  if (A.sparse.isSparse || A.bufferView < 0) return EglTFRuntimeLoadError::AccessorOutOfRange;
  if (static_cast<std::size_t>(A.bufferView) >= Model.bufferViews.size()) return EglTFRuntimeLoadError::BadReference;
  const tinygltf::BufferView& View = Model.bufferViews[A.bufferView];
  if (View.buffer < 0 || static_cast<std::size_t>(View.buffer) >= Model.buffers.size()) return EglTFRuntimeLoadError::BadReference;
  const std::vector<unsigned char>& Data = Model.buffers[View.buffer].data;
  // The length is compared with what is left after the offset, because offset plus length could
  // wrap around.
  if (View.byteOffset > Data.size() || View.byteLength > Data.size() - View.byteOffset) return EglTFRuntimeLoadError::BufferViewOutOfRange;

  const int ComponentSize = tinygltf::GetComponentSizeInBytes(static_cast<uint32_t>(A.componentType));
  const int NumComponents = tinygltf::GetNumComponentsInType(static_cast<uint32_t>(A.type));
  if (ComponentSize <= 0 || NumComponents <= 0) return EglTFRuntimeLoadError::AccessorOutOfRange;
  const std::size_t ElementSize = static_cast<std::size_t>(ComponentSize) * NumComponents;
  const std::size_t Stride = View.byteStride ? View.byteStride : ElementSize;
  if (Stride < ElementSize && View.byteStride) return EglTFRuntimeLoadError::AccessorOutOfRange;
  if (A.count > 0) {
    // Offset + stride * (count - 1) + element size must stay within the view, without overflow.
    const std::size_t Room = View.byteLength;
    if (A.byteOffset > Room || ElementSize > Room - A.byteOffset) return EglTFRuntimeLoadError::AccessorOutOfRange;
    const std::size_t Left = Room - A.byteOffset - ElementSize;
    // With 12-byte elements, stride 16 and a 60-byte view, Left is 48 and 48 / 16 = 3, so at most
    // 4 elements fit.
    if ((A.count - 1) > Left / Stride) return EglTFRuntimeLoadError::AccessorOutOfRange;
  }
  // Out is written only after the last check, so a failed call leaves it as it was.
  Out.Data = Data.data() + View.byteOffset + A.byteOffset;
  Out.Count = A.count;
  Out.Stride = Stride;
  Out.ComponentType = A.componentType;
  Out.NumComponents = NumComponents;
  Out.bNormalized = A.normalized;
  return EglTFRuntimeLoadError::None;
}

bool IsTrianglePrimitive(const tinygltf::Primitive& Primitive) {
  // -1 is tinygltf's value for a mode not set; glTF's default is triangles.
  return Primitive.mode == TINYGLTF_MODE_TRIANGLES || Primitive.mode == TINYGLTF_MODE_TRIANGLE_STRIP ||
         Primitive.mode == TINYGLTF_MODE_TRIANGLE_FAN || Primitive.mode == -1;
}

}  // namespace glTFRuntimeDetail
