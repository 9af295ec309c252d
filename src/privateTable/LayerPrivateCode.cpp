/*
 * Asks for the password of a private table, offers the remembered one and enters the table with
 * it. The free functions read and write the remembered pairs in a store that belongs to the
 * current uid. The dialog looks up its table there when it opens, and confirm sends the entry
 * request after wrapping Net.enterRoomCb, so the password is written back only when the reply is a
 * success.
 */
#include "privateTable/LayerPrivateCode.h"

#include "Constants.h"
#include "const.h"
#include "engine/Json.h"
#include "engine/Log.h"
#include "framework_extend/native.h"
#include "game.h"
#include "libs/GameState.h"
#include "net/Net.h"
#include "utils/InputCheck.h"

using nlohmann::json;

namespace privateTable {
namespace {

constexpr const char* kKey = "codes";

// Without a uid there is no file to name, so reading then yields an empty list and writing returns
// false. The store is opened anew on each call.
std::optional<GameState> ownStore() {
    if (!game.uid) return std::nullopt;
    return GameState(device::writablePath() + privateCodeFile(*game.uid), GameState::storeSecret());
}

bool isPair(const json& pair) {
    return pair.is_array() && pair.size() == 2 && pair[0].is_number_integer() && pair[1].is_string();
}

}  // namespace

std::string privateCodeFile(std::int64_t uid) { return "privatecode" + std::to_string(uid) + ".txt"; }

json getPrivateCodeTxt() {
    json pairs = json::array();
    auto store = ownStore();
    if (!store) return pairs;
    const json stored = store->get(kKey);
    if (!stored.is_array()) return pairs;
    // Dropping malformed entries here lets the dialog index pair[0] and pair[1] without checking
    // them again.
    for (const json& pair : stored)
        if (isPair(pair)) pairs.push_back(pair);
    return pairs;
}

bool setPrivateCodeTxt(const json& pairs) {
    auto store = ownStore();
    if (!store || !pairs.is_array()) return false;
    json kept = pairs;
    // New pairs are appended at the end, so trimming takes from the front: with 503 pairs the
    // first three go.
    if (kept.size() > kMaxRememberedCodes) kept.erase(kept.begin(), kept.end() - kMaxRememberedCodes);
    if (!store->set(kKey, std::move(kept))) {
        ENGINE_LOG(Warn) << "private table passwords: cannot write " << store->path();
        return false;
    }
    return true;
}

json withCode(json pairs, std::int64_t tableId, const std::string& password) {
    if (!pairs.is_array()) pairs = json::array();
    for (json& pair : pairs) {
        if (isPair(pair) && pair[0].get<std::int64_t>() == tableId) {
            // The pair keeps its place in the list, so a changed password does not make it newer
            // for the trimming in setPrivateCodeTxt.
            pair[1] = password;
            return pairs;
        }
    }
    pairs.push_back(json::array({tableId, password}));
    return pairs;
}

}  // namespace privateTable

std::shared_ptr<LayerPrivateCode> LayerPrivateCode::create(json record) {
    return std::make_shared<LayerPrivateCode>(std::move(record));
}

LayerPrivateCode::LayerPrivateCode(json record) : DialogFrame(kDim, kBoxSize), record_(std::move(record)) {
    const std::int64_t tableId = engine::wholeField<std::int64_t>(record_, "tableId").value_or(0);
    for (const json& pair : privateTable::getPrivateCodeTxt()) {
        if (pair[0].get<std::int64_t>() != tableId) continue;
        current_ = pair[1].get<std::string>();
        break;
    }
    const engine::Vec2 c = centre();
    addText("房间密码", 26, {300, 34}, {c.x, c.y + kBoxSize.height / 2 - 32})->setColor({90, 50, 25});
    box_ = utils::newEditBox({300, 46}, dialog::kTextBackground);
    box_->setMaxLength(kInputMax);
    box_->setFontSize(20);
    // A remembered password appears as the placeholder while current_ already holds it, so
    // confirming without touching the box sends it. The first box event replaces current_ with the
    // box's own text.
    box_->setPlaceholder(current_.empty() ? kHint : current_);
    box_->setPosition({c.x, c.y + 10});
    box_->setEventCallback([this](engine::EditBox& b, engine::EditBox::EventType) {
        current_ = b.text();
        b.setPlaceholder("");
    });
    addChild(box_, 1);
    confirm_ = addButton(dialog::kBlueButton, kConfirm, BTN_BLUE_LAB, {c.x, buttonRowY()}, [this] { confirm(); });
}

void LayerPrivateCode::confirm() {
    constexpr int level = Constants::ROOMID::PRIVATE;
    const std::int64_t tableId = engine::wholeField<std::int64_t>(record_, "tableId").value_or(0);
    const int followFlag = static_cast<int>(engine::wholeField<std::int64_t>(record_, "type").value_or(0));
    const std::int64_t followed = engine::wholeField<std::int64_t>(record_, "uid").value_or(0);
    // Everything needed later is copied into locals before close(), because the entry callback
    // runs after the dialog is finished with.
    const std::string password = current_;
    close();
    // A gate refusal sends nothing, so no entry reply would come to settle the password.
    if (!NetRoom::passesPrivateTableGate(level)) return;
    // Remembered only when the server takes it: a mistyped password must not replace a good one.
    const std::optional<std::int64_t> uid = game.uid;
    // The earlier callback is kept and called last. When the dialog was opened from the private
    // list, that callback is the one from tapRow which refreshes the list after a refusal. The
    // wrapper must be in place before the request below is sent.
    Net.enterRoomCb = [previous = std::move(Net.enterRoomCb), tableId, password, uid](int result) {
        // The store is chosen by the uid at reply time, so the comparison keeps a password out of
        // another user's file if the account changed meanwhile.
        if (result == 1 && game.uid == uid)
            privateTable::setPrivateCodeTxt(privateTable::withCode(privateTable::getPrivateCodeTxt(), tableId, password));
        if (previous) previous(result);
    };
    Net.enterTraceTableHandle(level, game.sessionId, tableId, followFlag, followed, password);
}
