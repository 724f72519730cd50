#pragma once
// The full-window sign-in screen: the background movie and over it one card with the brand
// header, user name and password (with a show-password eye), keep signed in, sign in, the Google
// button, the create-account and explore-demos links, an error and a hint line, the server badge,
// a server choice revealed by five quick clicks on the year, and the footer. A view: it reports
// every action through its events and changes only through its setters. Game thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Screens/LumivaleScreen.h"
#include "Slate/Widgets/CompoundWidget.h"

class SEditableTextBox;
class SCheckBox;
class SVerticalBox;
class SLumivaleSentence;
struct FSlateBrush;


// The maker's web site in the person's browser (the footer and the model list's link); nothing
// when it is empty. Only web addresses are handed to the browser.
void OpenWebsite(const std::string& Website);

// "serverBadgeDevelopment" / "serverBadgeTest" for those names (ignoring case), else empty.
std::string ServerBadgeText(const std::string& ServerName);
// "serverDevelopment" / "serverTest", else "serverProduction".
std::string ServerNameText(const std::string& ServerName);

class SLumivaleSignIn : public SCompoundWidget, public ILumivaleScreen {
 public:
  using FOnSignIn = std::function<void(const std::string& User, const std::string& Password, bool bKeep)>;
  using FOnServerChosen = std::function<void(const std::string& ServerName)>;
  using FOnKeep = std::function<void(bool bKeep)>;

  SLATE_BEGIN_ARGS(SLumivaleSignIn) {}
  SLATE_ARGUMENT(std::string, Email)
  SLATE_ARGUMENT(std::shared_ptr<const FSlateBrush>, Logo)
  SLATE_ARGUMENT(std::string, Version)
  SLATE_ARGUMENT(std::string, Website)
  SLATE_ARGUMENT(std::vector<std::string>, Servers)
  SLATE_ARGUMENT(std::string, Server)
  SLATE_EVENT(FOnServerChosen, OnServerChosen)
  SLATE_ARGUMENT(std::optional<bool>, KeepSignedIn)
  SLATE_ARGUMENT(std::shared_ptr<SWidget>, Background)
  SLATE_EVENT(FOnSignIn, OnSignIn)
  SLATE_EVENT(FSimpleDelegate, OnExploreDemos)
  SLATE_EVENT(FOnKeep, OnSignInWithGoogle)
  SLATE_EVENT(FOnKeep, OnCreateAccount)
  SLATE_EVENT(FSimpleDelegate, OnCancelBrowserSignIn)
  SLATE_END_ARGS()

  void Construct(const FArguments& InArgs);

  // Flag set: the text goes to the hint line, the error line is emptied; clear: the reverse.
  void SetMessage(const std::string& Text, bool bFlag) override;
  // The user-name box while it is empty, else the password box.
  std::shared_ptr<SWidget> GetFocusTarget() override;

  void SetBusy(bool bInBusy) { bBusy = bInBusy; }
  void SetError(const std::string& Text);
  void SetWaitingForBrowser(bool bWaiting);

  // For the game mode's tests and the harness: what the form holds now.
  const std::shared_ptr<SEditableTextBox>& GetUserBox() const { return UserBox; }
  const std::shared_ptr<SEditableTextBox>& GetPasswordBox() const { return PasswordBox; }
  std::string GetErrorText() const;
  std::string GetHintText() const;
  bool IsBusy() const { return bBusy; }
  bool IsWaitingForBrowser() const { return bWaitingForBrowser; }
  bool IsServerChoiceShown() const;

 private:
  void Submit();
  bool ReadKeep() const;
  void OnGoogleClicked();
  void OnCreateAccountClicked();
  void OnFooterClicked();
  std::shared_ptr<SWidget> MakeServerChoice(const std::vector<std::string>& Servers, const std::string& Current);
  void TogglePassword();

  FOnSignIn OnSignIn;
  FOnServerChosen OnServerChosen;
  std::shared_ptr<SVerticalBox> ServerBlock;
  int32_t FooterClicks = 0;
  double LastFooterClick = 0;
  std::shared_ptr<SEditableTextBox> UserBox;
  std::shared_ptr<SEditableTextBox> PasswordBox;
  bool bShowPassword = false;
  std::shared_ptr<SWidget> EyeButton;
  std::shared_ptr<SCheckBox> KeepBox;
  std::shared_ptr<SLumivaleSentence> ErrorLine;
  std::shared_ptr<SLumivaleSentence> HintLine;
  bool bBusy = false;
  bool bWaitingForBrowser = false;
  FOnKeep OnSignInWithGoogle;
  FOnKeep OnCreateAccount;
  FSimpleDelegate OnCancelBrowserSignIn;
};
