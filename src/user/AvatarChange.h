#pragma once
// Changing the own avatar: the phone's image picker, the upload of the picked file to the
// avatar endpoint, and the check of the avatar name the endpoint answers.
//
// The name ("src" of the reply) comes from the network and becomes a file name below the
// avatar folder ("headIcon/" + name + ".jpg") and the game server's record of the player, so
// only a short name of letters, digits, ".", "_" and "-" without ".." is taken; anything
// else counts as a failed upload.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/HttpClient.h"

namespace avatar_change {

inline constexpr const char* kBridgeClass = "common/Bridge";
inline constexpr const char* kOldBridgeClass = "common/ActivityBridge";
inline constexpr const char* kBridgeSince = "1.0.3";  // host versions from here use kBridgeClass
inline constexpr const char* kPickerMethod = "showPicker";
inline constexpr const char* kPickerSignature = "(I)V";
inline constexpr const char* kIOSClass = "iOSBridge";
inline constexpr const char* kIOSPickerMethod = "chooseImage";
inline constexpr int kIOSImageSize = 200;
inline constexpr const char* kPictureField = "pic";
inline constexpr std::size_t kMaxNameBytes = 100;

// The Android class with the picker for a host version (compared as text).
std::string pickerClass(const std::string& hostVersion);

// Opens the platform's picker. `picked` gets the chosen file's path, later on the frame loop;
// it never runs when the player cancels or the host hands back no file. Off Android and iOS
// nothing happens.
void pick(std::function<void(const std::string& path)> picked);

// The path in a picker's answer: Android's JSON text with "filepath", iOS's record with
// `result` 1 and `filePath`. Nothing for anything else or an empty path.
std::optional<std::string> androidPickedPath(const nlohmann::json& answer);
std::optional<std::string> iosPickedPath(const nlohmann::json& answer);

// A name the avatar endpoint answered that may be used as the own avatar.
bool isSafeName(std::string_view name);
// The new avatar name in the endpoint's reply; nothing for a failed transfer, a status other
// than 200, a body that is no JSON object, a "src" that is absent, "0" or refused by isSafeName.
std::optional<std::string> nameOf(const engine::HttpResponse& reply);

// POSTs the file as "pic" with the fields "uid" and "token" (both the own uid). `done` gets
// the new avatar name, or nothing when the upload failed. 0 when nothing could be sent
// (then `done` is not called).
engine::HttpTransferId upload(const std::string& path, std::function<void(std::optional<std::string> name)> done);

}  // namespace avatar_change
