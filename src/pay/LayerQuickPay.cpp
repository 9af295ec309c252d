/*
 * Lists gold goods priced in diamonds and turns a tap into one of three things: an exchange on the
 * server, a pay window, or a direct pay order. choose() picks the way by comparing the player's
 * diamonds with the goods' price. exchange() posts the request, and its callback reads the body
 * through readExchangeReply(), updates the player held in game, and only then touches the popup if
 * it still exists. A flag shared by all these popups lets one exchange run at a time. The close
 * step runs only from the close button, the success step only after a completed exchange.
 */
#include "pay/LayerQuickPay.h"

#include <engine/Director.h>
#include <engine/Json.h>
#include <engine/Sprite.h>
#include <engine/Log.h>

#include "HttpUtils.h"
#include "Http_url_config.h"
#include "LanguageConfig.h"
#include "Tag.h"
#include "utils/UILoading.h"
#include "game.h"
#include "net/Net.h"
#include "pay/LayerPay.h"
#include "pay/PayTips.h"
#include "tq_framework/net/HTTP.h"
#include "utils/Format.h"
#include "utils/LogPost.h"
#include "utils/PlayerValues.h"
#include "utils/PurchaseEntry.h"
#include "utils/Toast.h"

using nlohmann::json;

namespace {

constexpr engine::Size kPanel{600, 400};
constexpr engine::Color3B kInk{70, 40, 20};
constexpr int kWindowDepth = 999;
constexpr const char* kCellImage = "texture/pay/quick_cell.png";
constexpr const char* kDiamondMark = "texture/pay/diamond_mark.png";

// Kept outside the class instances so that closing the popup and opening another does not allow a
// second exchange while the first is unanswered.
bool inFlight = false;

// Gives 0 when no whole number can be read from the field, so the header and the comparisons need
// no checks of their own.
long long field(const json& record, const char* name) {
    return engine::wholeField<long long>(record, name).value_or(0);
}


// Puts a in place of the first "%s" and b in place of the next: "%s for %s" with "5" and "3" gives
// "5 for 3". Values without a mark left for them are dropped.
std::string fill(std::string format, const std::string& a, const std::string& b) {
    for (const std::string* value : {&a, &b}) {
        const auto at = format.find("%s");
        if (at == std::string::npos) break;
        format.replace(at, 2, *value);
    }
    return format;
}

// Asks the game server for the wealth instead of guessing what the exchange did.
void askWealth() { Net.updateUserGold(); }

}  // namespace

std::shared_ptr<LayerQuickPay> LayerQuickPay::create(std::string source, std::function<void()> closeStep,
                                                     std::function<void()> successStep) {
    return std::make_shared<LayerQuickPay>(std::move(source), std::move(closeStep), std::move(successStep));
}

LayerQuickPay::LayerQuickPay(std::string source, std::function<void()> closeStep, std::function<void()> successStep)
    : PayPopup(150, kPanel), source_(std::move(source)), closeStep_(std::move(closeStep)),
      successStep_(std::move(successStep)) {
    addLabel("快速购买金币", 28, {kPanel.width / 2, kPanel.height - 30}, kInk);
    header_ = addLabel("", 20, {30, kPanel.height - 70}, kInk, {0, 0.5f});
    refreshHeader();

    const json& list = game.quicknewConfig;
    // A config that is not an array shows no goods; a longer list is cut at kMaxGoods.
    const int count = list.is_array() ? std::min<int>(kMaxGoods, static_cast<int>(list.size())) : 0;
    for (int i = 0; i < count; ++i) {
        const json goods = list[i];
        // Two columns, at x 162 and 438. The integer division i / 2 gives both goods of a pair the
        // same row: goods 0 and 1 stand at y 270, 2 and 3 at 195, 4 and 5 at 120.
        const float x = i % 2 == 0 ? kPanel.width * 0.27f : kPanel.width * 0.73f;
        const float y = kPanel.height - 130 - 75.0f * static_cast<float>(i / 2);
        addImage(kCellImage, {x, y});
        addLabel(engine::textField(goods, "goodsName"), 20, {x - 60, y}, kInk);
        // The callback holds its own copy of the record, so a later change of quicknewConfig does
        // not alter what this button buys.
        auto button = addButton("texture/pay/quick_buy.png", engine::textField(goods, "goodsValue"), {x + 70, y}, {120, 50},
                                [this, goods] { choose(goods); });
        button->setName("quick" + std::to_string(i + 1));
        addImage(kDiamondMark, {18, 25}, button);
        ++goodsShown_;
    }
    // The tip colours are chosen for a dark strip.
    auto strip = engine::Scale9Sprite::create("texture/common/box_bg.png", {}, {kPanel.width - 40, 60});
    strip->setContentSize({kPanel.width - 40, 60});
    strip->setAnchorPoint({0, 0.5f});
    strip->setPosition({20, 50 - 12});
    panel()->addChild(strip, 1);
    auto tips = pay::tipLineNode(engine::textField(game.configBase, "quickpaytips"));
    tips->setPosition({30, 50});
    panel()->addChild(tips, 2);
    tips->setName("tips");
    addCloseButton([this] {
        // The close step is foreign code and may itself drop the popup; this reference keeps the
        // object valid for the removal after it.
        auto self = shared_from_this();
        if (closeStep_) closeStep_();
        removeFromParent();
    });
}

std::string LayerQuickPay::headerText() const {
    return "金币：" + std::to_string(field(game.player, "vm")) + "    钻石：" + std::to_string(field(game.player, "rm"));
}

void LayerQuickPay::refreshHeader() { header_->setString(headerText()); }

