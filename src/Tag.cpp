/*
 * Expands the shared tag list into one constant table of names and values.
 */
#include "Tag.h"

namespace TAG {
namespace {

#define TAG_ENTRY(name, value) Entry{#name, value},
constexpr Entry kEntries[] = {TAG_ENTRIES(TAG_ENTRY)};
#undef TAG_ENTRY

}  // namespace

std::span<const Entry> entries() { return kEntries; }

}  // namespace TAG
