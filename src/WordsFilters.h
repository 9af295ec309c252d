#pragma once
// The word filter: masks banned words in texts that players type for others to see (table
// and hundred-table chat, horn broadcasts) and tells the profile and private-table screens
// whether a text held any.
//
// The word list is data: the text file kWordListFile on the resource search path, one entry
// per line in UTF-8 (blank lines skipped, a trailing CR dropped), so the operator's list can
// replace the short list shipped with the client. Matching is byte by byte and
// case-sensitive; in an entry "*" after a byte means that byte zero or more times, every
// other byte stands for itself.
//
// Every occurrence of every entry is found in the text as it came, also where occurrences
// overlap or one lies inside another, and each run of overlapping occurrences becomes one
// run of asterisks: one per character, at most six. So no banned word stays partly visible
// because an earlier entry had already masked a piece of it.

#include <string>
#include <string_view>
#include <vector>

namespace WordsFilters {

inline constexpr const char* kWordListFile = "wordsFilters.txt";
inline constexpr int kMaxMask = 6;

// The entries of a word list file, in order.
std::vector<std::string> parseWordList(std::string_view text);

// Reads the list from the search path. False (the list unchanged) when it cannot be read.
bool load(const std::string& name = kWordListFile);
// Replaces the list (tests, or a list from elsewhere).
void setWords(std::vector<std::string> words);
// The list in use; read from the search path the first time when nothing set it.
const std::vector<std::string>& words();
// Forgets the list (tests).
void reset();

}  // namespace WordsFilters

namespace utils {

struct Shielded {
    bool changed = false;  // masked differs from the text
    std::string masked;
};

Shielded isShield(std::string_view text);

}  // namespace utils
