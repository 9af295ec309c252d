/*
 * Finds listed words with a small backtracking matcher and replaces them by asterisks. The list
 * sits in one shared state, which words() fills on first use unless load() or setWords() came
 * earlier. isShield() runs each entry over the untouched text, collects byte ranges, merges them
 * and only then builds the masked copy, so the order of the entries does not matter.
 */
#include "WordsFilters.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <utility>

#include "engine/FileUtils.h"
#include "engine/Log.h"
#include "utils/Format.h"

namespace WordsFilters {
namespace {

struct State {
    // Absent means not loaded yet; an empty vector is a loaded list that masks nothing.
    std::optional<std::vector<std::string>> words;
};

State& state() {
    static State s;
    return s;
}

// One element of an entry: a byte, once or (star) any number of times.
struct Element {
    char byte;
    bool star;
};

// A star at the start or after an already starred byte is taken literally: "ab*" gives a, then b
// repeated, while "a**" gives a repeated, then one asterisk.
std::vector<Element> compile(std::string_view entry) {
    std::vector<Element> elements;
    for (char c : entry) {
        if (c == '*' && !elements.empty() && !elements.back().star)
            elements.back().star = true;
        else
            elements.push_back({c, false});
    }
    return elements;
}

// The end of the longest match of elements[e..] at text[at..], if any.
std::optional<std::size_t> matchAt(const std::vector<Element>& elements, std::size_t e, std::string_view text,
                                   std::size_t at) {
    if (e == elements.size()) return at;
    const Element& element = elements[e];
    if (!element.star) {
        if (at < text.size() && text[at] == element.byte) return matchAt(elements, e + 1, text, at + 1);
        return std::nullopt;
    }
    std::size_t run = at;
    while (run < text.size() && text[run] == element.byte) ++run;
    // The test decrements end before the body runs, so the body sees run first and at last, giving
    // back one byte per try.
    for (std::size_t end = run + 1; end-- > at;) {
        if (auto found = matchAt(elements, e + 1, text, end)) return found;
    }
    return std::nullopt;
}

using Span = std::pair<std::size_t, std::size_t>;  // [begin, end) in bytes

void addMatches(std::string_view entry, std::string_view text, std::vector<Span>& spans) {
    const std::vector<Element> elements = compile(entry);
    if (elements.empty()) return;
    for (std::size_t at = 0; at < text.size(); ++at) {
        // A starred first element may match nothing, so it cannot be ruled out by its byte.
        if (elements.front().byte != text[at] && !elements.front().star) continue;
        // Empty matches, possible when all elements are starred, are dropped; isShield() would put
        // an asterisk even for those.
        if (auto end = matchAt(elements, 0, text, at); end && *end > at) spans.emplace_back(at, *end);
    }
}

}  // namespace

std::vector<std::string> parseWordList(std::string_view text) {
    std::vector<std::string> words;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!line.empty()) words.emplace_back(line);
        // Without a further newline end is the text's size, so this step passes it and ends the
        // loop.
        start = end + 1;
    }
    return words;
}

bool load(const std::string& name) {
    engine::FileUtils& files = engine::FileUtils::shared();
    const std::string path = files.fullPathForFilename(name);
    std::optional<std::string> text = path.empty() ? std::nullopt : files.readFile(path);
    if (!text) {
        ENGINE_LOG(Warn) << "word filter: cannot read the word list " << name;
        return false;
    }
    state().words = parseWordList(*text);
    ENGINE_LOG(Debug) << "word filter: " << state().words->size() << " entries";
    return true;
}

void setWords(std::vector<std::string> words) { state().words = std::move(words); }

// The reference points into the shared state; do not hold it across load(), setWords() or reset().
const std::vector<std::string>& words() {
    State& s = state();
    if (!s.words && !load()) s.words.emplace();  // asked once; an unreadable list stays empty
    return *s.words;
}

void reset() { state().words.reset(); }

}  // namespace WordsFilters

namespace utils {

Shielded isShield(std::string_view text) {
    std::vector<WordsFilters::Span> spans;
    for (const std::string& entry : WordsFilters::words()) WordsFilters::addMatches(entry, text, spans);
    // Ordered by begin, so one pass can merge: [0,3) and [2,5) become [0,5), while [5,7) starts
    // its own run.
    std::sort(spans.begin(), spans.end());

    Shielded result;
    std::size_t copied = 0;
    for (std::size_t i = 0; i < spans.size();) {
        const std::size_t begin = spans[i].first;
        std::size_t end = spans[i].second;
        // Overlapping occurrences make one run; touching ones stay separate runs.
        for (++i; i < spans.size() && spans[i].first < end; ++i) end = std::max(end, spans[i].second);
        result.masked.append(text.substr(copied, begin - copied));
        const int count = std::min(stringCount(text.substr(begin, end - begin)), WordsFilters::kMaxMask);
        result.masked.append(static_cast<std::size_t>(std::max(count, 1)), '*');
        copied = end;
    }
    result.masked.append(text.substr(copied));
    // Compared by content, so a hit replaced by identical asterisks is no change.
    result.changed = result.masked != text;
    return result;
}

}  // namespace utils