// Sorts a body into three kinds. A body that is no object, or has neither figure, stays
// Unreadable, the default kind; status -1 is Refused; at least one readable figure makes it Done.
LayerQuickPay::ExchangeReply LayerQuickPay::readExchangeReply(const std::string& body) {
    ExchangeReply out;
    const json reply = engine::readJson(body);
    if (!reply.is_object()) {
        ENGINE_LOG(Warn) << "diamond exchange reply is not a JSON object";
        return out;
    }
    // An absent status is an empty optional, which never equals -1, so such a reply goes on to be
    // judged by its figures.
    if (engine::wholeField<int>(reply, "status") == -1) {
        out.kind = ExchangeReply::Kind::Refused;
        out.desc = engine::textField(reply, "desc");
        return out;
    }
    out.diamondsAfter = engine::wholeField<long long>(reply, "diamondafter");
    out.goldAfter = engine::wholeField<long long>(reply, "goldafter");
    // One figure is enough. The other stays empty, and the reply callback then leaves that field
    // of the player as it was.
    if (!out.diamondsAfter && !out.goldAfter) {
        ENGINE_LOG(Warn) << "diamond exchange reply without the figures after it";
        return out;
    }
    out.kind = ExchangeReply::Kind::Done;
    out.diamondsSpent = engine::textField(reply, "diamond");
    out.goldReceived = engine::wholeField<long long>(reply, "gold").value_or(0);
    return out;
}

bool LayerQuickPay::exchangeInFlight() { return inFlight; }

void LayerQuickPay::reset() { inFlight = false; }

// Having exactly the price is enough: with 10 diamonds, goods of value 10 are exchanged, while
// goods of value 12 lead to the search for diamond goods to pay for.
void LayerQuickPay::choose(const json& goods) {
    if (field(game.player, "rm") >= field(goods, "goodsValue")) {
        exchange(goods);
        return;
    }
    // The position counts from 1, hence the - 1 where it indexes tgoodsConfig below; position 2 is
    // element 1.
    const std::optional<int> position = utils::diamondsPay(game.tgoodsConfig, field(goods, "price"));
    if (!position) {
        utils::showToast(kNoDiamondGoodsText);
        return;
    }
    if (utils::payWindowsOffered()) {
        auto window = LayerPay::create({game.tgoodsConfig, *position, 1, source_, nullptr});
        if (game.tipLayer) game.tipLayer->addChild(window, kWindowDepth);
        removeFromParent();
        return;
    }
    pay(game.tgoodsConfig[*position - 1], source_);
}

// shared_from_this() needs the popup to be owned by a shared_ptr, so make it through create(),
// never on the stack or in a constructor.
void LayerQuickPay::pay(const json& goods, const std::string& source) {
    utils::showPayPrompt(std::static_pointer_cast<engine::Node>(shared_from_this()), utils::payOrder(goods, source));
}

void LayerQuickPay::exchange(const json& goods) {
    if (inFlight) {
        ENGINE_LOG(Info) << "a diamond exchange is still on its way; not sent again";
        return;
    }
    // Set before the request goes out, so that a second tap during the wait stops at the check
    // above.
    inFlight = true;
    const engine::Size visible = engine::Director::instance().visibleSize();
    const engine::Vec2 origin = engine::Director::instance().visibleOrigin();
    UILoading::create(*this, UILoading::Params{std::string()}, TAG::WAITING, kWaitingDepth,
                      engine::Vec2{origin.x + visible.width / 2, origin.y + visible.height / 2 - 50});

    // The request can outlast the popup. A weak reference lets the popup be destroyed meanwhile,
    // and the callback finds out by locking it.
    std::weak_ptr<LayerQuickPay> weak = std::static_pointer_cast<LayerQuickPay>(shared_from_this());
    // The callback is built before post() returns its text, so both share this string: it is
    // filled in after the call and read when a refusal is reported.
    auto posted = std::make_shared<std::string>();
    *posted = utils::post(
        httpUrl("DIAMONDBUY_URL"), json{{"user_id", game.uid.value_or(0)}, {"GoodsID", goods.value("goodsId", json())}},
        [weak, posted](const engine::HttpResponse& event) {
            // Cleared before any of the returns below; an exit that skipped it would block every
            // later exchange until reset().
            inFlight = false;
            auto self = weak.lock();
            if (self) self->removeChildByTag(TAG::WAITING);
            const bool completed = event.outcome == engine::HttpResponse::Outcome::Completed && event.status == 200;
            if (!completed) {
                utils::showToast(utils::postFailureText(event));
                // A failed request does not tell whether the server carried out the exchange, so
                // the local figures stay and the server is asked.
                askWealth();
                return;
            }
            const ExchangeReply reply = readExchangeReply(event.body);
            if (reply.kind == ExchangeReply::Kind::Unreadable) {
                askWealth();
                return;
            }
            if (reply.kind == ExchangeReply::Kind::Refused) {
                utils::showToast(reply.desc);
                postError("info:" + *posted);
                return;
            }
            // Indexing by name throws on a JSON value such as an array or a number, so anything
            // but an object is replaced first.
            if (!game.player.is_object()) game.player = json::object();
            if (reply.diamondsAfter) game.player["rm"] = *reply.diamondsAfter;
            if (reply.goldAfter) game.player["vm"] = *reply.goldAfter;
            askWealth();
            utils::showToast(fill(std::string(Language::get("ZSDUIHUANJB_NOTICE2")), reply.diamondsSpent,
                                  utils::transNumber(reply.goldReceived, 1)));
            utils::updateMyInfo();
            // Everything above concerns the player and must happen even when the popup is gone;
            // only the header and the success step need it. The locked reference also keeps the
            // popup alive should the step remove it.
            if (!self) return;
            self->refreshHeader();
            if (self->successStep_) self->successStep_();
        },
        utils::HTTP_POST_TIMEOUT);
}
