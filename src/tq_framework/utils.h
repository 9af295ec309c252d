#pragma once
// `utils` of the framework table `tq` (the framework's own helpers; the client's shared
// `utils` is another namespace). Failures come back as false or absent results.

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include <engine/Geometry.h>

namespace tq::utils {

// True when `path` exists. Without `recursive`, creates that one folder and answers whether
// that worked. With it, walks the path from the root "/": each non-empty piece is appended
// with "/", the prefix is written as a console line and created when missing (the path is
// always taken from the root, also when it does not start with "/"); answers whether the last
// folder exists afterwards.
bool mkdir(const std::string& path, bool recursive = false);

// Wall-clock time in seconds, with fractions.
double getTime();

double distance(const engine::Vec2& p1, const engine::Vec2& p2);

// The text without its tags (each shortest run from "<" to ">") and without CR LF pairs.
std::string filterHTML(std::string_view str);

// 0 for anything but a number; the number itself below 10000 in magnitude; below 100000000
// "%d万" (a whole number of ten-thousands) or "%.2f万"; from there "%d亿" or "%.2f亿".
nlohmann::json formatChips(const nlohmann::json& chips);

// `count` characters, each drawn uniformly from `dict` (default "0"-"9" and "a"-"z").
std::string randomString(std::size_t count = 12, const std::vector<std::string>& dict = {});
// The same from the ten letters a b c d e f g h k m.
std::string randomEasyString(std::size_t count = 12);

// The text with every run of characters whose text without spaces is one of `keyWords`
// turned into one "*" per character. The text is cut into UTF-8 characters (a byte that
// cannot begin one is dropped); runs are tried from each first character to each end, on the
// text as masked so far. The work grows with the cube of the length: for short texts.
using KeyWords = std::set<std::string, std::less<>>;
std::string filterKeyWords(std::string_view str, const KeyWords& keyWords);

// Whole-text compression in the zlib format; unzip is absent for anything but one stream.
std::string zip(std::string_view str);
std::optional<std::string> unzip(std::string_view str);

}  // namespace tq::utils
