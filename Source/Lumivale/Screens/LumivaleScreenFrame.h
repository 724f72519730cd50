#pragma once
// The frame that puts a modal card over the whole view: an optional blurred scrim, a clear area
// whose press closes the card, and the card itself, placed by alignment and padding, which
// stops every press that reaches it. Game thread only.
#include <memory>
#include <string>

#include "Slate/Events.h"
#include "Slate/Widget.h"

// The card of a blocking step over the whole window (loading, an update required, a computer
// that cannot show models): the loading scrim, and a card 420 wide centred on it. Presses
// beside the card do nothing.
std::shared_ptr<SWidget> MakeBlockingCard(std::shared_ptr<SWidget> Content);

// BackdropBrushName empty: no scrim and no blur.
std::shared_ptr<SWidget> MakeCardFrame(const std::string& BackdropBrushName, EHorizontalAlignment HAlign, EVerticalAlignment VAlign,
                                       const FMargin& Padding, FSimpleDelegate OnClose, std::shared_ptr<SWidget> Card);
