#pragma once
// `xml` of the framework: two readers of simple XML texts, by text search rather than a full
// parser (no entities, no nesting of same-named elements).

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tq::xml {

using Record = std::map<std::string, std::string>;

// Narrows the text to the content of the first element of each name of `searchPath` but the
// last (an opening tag, attributes allowed, up to the first closing tag of the same name),
// then makes one record of every element named by the last name: inner element name (letters
// and digits, no attributes) -> its text. Absent when an element on the way is missing, when
// there is no element of the last name, or when the path is empty.
std::optional<std::vector<Record>> ListToTable(std::string_view XMLString, const std::vector<std::string>& searchPath);

// The fields of the first empty element named acc (<acc .../>): its attribute text without
// double quotes, split at spaces, each piece with exactly one "=" giving name -> value. Empty
// when there is no such element.
Record parseOldAccountInfo(std::string_view s);

}  // namespace tq::xml
