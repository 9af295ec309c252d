/*
 * Runs the compare as one timed sequence on a single node. build() prepares a hidden panel and,
 * through addSide, replaces each seat's visible cards with copies that start flying at once; the
 * sequence then calls showPanel, markLoser, flyBack and finish. copies_, copyLocations_ and
 * originals_ are filled together and read by the same index. game.inAnimal is set in build() and
 * cleared in finish(), which does not show the hidden seat cards again.
 */
#include "table/LayerComparePlay.h"
#include <engine/Json.h>

#include <string>

#include <engine/Actions.h>
#include <engine/Animation.h>
#include <engine/Director.h>
#include <engine/Log.h>
#include <engine/Sprite.h>

#include "framework_extend/StringHelpers.h"
#include "framework_extend/display.h"
#include "game.h"
#include "table/LayerTable.h"
#include "table/TableCards.h"
#include "table/TableUtils.h"
#include "utils/Avatar.h"
#include "utils/LogPost.h"
#include "utils/Sound.h"

namespace {

using nlohmann::json;

constexpr engine::Size kPanelSize{420, 220};
constexpr float kSideX = 150, kMarkX = 140, kCardGap = 20;
constexpr float kAvatarWidth = 85.33f;
constexpr int kNameWidth = 12, kNameShown = 10;
constexpr float kNameSize = 18;
constexpr int kCopyZ = 10, kMarkZ = 11, kPanelZ = 5, kFlashZ = 6;
constexpr double kFlashFrame = 2.0 / 15, kFlashLength = 1.7, kMarkFrame = 0.1;
constexpr std::uint8_t kDimAlpha = 20;

engine::Vec2 centre() {
    const engine::Size s = engine::Director::instance().visibleSize();
    return {s.width / 2, s.height / 2};
}


// Returns a sprite that shows `first` and then plays the frames. With no frames found it stays a
// still picture, without an action. The callers give `first` with a leading "#" and the frame
// names without it.
std::shared_ptr<engine::Sprite> framePlayer(const std::string& first, const std::vector<std::string>& frames,
                                            double perFrame) {
    auto sprite = engine::Sprite::create(first, {100, 100});
    auto animation = engine::Animation::createWithFrameNames(frames, perFrame);
    if (!animation->frames().empty()) sprite->runAction(engine::Animate::create(animation));
    return sprite;
}

}  // namespace

std::shared_ptr<LayerComparePlay> LayerComparePlay::create(LayerTable& table, int location, int target, int loser,
                                                           bool dim) {
    auto node = std::make_shared<LayerComparePlay>(location, target, loser);
    // build() needs the shared_ptr made above, because weak_from_this() is empty inside the
    // constructor.
    node->build(table, dim);
    return node;
}

std::shared_ptr<LayerComparePlay> LayerComparePlay::play(LayerTable& table, int location, int target, int loser,
                                                         bool dim) {
    auto node = create(table, location, target, loser, dim);
    if (game.animalLayer) game.animalLayer->addChild(node, kDepth);
    // An animation still running is taken down without a call to its finish(), so the inAnimal
    // flag just set by the new node's build() stays set.
    if (table.compareAnimation) table.compareAnimation->removeFromParent();
    table.compareAnimation = node;
    return node;
}

LayerComparePlay::LayerComparePlay(int location, int target, int loser)
    : location_(location), target_(target), loser_(loser) {
    setName("LayerComparePlay");
}

