/*
 * Builds the JSON text of a problem report and cuts a long text down to its end.
 */
#include "Platform/LumivaleReportBody.h"

#include "Core/Utf8.h"
#include "Security/Base64.h"

std::string BuildReportBody(const std::string& Message, const FLumivaleJsonObject& Diagnostics,
                            const std::vector<FLumivaleReportAttachment>& Attachments) {
  FLumivaleJsonObject Body;
  Body["kind"] = "report";
  Body["message"] = Message;
  Body["diagnostics"] = Diagnostics;
  FLumivaleJsonObject List = FLumivaleJsonObject::array();
  for (const FLumivaleReportAttachment& Attachment : Attachments) {
    FLumivaleJsonObject Item;
    Item["name"] = Attachment.Name;
    Item["content_type"] = Attachment.ContentType;
    // The bytes decide the form: an attachment with neither bytes nor text is still listed, with
    // an empty "text".
    if (Attachment.Bytes.empty())
      Item["text"] = Attachment.Text;
    else
      Item["base64"] = FBase64::Encode(Attachment.Bytes, EBase64Alphabet::Standard);
    List.push_back(std::move(Item));
  }
  Body["attachments"] = std::move(List);
  return MakeJsonText(Body);
}

// The last 6 characters of "one\ntwo\nsix" are "wo\nsix", and the cut line goes too, leaving
// "six". With 7, "two" is whole but is dropped all the same.
std::string KeepTail(const std::string& Text, long long Count) {
  if (Count >= CodePointCount(Text)) return Text;
  const std::string_view Kept = LastCodePoints(Text, Count);
  const size_t LineFeed = Kept.find('\n');
  return std::string(LineFeed == std::string_view::npos ? Kept : Kept.substr(LineFeed + 1));
}
