#pragma once
// The popups that the services and the connection's handlers open: the dialogs live with the
// screens, which fill these in at start-up (init::installScreenHooks). The defaults make
// nothing (nullptr), so a service run without the screens changes only its records.

#include <functional>
#include <optional>
#include <string>

#include <engine/Node.h>

namespace utils {

using PopupStep = std::function<void()>;
using OptionalText = std::optional<std::string>;

struct PopupHooks {
    // The two-button question: the first button (label1) runs step1, the second (label2, absent:
    // one button) step2; a tap outside runs step3; closeRule 1 or more keeps it open. Not added.
    std::function<engine::NodePtr(PopupStep step1, const std::string& text, OptionalText label2, PopupStep step2,
                                  std::optional<int> closeRule, OptionalText label1, PopupStep step3)>
        question;
    // The one-button dialog on `parent` ("go there" or "confirm" button), added to it with the tag.
    std::function<engine::NodePtr(engine::NodePtr parent, const std::string& text, PopupStep step,
                                  PopupStep cancelStep, int tag)>
        goThere;
    std::function<engine::NodePtr(engine::NodePtr parent, const std::string& text, PopupStep step,
                                  PopupStep cancelStep, int tag)>
        confirm;
    // The one-button order dialog: its button runs okStep, a tap outside cancelStep. Not added.
    std::function<engine::NodePtr(PopupStep okStep, const std::string& text, PopupStep cancelStep)> orderNotice;
    // The notice with up to three lines of text and up to two buttons. Not added.
    std::function<engine::NodePtr(PopupStep step1, const std::string& text, std::optional<int> closeRule,
                                  OptionalText label2, PopupStep step2, OptionalText label1, OptionalText text2,
                                  OptionalText text3)>
        notice;
    // The VIP level-up dialog. Not added.
    std::function<engine::NodePtr(const std::string& text)> vipNotice;
    // The gold checks' less-to-continue offer on tipLayer (after the day's relief is used up).
    std::function<void()> lessToContinue;
    // The friend request: the left button (leftText) runs left, the right one right. Not added.
    std::function<engine::NodePtr(PopupStep left, PopupStep right, const std::string& leftText,
                                  const std::string& rightText, const std::string& text)>
        friendRequest;
};

PopupHooks& popupHooks();
void resetPopupHooks();  // back to the defaults (tests)

}  // namespace utils
