/*
 * Copies render targets into pixel buffers on the GPU and hands the pixels over later, once a
 * fence shows that the copy is done. Enqueue claims a free slot and stamps it with a rising index;
 * Drain takes the slots back in index order. A slot's buffer outlives its frames and is used
 * again, while its fence lasts for one copy. Both need the context that owns the buffers to be
 * current.
 */
#include "Render/ReadbackRing.h"

#include <epoxy/gl.h>

#include <cstring>

#include "Render/RenderTarget.h"

// A count of zero or less still gives one slot.
FReadbackRing::FReadbackRing(int32_t SlotCount, int32_t InWidth, int32_t InHeight) : Slots(static_cast<size_t>(std::max(SlotCount, 1))), Width(InWidth), Height(InHeight) {}

FReadbackRing::~FReadbackRing() {
  for (FSlot& Slot : Slots) {
    if (Slot.Fence) glDeleteSync(static_cast<GLsync>(Slot.Fence));
    if (Slot.Buffer) glDeleteBuffers(1, &Slot.Buffer);
  }
}

int32_t FReadbackRing::GetInFlight() const {
  int32_t Count = 0;
  for (const FSlot& Slot : Slots) Count += Slot.bInUse;
  return Count;
}

bool FReadbackRing::Enqueue(const FRenderTarget& Source, double Time) {
  // Slot buffers are allocated once for the ring's size, so a source of another size would not fit
  // them.
  if (Source.GetWidth() != Width || Source.GetHeight() != Height) return false;
  FSlot* Free = nullptr;
  for (FSlot& Slot : Slots) {
    if (!Slot.bInUse) { Free = &Slot; break; }
  }
  if (!Free) return false;
  const GLsizeiptr Bytes = static_cast<GLsizeiptr>(Width) * Height * 4;
  if (!Free->Buffer) {
    glGenBuffers(1, &Free->Buffer);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, Free->Buffer);
    // Storage is made on the slot's first use: a 1920 x 1080 ring takes 8,294,400 bytes for each
    // slot used.
    glBufferData(GL_PIXEL_PACK_BUFFER, Bytes, nullptr, GL_STREAM_READ);
  }
  glBindBuffer(GL_PIXEL_PACK_BUFFER, Free->Buffer);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, Source.GetFramebuffer());
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  // With a pack buffer bound, the null pointer means offset 0 in that buffer, not an address in
  // memory.
  glReadPixels(0, 0, Width, Height, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);  // into the buffer, not waiting
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  Free->Fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
  glFlush();  // the fence must reach the GPU, or a later poll could wait for ever
  Free->Time = Time;
  // The index rises only for accepted frames, so a dropped one leaves no gap.
  Free->Index = NextIndex++;
  Free->bInUse = true;
  return true;
}

std::vector<FReadbackFrame> FReadbackRing::Drain(bool bWait) {
  std::vector<FReadbackFrame> Frames;
  const size_t RowBytes = static_cast<size_t>(Width) * 4;
  for (;;) {
    FSlot* Oldest = nullptr;
    for (FSlot& Slot : Slots) {
      // Slots are reused in whatever order they fall free, so the index, not the position in the
      // vector, tells the age.
      if (Slot.bInUse && (!Oldest || Slot.Index < Oldest->Index)) Oldest = &Slot;
    }
    if (!Oldest) break;
    const GLsync Fence = static_cast<GLsync>(Oldest->Fence);
    const GLuint64 Timeout = bWait ? GL_TIMEOUT_IGNORED : 0;
    const GLenum State = bWait ? (glClientWaitSync(Fence, GL_SYNC_FLUSH_COMMANDS_BIT, Timeout), GL_ALREADY_SIGNALED)
                               : glClientWaitSync(Fence, 0, 0);
    if (State != GL_ALREADY_SIGNALED && State != GL_CONDITION_SATISFIED) break;  // later frames wait for it
    glDeleteSync(Fence);
    Oldest->Fence = nullptr;
    // The slot is freed before mapping, so every pass either frees one slot or leaves the loop.
    Oldest->bInUse = false;
    glBindBuffer(GL_PIXEL_PACK_BUFFER, Oldest->Buffer);
    const auto* Mapped = static_cast<const uint8_t*>(glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0, static_cast<GLsizeiptr>(RowBytes * Height), GL_MAP_READ_BIT));
    if (Mapped) {  // a buffer that cannot be mapped frees its slot without a frame
      FReadbackFrame Frame;
      Frame.Time = Oldest->Time;
      Frame.Index = Oldest->Index;
      Frame.Pixels.resize(RowBytes * Height);
      for (int32_t Row = 0; Row < Height; ++Row) {
        // OpenGL gives the bottom row first, so rows are copied in reverse: with Height 360,
        // output row 0 comes from mapped row 359.
        std::memcpy(&Frame.Pixels[static_cast<size_t>(Row) * RowBytes], Mapped + static_cast<size_t>(Height - 1 - Row) * RowBytes, RowBytes);
      }
      glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
      Frames.push_back(std::move(Frame));
    }
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  }
  return Frames;
}
