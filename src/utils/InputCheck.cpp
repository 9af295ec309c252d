/*
 * Checks account and password texts one after another and stops at the first failure, so the user
 * sees one toast per attempt. Each text passes three tests in order: empty, width, characters. The
 * edit box helpers only switch colours and the hint face of a box the caller owns.
 */
#include "utils/InputCheck.h"

#include "LanguageConfig.h"
#include "utils/Format.h"
#include "utils/Toast.h"

namespace utils {
namespace {

bool isAsciiAlnum(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Length of the first run of ASCII letters and digits.
int firstAlnumRun(std::string_view text) {
    // Leading characters that are not letters or digits are skipped, but they still count in the
    // width, so the caller's comparison fails on them.
    std::size_t i = 0;
    while (i < text.size() && !isAsciiAlnum(static_cast<unsigned char>(text[i]))) ++i;
    std::size_t start = i;
    while (i < text.size() && isAsciiAlnum(static_cast<unsigned char>(text[i]))) ++i;
    return static_cast<int>(i - start);
}

}  // namespace

bool checkAccountInputFormat(const std::vector<std::optional<std::string>>& texts,
                             std::optional<std::string> lengthText, std::optional<std::string> typeText) {
    for (const auto& entry : texts) {
        const std::string_view text = entry ? std::string_view(*entry) : std::string_view();
        const double width = length(text);
        if (width == 0) {
            showToast(std::string(Language::get("INPUT_CANT_NOT_EMPTY")));
            return false;
        }
        if (width < kAccountMinWidth || width > kAccountMaxWidth) {
            showToast(lengthText ? *lengthText : std::string(Language::get("PWD_OR_ACCOUNT_LEN_WRONG")));
            return false;
        }
        // Equal only when the run covers the whole text: "abc_123" has width 7 but a first run of
        // 3, and is refused.
        if (firstAlnumRun(text) != width) {
            showToast(typeText ? *typeText : std::string(Language::get("WORNG_INPUT_TYPE")));
            return false;
        }
    }
    return true;
}

std::shared_ptr<engine::EditBox> newEditBox(engine::Size size, const std::string& image) {
    return engine::EditBox::create(size, image);
}

void greyUntilChanged(engine::EditBox& box) {
    box.setFontColor(kInputHintGrey);
    box.setPlaceholderFontColor(kInputHintGrey);
    box.setHintBackground(kInputHintBackground, {10, 10, 10, 10});
    box.setHinting(true);
}

void showAsTyped(engine::EditBox& box) {
    box.setFontColor(kInputTypedBlack);
    box.setHinting(false);
}

}  // namespace utils
