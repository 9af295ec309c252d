#include "hall/LayerRechargeActivities.h"

#include "Constants.h"
#include "config_extend.h"
#include "game.h"
#include "hall/LayerNotice.h"
#include "utils/PlayerValues.h"

namespace {
constexpr int kNoticeDepth = 999;
}

std::shared_ptr<LayerRechargeActivities> LayerRechargeActivities::create(std::string paySource) {
    return std::make_shared<LayerRechargeActivities>(std::move(paySource));
}

LayerRechargeActivities::LayerRechargeActivities(std::string paySource)
    : PlainScreen("充值活动"), source_(std::move(paySource)) {
    setCloseStep([] {
        if (game.currentScene != Constants::GAME_STATE::IN_TABLE) addNotice();
    });
}

void LayerRechargeActivities::addNotice() {
    if (channelSwitchOn("NOTICE_FLAG") && !game.bNotice && utils::wholeField(game.player, "todayLoginTimes") == 1 &&
        game.tipLayer)
        game.tipLayer->addChild(LayerNotice::create(), kNoticeDepth);
    game.bNotice = true;
}
