#pragma once
// printf-style formatting into a string, for the program's fixed journal and engine texts.
#include <cstdio>
#include <string>

template <class... TValues>
std::string Printf(const char* Pattern, TValues... Values) {
  const int Size = std::snprintf(nullptr, 0, Pattern, Values...);
  if (Size <= 0) return {};
  std::string Text(static_cast<std::size_t>(Size) + 1, '\0');
  std::snprintf(Text.data(), Text.size(), Pattern, Values...);
  Text.pop_back();
  return Text;
}
