/*
 * Turns the bytes of an answer into text and a failed answer into a message.
 */
#include "Platform/LumivaleResponse.h"

#include "Json/Json.h"

std::string FLumivaleResponse::BodyText() const {
  size_t Size = Body.size();
  // Drops one zero at most; a second one before it stays.
  if (Size > 0 && Body[Size - 1] == 0) --Size;
  return std::string(Body.begin(), Body.begin() + static_cast<std::ptrdiff_t>(Size));
}

std::string ErrorTextOf(const FLumivaleResponse& Response) {
  if (const auto Object = FJson::ParseObject(Response.BodyText())) {
    if (const FJsonValue* Message = FJson::Find(*Object, "message")) {
      // A message without a text form falls through to Error.
      if (const auto Text = FJson::AsText(*Message)) return *Text;
    }
  }
  if (!Response.Error.empty()) return Response.Error;
  return "HTTP " + std::to_string(Response.Status);
}
