#pragma once
// The friends, chat and profile screens as the protocol client reaches them: what it reads
// of them and the members it calls to refresh them. Their pages come with those screens.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/Node.h"

#include "user/FriendChatLayer.h"

#include "user/LayerFriend.h"

#include "user/LayerUserInfo.h"

#include "user/LayerMyInfo.h"
