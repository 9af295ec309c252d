/*
 * Keeps one shared set of popup callbacks and gives every entry a do-nothing default, so callers
 * can invoke any hook before a screen has installed its own.
 */
#include "utils/PopupHooks.h"

namespace utils {
namespace {

PopupHooks defaults() {
    PopupHooks h;
    h.question = [](PopupStep, const std::string&, OptionalText, PopupStep, std::optional<int>, OptionalText,
                    PopupStep) { return engine::NodePtr(); };
    h.goThere = [](engine::NodePtr, const std::string&, PopupStep, PopupStep, int) { return engine::NodePtr(); };
    // Copies the function assigned one line earlier, so goThere has to be set first; otherwise
    // confirm would be empty and calling it would throw.
    h.confirm = h.goThere;
    h.orderNotice = [](PopupStep, const std::string&, PopupStep) { return engine::NodePtr(); };
    h.notice = [](PopupStep, const std::string&, std::optional<int>, OptionalText, PopupStep, OptionalText,
                  OptionalText, OptionalText) { return engine::NodePtr(); };
    h.vipNotice = [](const std::string&) { return engine::NodePtr(); };
    h.lessToContinue = [] {};
    h.friendRequest = [](PopupStep, PopupStep, const std::string&, const std::string&, const std::string&) {
        return engine::NodePtr();
    };
    return h;
}

}  // namespace

PopupHooks& popupHooks() {
    static PopupHooks hooks = defaults();
    return hooks;
}

// Assigns into the existing object, so references taken earlier from popupHooks() stay valid.
void resetPopupHooks() { popupHooks() = defaults(); }

}  // namespace utils
