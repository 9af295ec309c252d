#pragma once
// What the creation dialog of a private table and its payment step share: their texts and
// the record of the settings being made.

#include "net/NetPrivate.h"

namespace Language_private {
inline constexpr const char* CREATE_TITLE = "创建房间";
inline constexpr const char* CREATE_TABLE_NAME = "房间名称";
inline constexpr const char* CREATE = "创  建";
inline constexpr const char* CANCEL_CREATE = "取  消";
}  // namespace Language_private

namespace privateTable {
using Values = NetPrivate::PrivateRoomSettings;
}
