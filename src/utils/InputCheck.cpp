#include "utils/InputCheck.h"

#include "LanguageConfig.h"
#include "utils/Toast.h"

namespace utils {
namespace {

bool isAsciiAlnum(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Display width: 1 per ASCII character, 2 per other character (counted by UTF-8 lead bytes).
int displayWidth(std::string_view text) {
    int width = 0;
    for (unsigned char c : text) {
        if (c < 0x80) width += 1;
        else if ((c & 0xC0) != 0x80) width += 2;
    }
    return width;
}

// Length of the first run of ASCII letters and digits.
int firstAlnumRun(std::string_view text) {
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
        const int width = displayWidth(text);
        if (width == 0) {
            showToast(std::string(Language::get("INPUT_CANT_NOT_EMPTY")));
            return false;
        }
        if (width < kAccountMinWidth || width > kAccountMaxWidth) {
            showToast(lengthText ? *lengthText : std::string(Language::get("PWD_OR_ACCOUNT_LEN_WRONG")));
            return false;
        }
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

}  // namespace utils
