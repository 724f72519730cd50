#pragma once
// The modal card in which the person describes a problem: a title, a text box of at most 4,000
// characters, a status line, and Cancel and Send. A view only: the game mode hears Send (with
// the text trimmed) and Cancel, and tells it of a send under way and of a failure through its
// setters. While sending, the text is read-only and neither button does anything. Game thread only.
#include <functional>
#include <memory>
#include <string>

#include "Slate/Events.h"
#include "Slate/Widgets/CompoundWidget.h"

class SMultiLineEditableTextBox;
class STextBlock;

class SLumivaleReportCard : public SCompoundWidget {
 public:
  using FOnSend = std::function<void(const std::string& Text)>;
  static constexpr long long MaxCharacters = 4000;

  SLATE_BEGIN_ARGS(SLumivaleReportCard) {}
  SLATE_ARGUMENT(std::string, Title)
  SLATE_EVENT(FOnSend, OnSend)
  SLATE_EVENT(FSimpleDelegate, OnCancel)
  SLATE_END_ARGS()

  void Construct(const FArguments& InArgs);

  // The card's focus widget, so that typing starts at once.
  std::shared_ptr<SMultiLineEditableTextBox> GetTextBox() const { return TextBox; }
  void SetSending(bool bInSending) { bSending = bInSending; }
  bool IsSending() const { return bSending; }
  // Empty: the status line is collapsed; otherwise shown, not hit-testable.
  void SetStatus(const std::string& Text);
  std::string GetStatus() const;

 private:
  FReply HandleSend();
  void HandleCancel();

  std::shared_ptr<SMultiLineEditableTextBox> TextBox;
  std::shared_ptr<STextBlock> StatusLine;
  bool bSending = false;
  FOnSend OnSend;
  FSimpleDelegate OnCancel;
};
