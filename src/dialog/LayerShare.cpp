/*
 * Builds a bottom sheet of share buttons and animates it in and out. create() makes the layer and
 * then lays it out, starting the slide in. A platform button goes through share(), which builds
 * the record and passes it to close(); cancel calls close() with no record. close() runs once, and
 * the work after the slide out, sharing and then removal, hangs on the end of that animation.
 */
#include "dialog/LayerShare.h"

#include <engine/Actions.h>
#include <engine/Director.h>
#include <engine/Sprite.h>

#include "JavaUtils.h"
#include "LanguageConfig.h"
#include "config_extend.h"
#include "framework_extend/display.h"
#include "game.h"
#include "utils/PlayerValues.h"

using nlohmann::json;

namespace dialog {

namespace {

constexpr const char* kSheetImage = "texture/task/share/share_bg1.png";
constexpr const char* kCancelImage = "texture/task/share/share_bg2.png";
constexpr engine::Size kSheetSize{800, 218};
constexpr float kIconRise = 130, kCaptionRise = 62, kCancelRise = 26;

}  // namespace

const std::vector<LayerShare::Platform>& LayerShare::platforms() {
    static const std::vector<Platform> all = {
        {"SHARE_WEIBO", 3, "texture/task/share/logo_sinaweibo.png", "新浪微博"},
        {"SHARE_QZONE", 2, "texture/task/share/logo_qzone.png", "QQ空间"},
        {"SHARE_WECHATMOMENTS", 5, "texture/task/share/logo_wechatmoments.png", "微信朋友圈"},
        {"SHARE_WECHAT", 4, "texture/task/share/logo_wechat.png", "微信好友"},
        {"SHARE_QQ", 1, "texture/task/share/logo_qq.png", "QQ"},
        {"SHARE_SMS", 6, "texture/task/share/logo_shortmessage.png", "短信"},
    };
    return all;
}

std::shared_ptr<LayerShare> LayerShare::create() {
    auto sheet = std::make_shared<LayerShare>();
    // build() takes a weak pointer to the layer, which exists only once make_shared has finished,
    // so it can't run in the constructor.
    sheet->build();
    return sheet;
}

LayerShare::LayerShare() : engine::LayerColor(engine::Color4B{0, 0, 0, 0}) {}

json LayerShare::shareRecord(int platformCode) {
    // Without a known own uid the link and the text carry 0.
    const std::string uid = std::to_string(utils::ownUid().value_or(0));
    const std::string name(Language::get("GAME_NAME"));
    return {{"imageUrl", kIconUrl},
            {"title", name},
            {"url", std::string(kShareHost) + "/fx.php?uid=" + uid},
            {"text", Language::format("SHARE_CONTENT", uid)},
            {"imagePath", ""},
            {"comment", name + "特别好玩，大家一块来玩呀。"},
            {"siteName", name},
            {"platformCode", platformCode}};
}

void LayerShare::build() {
    const engine::Size screen = engine::Director::instance().visibleSize();
    setContentSize(screen);
    swallow_ = engine::TouchListener::create();
    // Keeps touches from passing through to what lies under the layer.
    swallow_->swallow = true;
    addTouchListener(swallow_);

    // The sheet is laid out 800 wide and scaled to the screen. At a width of 1200 the scale is
    // 1.5, so it starts 327 below its resting place and slides up by 327.
    const float scale = screen.width / 800.0f;
    sheet_ = engine::Node::create();
    sheet_->setContentSize({800, kSheetSize.height});
    sheet_->setScale(scale);
    sheet_->setPosition({0, -kSlide * scale});
    addChild(sheet_);
    auto bg = engine::Sprite::create(kSheetImage, kSheetSize);
    bg->setAnchorPoint({0.5f, 0});
    bg->setPosition({400, 0});
    sheet_->addChild(bg);

    // The buttons belong to the sheet and the sheet to this layer; a strong pointer in their
    // callbacks would form a cycle and keep the layer from being freed.
    std::weak_ptr<engine::Node> weak = weak_from_this();
    auto self = [weak] { return std::static_pointer_cast<LayerShare>(weak.lock()); };
    // Centres six slots on 400: the first is at 400 - 330 = 70, the last at 70 + 5 * 132 = 730.
    const float firstSlot = 400 - kSlotStep * 2.5f;
    int slot = 0;
    for (const Platform& p : platforms()) {
        // A platform that is switched off uses up no slot, so later ones move left without a gap;
        // the row isn't centred again.
        if (!channelSwitchOn(p.flag)) continue;
        const float x = firstSlot + kSlotStep * static_cast<float>(slot++);
        auto button = engine::Button::create(p.icon);
        button->setContentSize({80, 80});
        button->setPosition({x, kIconRise});
        button->setName("share" + std::to_string(p.code));
        const int code = p.code;
        button->setClickCallback([self, code](engine::Widget&) {
            if (auto s = self()) s->share(code);
        });
        sheet_->addChild(button, 1);
        buttons_.push_back(button);
        display::LabelOptions look;
        look.color = {60, 60, 60};
        auto caption = display::newTTFLabel(p.caption, 18, look);
        caption->setPosition({x, kCaptionRise});
        sheet_->addChild(caption, 1);
    }
    cancel_ = engine::Button::create(kCancelImage);
    cancel_->setContentSize({800, 44});
    cancel_->setTitleText("取消");
    cancel_->setTitleFontSize(22);
    cancel_->setPosition({400, kCancelRise});
    cancel_->setName("cancel");
    cancel_->setClickCallback([self](engine::Widget&) {
        if (auto s = self()) s->close();
    });
    sheet_->addChild(cancel_, 1);

    sheet_->runAction(engine::MoveBy::create(kSlideTime, {0, kSlide * scale}));
}

void LayerShare::share(int platformCode) { close(shareRecord(platformCode)); }

void LayerShare::close(std::optional<json> record) {
    // Further taps during the slide out are ignored, so a record is handed over at most once.
    if (closing_) return;
    closing_ = true;
    const float scale = sheet_->scaleX();
    std::weak_ptr<engine::Node> weak = weak_from_this();
    // Stops a slide in that is still running, which would otherwise work against the slide out.
    // The move is relative: closed halfway up at scale 1, the sheet goes from -109 to -327.
    sheet_->stopAllActions();
    sheet_->runAction(engine::Sequence::create({engine::MoveBy::create(kSlideTime, {0, -kSlide * scale}),
                                                engine::CallFunc::create([weak, record = std::move(record)] {
                                                    // Holds the layer through both the share call and
                                                    // its own removal, which takes down the sheet
                                                    // running this action.
                                                    auto keep = weak.lock();
                                                    if (record) utils::share(*record);
                                                    if (keep) keep->removeFromParent();
                                                })}));
}

}  // namespace dialog