void LayerComparePlay::build(LayerTable& table, bool dim) {
    game.inAnimal = true;
    table_ = table.weak_from_this();
    // An alpha of 20 out of 255 darkens the table by about 8 percent; z -1 keeps the layer behind
    // the cards and the panel.
    if (dim) addChild(engine::LayerColor::create({0, 0, 0, kDimAlpha}), -1);
    // Equal locations are only reported; the animation goes on.
    if (location_ == target_)
        postError("LayerComparePlay local is same ---->" + std::to_string(location_) + " /  " + std::to_string(target_));

    const engine::Vec2 c = centre();
    // Has to exist before addSide, which hangs avatars and names on it. As its children they
    // appear and vanish with the panel, while the card copies are children of this node and stay
    // visible throughout.
    panel_ = engine::Node::create();
    panel_->setVisible(false);
    auto bg = engine::Scale9Sprite::create("#cmp_bg.png", {}, kPanelSize);
    bg->setPosition(c.x, c.y + 60);
    panel_->addChild(bg, 0);
    auto vs = engine::Sprite::create("#cmp_vs.png", {90, 60});
    vs->setPosition(c.x, c.y + 80);
    panel_->addChild(vs, 2);
    addChild(panel_, kPanelZ);

    // The comparing seat stands on the left, the target on the right. markLoser places its mark by
    // the same rule.
    addSide(table, location_, -kSideX);
    addSide(table, target_, kSideX);

    std::weak_ptr<engine::Node> weak = weak_from_this();
    // Wraps a member function as a sequence step. The action belongs to this node, so it holds the
    // node weakly to avoid a cycle.
    auto step = [weak](void (LayerComparePlay::*member)()) {
        return engine::CallFunc::create([weak, member] {
            if (auto self = std::dynamic_pointer_cast<LayerComparePlay>(weak.lock())) ((*self).*member)();
        });
    };
    // The delays are the gaps between the moments: 0.7, 1.0, 0.7 and 0.7 add up to 3.1 s. Each 0.6
    // s flight must fit into its gap: the cards arrive at 0.6, before the panel at 0.7, and are
    // back at 3.0, before finish at 3.1. A longer kFlight would be cut off by the removal.
    runAction(engine::Sequence::create({engine::DelayTime::create(kPanelAt), step(&LayerComparePlay::showPanel),
                                        engine::DelayTime::create(kLoserAt - kPanelAt), step(&LayerComparePlay::markLoser),
                                        engine::DelayTime::create(kBackAt - kLoserAt), step(&LayerComparePlay::flyBack),
                                        engine::DelayTime::create(kLength - kBackAt), step(&LayerComparePlay::finish)}));
}

void LayerComparePlay::addSide(LayerTable& table, int location, float dx) {
    const json* record = TableUtils::seatRecord(table, location);
    // Leaves before any card is touched, so the seat's own cards stay visible on the table.
    if (!record) {
        ENGINE_LOG(Warn) << "compare: no seat at location " << location << "; that side is left out";
        return;
    }
    const engine::Vec2 c = centre();
    std::weak_ptr<engine::Node> weakTable = table.weak_from_this();
    // Refreshes the seat's button on the table from the avatar's callback, and does nothing if the
    // table is gone by then.
    auto avatar = utils::getTablePlayerIcon(utils::AvatarRecord::of(*record), [weakTable, location](std::optional<bool>) {
        if (auto t = std::dynamic_pointer_cast<LayerTable>(weakTable.lock())) t->updatePlayerBtnImg(location);
    });
    if (avatar) {
        // Brings avatars of different sizes to one width: 128 wide gives 85.33 / 128, about 0.67.
        // A width of zero is left unscaled instead of dividing by it.
        if (avatar->contentSize().width > 0) avatar->setScale(kAvatarWidth / avatar->contentSize().width);
        avatar->setPosition(c.x + dx, c.y + 120);
        panel_->addChild(avatar, 1);
    }
    auto name = display::newTTFLabel(stringex::getShortName(engine::stringField(*record, "nickname"), kNameWidth, kNameShown),
                                     kNameSize);
    name->setPosition(c.x + dx, c.y + 55);
    panel_->addChild(name, 1);

    const auto& cards = table.playerCardsSp[static_cast<std::size_t>(location - 1)];
    for (std::size_t i = 0; i < cards.size(); ++i) {
        auto original = std::dynamic_pointer_cast<engine::Sprite>(cards[i]);
        // Cards that are not on the table get no copy. The index still counts them, so the others
        // keep their places in the fan.
        if (!original || !original->parent()) continue;
        auto copy = engine::Sprite::create(original->source(), TableUtils::CARD_SIZE);
        // The position is taken over without conversion, so the card's parent and this node must
        // share one coordinate space.
        copy->setPosition(original->position());
        copy->setRotation(original->rotation());
        copy->setScale(original->scaleX(), original->scaleY());
        // Otherwise the card would be seen both at the seat and in flight.
        original->setVisible(false);
        // Fans three cards around the side's centre: i = 0, 1, 2 gives offsets of -20, 0 and +20,
        // so the left side's cards end at 170, 150 and 130 left of the middle.
        const engine::Vec2 to{c.x + dx + (static_cast<float>(i) - 1) * kCardGap, c.y};
        copy->runAction(engine::Spawn::create({engine::MoveTo::create(kFlight, to), engine::RotateTo::create(kFlight, 0),
                                               engine::ScaleTo::create(kFlight, 1.0f)}));
        addChild(copy, kCopyZ);
        copies_.push_back(copy);
        copyLocations_.push_back(location);
        originals_.push_back(original);
    }
}

