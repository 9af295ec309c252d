/*
 * Parses the XML form of a property list into JSON in one forward pass. A single cursor, pos_, is
 * shared by three steps: nextTag moves it past the next tag, text moves it past the matching
 * closing tag, and value picks what to do by tag name, calling itself for arrays and dictionaries.
 * A failure inside a nested value gives nullopt for the whole document, not a partial result.
 */
#include "engine/Plist.h"

#include <cstdlib>

namespace engine {
namespace {

class PlistReader {
public:
    explicit PlistReader(const std::string& text) : s_(text) {}

    // A value met before a plist tag is taken as the root, so the wrapper may be absent. Tags that
    // are neither are stepped over.
    std::optional<nlohmann::json> document() {
        std::string tag;
        // Skip the prolog and the <plist> wrapper.
        while (nextTag(tag)) {
            if (tag == "plist") break;
            if (isValueTag(tag)) return value(tag);
        }
        if (!nextTag(tag)) return std::nullopt;
        return value(tag);
    }

private:
    static bool isValueTag(const std::string& t) {
        return t == "dict" || t == "array" || t == "string" || t == "integer" || t == "real" || t == "true/" ||
               t == "false/" || t == "date" || t == "data" || t == "dict/" || t == "array/" || t == "string/";
    }

    // Moves to the next element tag, skipping declarations and comments; `tag` gets the
    // name (with a trailing '/' for empty elements, a leading '/' for closing ones).
    bool nextTag(std::string& tag) {
        while (true) {
            auto open = s_.find('<', pos_);
            if (open == std::string::npos) return false;
            if (s_.compare(open, 4, "<!--") == 0) {
                auto end = s_.find("-->", open);
                if (end == std::string::npos) return false;
                pos_ = end + 3;
                continue;
            }
            auto close = s_.find('>', open);
            if (close == std::string::npos) return false;
            pos_ = close + 1;
            if (s_[open + 1] == '?' || s_[open + 1] == '!') continue;
            std::string inside = s_.substr(open + 1, close - open - 1);
            // With the slash taken off first, a tag written as "dict /" still gives "dict/": the
            // name ends at the space and the slash is put back.
            const bool empty = !inside.empty() && inside.back() == '/';
            if (empty) inside.pop_back();
            auto space = inside.find_first_of(" \t\r\n");
            tag = inside.substr(0, space);
            if (empty) tag += '/';
            return true;
        }
    }

    // Expects the cursor just behind the opening tag, where nextTag leaves it, and takes
    // everything up to the first matching closing tag as raw text.
    std::optional<std::string> text(const std::string& tag) {
        const std::string closing = "</" + tag + ">";
        auto end = s_.find(closing, pos_);
        if (end == std::string::npos) return std::nullopt;
        std::string raw = s_.substr(pos_, end - pos_);
        pos_ = end + closing.size();
        return unescape(raw);
    }

    // One pass over the input, so the output is not unescaped again: &amp;lt; becomes &lt; and
    // stays so. Other references, such as &#65;, are copied as they stand.
    static std::string unescape(const std::string& in) {
        static const std::pair<const char*, char> entities[] = {
            {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
        std::string out;
        for (std::size_t i = 0; i < in.size(); ++i) {
            bool replaced = false;
            if (in[i] == '&') {
                for (auto& [name, ch] : entities) {
                    if (in.compare(i, std::char_traits<char>::length(name), name) == 0) {
                        out += ch;
                        // One less than the name's length, as the loop adds the last step.
                        i += std::char_traits<char>::length(name) - 1;
                        replaced = true;
                        break;
                    }
                }
            }
            if (!replaced) out += in[i];
        }
        return out;
    }

    std::optional<nlohmann::json> value(const std::string& tag) {
        if (tag == "true/") return nlohmann::json(true);
        if (tag == "false/") return nlohmann::json(false);
        if (tag == "dict/") return nlohmann::json::object();
        if (tag == "array/") return nlohmann::json::array();
        if (tag == "string/") return nlohmann::json("");
        // Dates stay text, and data stays in its encoded form.
        if (tag == "string" || tag == "date" || tag == "data") {
            auto t = text(tag);
            if (!t) return std::nullopt;
            return nlohmann::json(*t);
        }
        if (tag == "integer") {
            auto t = text(tag);
            if (!t) return std::nullopt;
            // Text that does not start with a number gives 0, and a number out of range gives the
            // nearest limit of long long.
            return nlohmann::json(std::strtoll(t->c_str(), nullptr, 10));
        }
        if (tag == "real") {
            auto t = text(tag);
            if (!t) return std::nullopt;
            return nlohmann::json(std::strtod(t->c_str(), nullptr));
        }
        if (tag == "array") {
            nlohmann::json arr = nlohmann::json::array();
            std::string next;
            while (nextTag(next)) {
                if (next == "/array") return arr;
                auto v = value(next);
                if (!v) return std::nullopt;
                arr.push_back(std::move(*v));
            }
            // The input ended before the array was closed.
            return std::nullopt;
        }
        if (tag == "dict") {
            nlohmann::json obj = nlohmann::json::object();
            std::string next;
            while (nextTag(next)) {
                if (next == "/dict") return obj;
                if (next != "key") return std::nullopt;
                auto key = text("key");
                if (!key || !nextTag(next)) return std::nullopt;
                auto v = value(next);
                if (!v) return std::nullopt;
                // A key that occurs twice keeps its last value.
                obj[*key] = std::move(*v);
            }
            return std::nullopt;
        }
        return std::nullopt;
    }

    // Refers to the caller's string, which must outlive the reader.
    const std::string& s_;
    std::size_t pos_ = 0;
};

}  // namespace

std::optional<nlohmann::json> parsePlist(const std::string& xml) { return PlistReader(xml).document(); }

}  // namespace engine
