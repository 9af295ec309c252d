/*
 * Reads simple XML by searching for tags, without building a tree. ListToTable narrows a view of
 * the input one path name at a time, then turns each element of the last name into a record of its
 * inner elements. parseOldAccountInfo works on its own and reads attributes instead of content.
 * The views point into the caller's text; the results are copies.
 */
#include "tq_framework/xml.h"

#include <algorithm>
#include <cctype>

namespace tq::xml {
namespace {

// The cast matters for bytes from 128, as in UTF-8 text: where char is signed they are negative,
// which the cctype functions do not accept.
bool isWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }
bool isSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Offsets into the very text that was searched, so they must not be applied to a narrowed view of
// it.
struct Element {
    std::size_t contentBegin, contentEnd, end;  // end: just past the closing tag
};

// The first element `name` at or after `from`: "<name>" or "<name attributes>", up to the
// first "</name>" after it.
std::optional<Element> findElement(std::string_view text, std::string_view name, std::size_t from) {
    const std::string open = "<" + std::string(name);
    const std::string close = "</" + std::string(name) + ">";
    for (std::size_t at = text.find(open, from); at != std::string_view::npos; at = text.find(open, at + 1)) {
        const std::size_t after = at + open.size();
        if (after >= text.size() || !(text[after] == '>' || isSpace(text[after]))) continue;  // <names>
        const std::size_t tagEnd = text.find('>', after);
        if (tagEnd == std::string_view::npos) return std::nullopt;
        if (text[tagEnd - 1] == '/') continue;  // empty element: no content
        const std::size_t closeAt = text.find(close, tagEnd + 1);
        // With no closing tag after this point a later opening tag has none either, so the search
        // ends.
        if (closeAt == std::string_view::npos) return std::nullopt;
        return Element{tagEnd + 1, closeAt, closeAt + close.size()};
    }
    return std::nullopt;
}

// Inner elements "<word>text</word>" of a record's content.
Record recordOf(std::string_view content) {
    Record record;
    std::size_t at = 0;
    while ((at = content.find('<', at)) != std::string_view::npos) {
        std::size_t nameEnd = at + 1;
        while (nameEnd < content.size() && isWordChar(content[nameEnd])) ++nameEnd;
        // Closing tags, comments and names followed by anything but ">" are stepped over by one
        // character, and the search goes on with the next "<".
        if (nameEnd == at + 1 || nameEnd >= content.size() || content[nameEnd] != '>') {
            ++at;
            continue;
        }
        const std::string name(content.substr(at + 1, nameEnd - at - 1));
        const std::string close = "</" + name + ">";
        const std::size_t closeAt = content.find(close, nameEnd + 1);
        if (closeAt == std::string_view::npos) {
            ++at;
            continue;
        }
        record[name] = std::string(content.substr(nameEnd + 1, closeAt - nameEnd - 1));
        // An element id holding 7 at offset 0 has nameEnd 3 and closeAt 5, so its text is the byte
        // at 4 and the search resumes at 10. Skipping the whole element leaves nested ones inside
        // the stored text; a repeated name overwrites the earlier value.
        at = closeAt + close.size();
    }
    return record;
}

}  // namespace

std::optional<std::vector<Record>> ListToTable(std::string_view XMLString, const std::vector<std::string>& searchPath) {
    if (searchPath.empty()) return std::nullopt;
    std::string_view text = XMLString;
    for (std::size_t i = 0; i + 1 < searchPath.size(); ++i) {
        auto element = findElement(text, searchPath[i], 0);
        if (!element) return std::nullopt;
        text = text.substr(element->contentBegin, element->contentEnd - element->contentBegin);
    }
    std::vector<Record> records;
    for (auto element = findElement(text, searchPath.back(), 0); element;
         element = findElement(text, searchPath.back(), element->end))
        records.push_back(recordOf(text.substr(element->contentBegin, element->contentEnd - element->contentBegin)));
    if (records.empty()) return std::nullopt;
    return records;
}

Record parseOldAccountInfo(std::string_view s) {
    Record fields;
    constexpr std::string_view kOpen = "<acc";
    for (std::size_t at = s.find(kOpen); at != std::string_view::npos; at = s.find(kOpen, at + 1)) {
        const std::size_t after = at + kOpen.size();
        if (after >= s.size() || !(s[after] == '/' || isSpace(s[after]))) continue;  // <account ...>
        const std::size_t tagEnd = s.find('>', after);
        if (tagEnd == std::string_view::npos) break;
        if (s[tagEnd - 1] != '/') continue;  // not closed within its own tag
        // s[after] is a slash or a space, so tagEnd lies past it and the length cannot go below 0.
        // It is 0 when the slash directly follows the name.
        std::string attributes(s.substr(after, tagEnd - 1 - after));
        // Quotes go before the split, so id="5" gives id -> 5; a space inside quotes still
        // separates pieces.
        attributes.erase(std::remove(attributes.begin(), attributes.end(), '"'), attributes.end());
        std::size_t start = 0;
        while (start <= attributes.size()) {
            std::size_t end = attributes.find(' ', start);
            if (end == std::string::npos) end = attributes.size();
            const std::string piece = attributes.substr(start, end - start);
            const std::size_t eq = piece.find('=');
            // "a=1" is kept; "a=b=c" and the empty pieces between two spaces are dropped.
            if (eq != std::string::npos && piece.find('=', eq + 1) == std::string::npos)
                fields[piece.substr(0, eq)] = piece.substr(eq + 1);
            start = end + 1;
        }
        break;
    }
    return fields;
}

}  // namespace tq::xml
