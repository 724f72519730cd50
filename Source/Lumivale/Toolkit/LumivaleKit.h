#pragma once
// The kit's building blocks: small factories of widget trees with the style set's looks, from
// which every screen, panel and card is composed. They keep no state; a missing style name
// falls back to the toolkit's default of that kind, an unbound event does nothing and the click
// is still answered handled. Texts are localised UTF-8; an icon name is empty for none.
// Game thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Slate/Widget.h"
#include "Slate/Widgets/Image.h"
#include "Slate/Widgets/TextBlock.h"
#include "Toolkit/LumivaleButton.h"

enum class ELumivaleButtonKind : uint8_t { Primary = 0, Ghost = 1, Link = 2, Row = 3, Tile = 4, Google = 5 };

using FOnStep = std::function<void(int32_t)>;

// The button style and label text style of a kind; any value outside the table is Ghost.
const std::string& ButtonStyleOfKind(ELumivaleButtonKind Kind);
const std::string& LabelStyleOfKind(ELumivaleButtonKind Kind);

std::shared_ptr<STextBlock> MakeText(const std::string& StyleName, TAttribute<std::string> Text);
std::shared_ptr<SImage> MakeIcon(const std::string& IconName);
std::shared_ptr<SWidget> MakeThrobber(bool bOnButton);
std::shared_ptr<SLumivaleButton> MakeStyledButton(const std::string& ButtonStyleName, FOnClicked OnClicked, std::shared_ptr<SWidget> Content);
std::shared_ptr<SWidget> MakeButtonContent(TAttribute<std::string> Label, const std::string& IconName, const std::string& TextStyleName,
                                           TAttribute<bool> Busy);
std::shared_ptr<SLumivaleButton> MakeButton(ELumivaleButtonKind Kind, TAttribute<std::string> Label, FOnClicked OnClicked,
                                            const std::string& IconName = "", TAttribute<bool> Busy = false);
std::shared_ptr<SLumivaleButton> MakeButtonAround(ELumivaleButtonKind Kind, std::shared_ptr<SWidget> Content, FOnClicked OnClicked);
std::shared_ptr<SLumivaleButton> MakeIconButton(TAttribute<std::string> IconName, const std::string& AccessibleText, FOnClicked OnClicked,
                                                TAttribute<bool> Highlighted = false);
std::shared_ptr<SLumivaleButton> MakeStepButton(FOnStep OnStep, int32_t StepValue, const std::string& IconName);
std::shared_ptr<SLumivaleButton> MakeBarButton(TAttribute<std::string> IconName, TAttribute<std::string> Label, TAttribute<bool> Checked,
                                               FOnClicked OnClicked);
std::shared_ptr<SLumivaleButton> MakeValueRow(const std::string& IconName, TAttribute<std::string> Label, const std::string& Value, bool bDanger,
                                              FOnClicked OnClicked);
std::shared_ptr<SWidget> MakeDivider();
std::shared_ptr<SWidget> MakeBarDivider();
std::shared_ptr<SWidget> MakeRow(TAttribute<std::string> Label, std::shared_ptr<SWidget> Control);
std::shared_ptr<SWidget> MakeSection(TAttribute<std::string> Title, std::shared_ptr<SWidget> Content);
std::shared_ptr<SWidget> MakeLabelledColumn(const std::string& Label, std::shared_ptr<SWidget> Content);
std::shared_ptr<SWidget> MakeListPanel(TAttribute<std::string> Title, const std::vector<std::shared_ptr<SWidget>>& Items);
std::shared_ptr<SWidget> MakeCardBody(const FMargin& Padding, std::shared_ptr<SWidget> Content, TAttribute<float> BlurStrength);
std::shared_ptr<SWidget> MakeCard(float Width, const FMargin& Padding, std::shared_ptr<SWidget> Content, bool bMinimumOnly);
std::shared_ptr<SWidget> MakeSidePanel(std::shared_ptr<SWidget> Content, float Width);
std::shared_ptr<SWidget> MakeKeyCap(const std::string& Key);
std::shared_ptr<SWidget> MakeKeyRow(const std::vector<std::string>& Keys, TAttribute<std::string> Description);
// The initials of the first and last name, else of the e-mail; ASCII a to z upper-cased.
std::string AvatarInitials(const std::string& FirstName, const std::string& LastName, const std::string& Email);
std::shared_ptr<SWidget> MakeAvatar(const std::string& FirstName, const std::string& LastName, const std::string& Email, float Size);
std::shared_ptr<SWidget> MakeProductMark(std::shared_ptr<const FSlateBrush> MarkBrush);
std::shared_ptr<SWidget> MakeBackdrop(const std::string& BrushName);
std::shared_ptr<SWidget> MakeGroundPicture();

// The handled answer every kit click gives, running the event when bound.
FReply RunClick(const FOnClicked& OnClicked);
