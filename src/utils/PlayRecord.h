#pragma once
// The play record of private tables: `privateRecordList` of `game`, oldest entry first, kept
// in the plain key-value file "playRecord" + own uid + ".txt" under the key "record".
//
// The list in `game` belongs to the uid that loaded it; after an account switch it is never
// handed out for, or written into the file of, another uid; what it gained since its last save
// goes to its own uid's file before another uid's list is read.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace utils {

inline constexpr std::size_t PLAY_RECORD_MAX = 300;

// "playRecord<uid>.txt"
std::string playRecordFile(std::int64_t uid);

// The own record: the loaded list, else the file's list (then kept in `game`), else an
// empty list that is not kept. Empty without an own uid.
nlohmann::json getPlayRecord();
// Writes the list (default: the loaded list of the own uid) to the own file, keeping the
// newest PLAY_RECORD_MAX entries. Nothing without a list or an own uid. False when nothing
// was written or the write failed.
bool setPlayRecord(std::optional<nlohmann::json> list = std::nullopt);
// Appends an entry to the own list (loading it first), dropping the oldest beyond
// PLAY_RECORD_MAX.
void addPlayRecord(nlohmann::json entry);

// Forgets whose list `game` holds (tests).
void resetPlayRecord();

}  // namespace utils