void LayerComparePlay::showPanel() {
    panel_->setVisible(true);
    utils::playSound(kLightSound);
    const engine::Vec2 c = centre();
    std::vector<std::string> frames;
    // Frames 2 and 3 alternate four times, 8 frames of 2/15 s or about 1.07 s. The flash is
    // removed 1.7 s after its start at 0.7, at the 2.4 s when flyBack hides the panel.
    for (int i = 0; i < 4; ++i)
        for (int f : {2, 3}) frames.push_back("anim_cmp_" + std::to_string(f) + ".png");
    auto flash = framePlayer("#anim_cmp_1.png", frames, kFlashFrame);
    flash->setPosition(c);
    flash->runAction(engine::Sequence::create({engine::DelayTime::create(kFlashLength), engine::RemoveSelf::create()}));
    addChild(flash, kFlashZ);
}

void LayerComparePlay::markLoser() {
    // Only another seat's losing cards change to the lost picture; when the own seat loses, its
    // copies keep the faces they show.
    if (loser_ != LayerTable::kOwnLocation)
        for (std::size_t i = 0; i < copies_.size(); ++i)
            if (copyLocations_[i] == loser_)
                if (auto copy = std::dynamic_pointer_cast<engine::Sprite>(copies_[i]))
                    copy->setTexture(TableCards::kLostFrame, TableUtils::CARD_SIZE);
    // A loser that is neither of the two seats gets no mark.
    if (loser_ != location_ && loser_ != target_) return;
    std::vector<std::string> frames;
    for (int f = 2; f <= 7; ++f) frames.push_back("anim_cmp_lost_" + std::to_string(f) + ".png");
    auto mark = framePlayer("#anim_cmp_lost_1.png", frames, kMarkFrame);
    const engine::Vec2 c = centre();
    mark->setPosition(loser_ == location_ ? c.x - kMarkX : c.x + kMarkX, c.y);
    mark->setName("loserMark");
    addChild(mark, kMarkZ);
}

void LayerComparePlay::flyBack() {
    panel_->setVisible(false);
    for (std::size_t i = 0; i < copies_.size(); ++i) {
        const engine::NodePtr& original = originals_[i];
        // The target is read from the seat card now and not remembered from the start, so a card
        // that was moved in the meantime is still met at its present place, angle and scale.
        copies_[i]->runAction(engine::Spawn::create({engine::MoveTo::create(kFlight, original->position()),
                                                     engine::RotateTo::create(kFlight, original->rotation()),
                                                     engine::ScaleTo::create(kFlight, original->scaleX(), original->scaleY())}));
    }
}

void LayerComparePlay::finish() {
    game.inAnimal = false;
    game.inStarAnimal = false;
    auto self = shared_from_this();  // keeps this node alive to the end of the call
    // Clears the table's handle only while it still points here; play() may have put a newer
    // animation in its place.
    if (auto table = std::dynamic_pointer_cast<LayerTable>(table_.lock()); table && table->compareAnimation == self)
        table->compareAnimation = nullptr;
    copies_.clear();
    originals_.clear();
    removeFromParent();
}
