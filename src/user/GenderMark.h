#pragma once
// The mark of a player's gender beside a name, the one the friends list shows (the default
// avatars of the two genders would read as a second, tiny avatar).

#include <cstdint>

namespace user {

inline const char* genderMark(std::int64_t gender) {
    return gender == 0 ? "texture/friend/sex_girl.png" : "texture/friend/sex_boy.png";
}

}  // namespace user
