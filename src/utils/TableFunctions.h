#pragma once
// Merging of records and lists as the protocol client keeps them (nlohmann::json): objects
// are records by key, arrays are lists.

#include <string>

#include <nlohmann/json.hpp>

namespace utils {

// Copies every entry of b into a (a key of an object, an index of a list); a null `a` takes
// b's kind. Returns a.
nlohmann::json& mergeTable(nlohmann::json& a, const nlohmann::json& b);

// Appends b's values (a list's items in order, an object's values in key order) to the list
// a, a null `a` becoming an empty list. Returns a; nullptr, with a unchanged, when b is
// neither a list nor an object or a is not a list.
nlohmann::json* contactTable(nlohmann::json& a, const nlohmann::json& b);

// A copy of the list a with b's values appended; a and b stay as they are.
nlohmann::json joinTable(const nlohmann::json& a, const nlohmann::json& b);

// For every key of a that b holds too, a takes b's value; keys only in b are ignored.
nlohmann::json& toValueTable(nlohmann::json& a, const nlohmann::json& b);

// For every key of a whose value in b is present (not null) and different, a takes b's
// value. True when anything changed or when a has no avatar.
bool compareFriendInfo(nlohmann::json& a, const nlohmann::json& b);

// Groups the records of a list by the value of one field, keeping list order: an object
// from the value as text (a text as it is, a number in decimal) to the list of records
// holding it. Records without the field are left out.
nlohmann::json getTableListType(const nlohmann::json& list, const std::string& field);

}  // namespace utils
