/*
 * Turns raw body bytes into event names and hands them to another thread. Each Serialize call adds
 * its bytes to Pending, ParseEventStream cuts off the complete blocks, and CollectEventNames reads
 * their lines. Each name then travels in its own posted task, so the callback never runs inside
 * Serialize.
 */
#include "Platform/LumivaleEventStream.h"

#include <memory>
#include <string_view>

#include "Core/Utf8.h"
#include "Loop/GameThreadTasks.h"

namespace {

// Where the first block ends and how long its separator is; npos when no block is complete.
std::pair<size_t, size_t> FindBlockEnd(const std::vector<uint8_t>& Bytes) {
  for (size_t i = 0; i + 1 < Bytes.size(); ++i) {
    if (Bytes[i] == '\n' && Bytes[i + 1] == '\n') return {i, 2};
    // For "a", CR LF CR LF this gives {1, 4}: the block is one byte long and five bytes leave the
    // buffer.
    if (i + 3 < Bytes.size() && Bytes[i] == '\r' && Bytes[i + 1] == '\n' && Bytes[i + 2] == '\r' && Bytes[i + 3] == '\n')
      return {i, 4};
  }
  return {std::string::npos, 0};
}

void CollectEventNames(std::string_view Block, std::vector<std::string>& Names) {
  constexpr std::string_view Field = "event:";
  size_t Start = 0;
  while (Start < Block.size()) {
    size_t End = Block.find_first_of("\r\n", Start);
    if (End == std::string_view::npos) End = Block.size();
    const std::string_view Line = Block.substr(Start, End - Start);
    if (StartsWithIgnoreCaseAscii(Line, Field)) Names.push_back(TrimBlanks(Line.substr(Field.size())));
    // CR LF, CR and LF each end a line; the empty lines between them are skipped by the loop.
    Start = End + 1;
  }
}

}  // namespace

std::vector<std::string> ParseEventStream(std::vector<uint8_t>& Pending, const uint8_t* NewBytes, size_t Size) {
  if (Size > 0) Pending.insert(Pending.end(), NewBytes, NewBytes + Size);
  std::vector<std::string> Names;
  while (Pending.size() > 1) {
    const auto [End, SeparatorLength] = FindBlockEnd(Pending);
    if (End == std::string::npos) break;
    size_t BlockLength = End;
    // One zero byte right before the separator is left out of the text; the erase still counts
    // from End, so it leaves Pending too.
    if (BlockLength > 0 && Pending[BlockLength - 1] == 0) --BlockLength;
    // Copied before the erase, which would invalidate a view into Pending.
    const std::string Block =
        MakeValidUtf8(std::string_view(reinterpret_cast<const char*>(Pending.data()), BlockLength));
    Pending.erase(Pending.begin(), Pending.begin() + static_cast<std::ptrdiff_t>(End + SeparatorLength));
    CollectEventNames(Block, Names);
  }
  return Names;
}

void FLumivaleEventStream::Serialize(const uint8_t* Data, size_t Size) {
  for (std::string& Name : ParseEventStream(Pending, Data, Size)) {
    // The task holds copies, so it needs nothing of this stream when it runs.
    FGameThreadTasks::Post([Weak = Handle, OnEvent = OnEvent, Name = std::move(Name)] {
      const FLumivaleRequestHandlePtr Owner = Weak.lock();
      if (Owner && !Owner->Cancelled && OnEvent) OnEvent(Name);
    });
  }
}
