/*
 * Carries an avatar change in two separate asynchronous steps, which the caller joins: pick hands
 * over a file path, upload takes one and later reports the new name. Each platform's answer goes
 * through its own parser, and both end in the same hand-on step, which drops an absent path. The
 * reply to an upload goes through nameOf, so a failed transfer, an unusable body and a refused
 * name all reach the caller as the same empty result. The module keeps no state between calls.
 */
#include "user/AvatarChange.h"

#include <cstdlib>

#include "Http_url_config.h"
#include "config.h"
#include "engine/Device.h"
#include "engine/FileUtils.h"
#include "engine/Json.h"
#include "engine/Log.h"
#include "framework_extend/native.h"
#include "framework_extend/network.h"
#include "game.h"

using nlohmann::json;

namespace avatar_change {

namespace {

std::optional<std::string> nonEmpty(const json& record, const char* field) {
    if (!record.is_object()) return std::nullopt;
    auto it = record.find(field);
    if (it == record.end() || !it->is_string() || it->get_ref<const std::string&>().empty()) return std::nullopt;
    return it->get<std::string>();
}

bool nameCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '-';
}

}  // namespace

std::string pickerClass(const std::string& hostVersion) {
    return hostVersion >= kBridgeSince ? kBridgeClass : kOldBridgeClass;
}

std::optional<std::string> androidPickedPath(const json& answer) {
    const std::string text = native::answerText(answer);
    // The host's answer is taken as text first and then parsed; a result that is no object ends as
    // no path in nonEmpty.
    return nonEmpty(engine::readJson(text), "filepath");
}

std::optional<std::string> iosPickedPath(const json& answer) {
    if (!answer.is_object()) return std::nullopt;
    auto result = answer.find("result");
    // Compared as a double, so 1 and 1.0 both count as success, while a text "1" or true does not.
    if (result == answer.end() || !result->is_number() || result->get<double>() != 1) return std::nullopt;
    return nonEmpty(answer, "filePath");
}

void pick(std::function<void(const std::string& path)> picked) {
    // Copied into the platform callback, because the answer may come after pick has returned. A
    // cancelled choice ends here without a call.
    auto handOn = [picked = std::move(picked)](const std::optional<std::string>& path) {
        if (path && picked) picked(*path);
    };
    const engine::Device& device = engine::Device::shared();
    if (device.isIOS()) {
        // The host is given a target of our choosing in the writable folder, from "icon0.jpg" to
        // "icon100.jpg"; the path used later is the one in its answer, not this one.
        const std::string target = engine::FileUtils::shared().writablePath() + "icon" +
                                   std::to_string(std::rand() % 101) + ".jpg";
        auto result = native::callIOSMethod(
            kIOSClass, kIOSPickerMethod,
            {{"filePath", target},
             {"imageSize", kIOSImageSize},
             {"callbackHandler", [handOn](const json& answer) { handOn(iosPickedPath(answer)); }}});
        if (!result || !result->ok) ENGINE_LOG(Info) << "call chooseImage fail on ios!";
    } else if (device.isAndroid()) {
        native::callStaticMethod(
            pickerClass(VERSION_HOST), kPickerMethod,
            engine::NativeArgs{[handOn](const json& answer) { handOn(androidPickedPath(answer)); }}, {},
            kPickerSignature);
    }
}

bool isSafeName(std::string_view name) {
    // The slash is not among the allowed characters, so a name cannot add a folder to the path it
    // becomes part of. "a.b" passes, "a..b" does not, and 100 bytes is the longest length taken.
    if (name.empty() || name.size() > kMaxNameBytes || name.find("..") != std::string_view::npos) return false;
    for (char c : name)
        if (!nameCharacter(c)) return false;
    return true;
}

std::optional<std::string> nameOf(const engine::HttpResponse& reply) {
    if (!reply.completed() || reply.status != 200) return std::nullopt;
    const json body = engine::readJson(reply.body);
    if (!body.is_object()) return std::nullopt;
    auto src = body.find("src");
    if (src == body.end()) return std::nullopt;
    // The endpoint's "src" may be text or a whole number: 17 becomes "17", and both 0 and "0"
    // count as failure. Other kinds leave the name empty, which is refused just below.
    std::string name;
    if (src->is_string())
        name = src->get<std::string>();
    else if (src->is_number_integer())
        name = src->dump();
    if (name.empty() || name == "0") return std::nullopt;
    if (!isSafeName(name)) {
        ENGINE_LOG(Warn) << "avatar upload: refused the answered name";
        return std::nullopt;
    }
    return name;
}

engine::HttpTransferId upload(const std::string& path, std::function<void(std::optional<std::string>)> done) {
    const std::string uid = game.uid ? std::to_string(*game.uid) : std::string("0");
    network::UploadData data;
    data.fileFieldName = kPictureField;
    data.filePath = path;
    data.extra = {{"uid", uid}, {"token", uid}};
    return network::uploadFileEx(
        [done = std::move(done)](const engine::HttpResponse& reply) {
            if (done) done(nameOf(reply));
        },
        httpUrl("AVATAR_UPLOAD_URL"), data);
}

}  // namespace avatar_change
