/*
 * Plays short animations between two seats of the card table and has each layer remove itself when
 * its time is up. The factory loads the frame atlases and then starts one of three sequences: a
 * gift, the pistol or another expression. Each sequence runs actions on the sprites and a separate
 * timer on the layer, so the two sets of durations must agree. Seat points are looked up once at
 * the start, so a running animation keeps its original target. The free function at the end
 * launches expressions on the tip layer, singly or as a staggered burst, and plays their sound.
 */
#include "user/LayerInteractive.h"

#include <array>

#include "engine/Actions.h"
#include "game.h"
#include "utils/Sound.h"

namespace {

// One frame animation: its pictures are numbered from 1 to `frames`, and `prefix` is the common
// start of their names.
struct Expression {
    const char* prefix;
    int frames;
};
// The row order is the id order, as id - 1 is the index. The pistol's row must stay third to match
// kPistol.
constexpr std::array<Expression, 5> kExpressions = {{
    {"feiwen", 14}, {"gou", 9}, {"shouqiang", 10}, {"zadan", 10}, {"zhuka", 10}}};
constexpr Expression kBulletHoles{"sqdankong", 9};
constexpr const char* kEggSplash = "egg";

// Indexed by gift id - 1. The egg's entry is null because startGift plays its throw and hit sounds
// in a branch that returns before this table is read.
constexpr std::array<const char*, 5> kGiftSounds = {
    "audio/gift/gift_flower.mp3", nullptr, "audio/gift/gift_car.mp3", "audio/gift/gift_house.mp3",
    "audio/gift/gift_aircraft.mp3"};
constexpr const char* kEggHitSound = "audio/gift/gift_egg.mp3";

// The frame atlases of the gift textures, loaded when an animation is made.
constexpr const char* kAtlases[] = {"texture/gift/interactive.plist", "texture/gift/egg.plist"};

// One ordered pair of seats; the table has a row for each of the 20 pairs of different locations 1
// to 5. Row {3, 1, {true, 200, 180, 0}} means that from 3 to 1 the pistol is skewed by 200, the
// car and dog by 180, and the plane not at all.
struct TurnRow {
    int from, to;
    LayerInteractive::Turn turn;
};
// Pistol: rotation, or Y skew where marked; then the car-and-dog and the plane Y skews.
constexpr TurnRow kTurns[] = {
    {1, 2, {false, 90, 0, 180}},  {1, 3, {false, 20, 0, 180}},  {1, 4, {false, 0, 0, 180}},
    {1, 5, {false, 330, 0, 180}}, {2, 1, {false, 270, 0, 0}},   {2, 3, {false, 0, 0, 180}},
    {2, 4, {false, 340, 0, 180}}, {2, 5, {false, 310, 0, 180}}, {3, 1, {true, 200, 180, 0}},
    {3, 2, {true, 180, 180, 0}},  {3, 4, {false, 270, 0, 0}},   {3, 5, {true, 220, 180, 0}},
    {4, 1, {true, 180, 180, 0}},  {4, 2, {true, 160, 180, 0}},  {4, 3, {false, 90, 0, 0}},
    {4, 5, {true, 200, 180, 0}},  {5, 1, {true, 160, 180, 0}},  {5, 2, {true, 150, 180, 0}},
    {5, 3, {false, 45, 0, 180}},  {5, 4, {false, 20, 0, 180}},
};

// A location without an entry gives a default Vec2 instead of failing.
engine::Vec2 seatPoint(int location) {
    auto it = game.playerPositions.find(location);
    return it == game.playerPositions.end() ? engine::Vec2{} : it->second;
}

void loadAtlases() {
    auto& cache = engine::SpriteFrameCache::instance();
    static bool loaded = false;
    // The flag alone is not enough: if the shared cache no longer has this probe frame, the
    // atlases are added again.
    if (loaded && cache.getSpriteFrame("feiwen_1.png")) return;
    for (const char* atlas : kAtlases) cache.addSpriteFramesWithFile(atlas);
    loaded = true;
}

std::string frameName(const std::string& prefix, int n) { return prefix + "_" + std::to_string(n) + ".png"; }

}  // namespace

std::optional<LayerInteractive::Turn> LayerInteractive::turnFor(int from, int to) {
    // Each pair occurs once in the table, so the order of the rows does not affect the result.
    for (const TurnRow& row : kTurns)
        if (row.from == from && row.to == to) return row.turn;
    return std::nullopt;
}

std::string LayerInteractive::framePrefix(int expressionId) {
    if (expressionId < 1 || expressionId > static_cast<int>(kExpressions.size())) return {};
    return kExpressions[expressionId - 1].prefix;
}

int LayerInteractive::frameCount(int expressionId) {
    // The same range check as in framePrefix, so an unknown id gets a count of 0 along with its
    // empty prefix.
    if (expressionId < 1 || expressionId > static_cast<int>(kExpressions.size())) return 0;
    return kExpressions[expressionId - 1].frames;
}

std::string LayerInteractive::giftPicture(int giftId) {
    return "texture/gift/gift_" + std::to_string(giftId) + ".png";
}

std::string LayerInteractive::expressionIcon(int expressionId) {
    return "texture/gift/express_" + std::to_string(expressionId) + ".png";
}

std::shared_ptr<LayerInteractive> LayerInteractive::create(engine::NodePtr, int from, int to, int id, bool gift,
                                                           int senderGender) {
    // The start methods use shared_from_this(), which needs an owning shared_ptr and so cannot
    // work from the constructor. That is why starting is a separate step after make_shared.
    auto layer = std::make_shared<LayerInteractive>(from, to, id, gift, senderGender);
    loadAtlases();
    // Gifts must be tested first, since gift and expression ids overlap: 3 is the car as a gift
    // and the pistol as an expression.
    if (gift)
        layer->startGift();
    else if (id == kPistol)
        layer->startPistol();
    else
        layer->startExpression();
    return layer;
}

LayerInteractive::LayerInteractive(int from, int to, int id, bool gift, int senderGender)
    : from_(from), to_(to), id_(id), gift_(gift), gender_(senderGender) {
    setName("LayerInteractive");
}

// Shows the frames in turn as a chain of "set frame, wait" steps. Ten frames over 2.0 s get 0.2 s
// each. The last frame stays visible afterwards; removing it is left to the layer's own timer.
std::shared_ptr<engine::Sprite> LayerInteractive::playFrames(const std::string& prefix, int count, double total,
                                                             engine::Vec2 at) {
    auto sprite = engine::Sprite::create("#" + frameName(prefix, 1), {80, 80});
    sprite->setAnchorPoint({0.5f, 0.5f});
    sprite->setPosition(at);
    addChild(sprite, 1);
    // Without frames to step through, the sprite stays as created, and the division below is
    // avoided.
    if (count <= 0) return sprite;
    const double each = total / count;
    std::vector<engine::FiniteTimeActionPtr> steps;
    // The action is run by this same sprite, so a strong pointer in its steps could make the
    // sprite keep itself alive.
    std::weak_ptr<engine::Sprite> weak = sprite;
    for (int n = 1; n <= count; ++n) {
        steps.push_back(engine::CallFunc::create([weak, name = frameName(prefix, n)] {
            if (auto s = weak.lock()) s->setSpriteFrame(name);
        }));
        steps.push_back(engine::DelayTime::create(each));
    }
    sprite->runAction(engine::Sequence::create(std::move(steps)));
    return sprite;
}

void LayerInteractive::startGift() {
    const auto turn = turnFor(from_, to_);
    item_ = engine::Sprite::create(giftPicture(id_), {60, 60});
    item_->setAnchorPoint({0.5f, 0.5f});
    item_->setPosition(seatPoint(from_));
    addChild(item_);
    const engine::Vec2 target = seatPoint(to_);
    std::weak_ptr<LayerInteractive> weak = std::static_pointer_cast<LayerInteractive>(shared_from_this());

    if (id_ == kEgg) {
        utils::playSound(std::string("audio/gift/") + (gender_ == 0 ? "m" : "g") + "_jidan.mp3");
        // Moving and turning run together for 0.5 s; 720 degrees is two full turns, so the egg
        // lands at its starting angle before it fades.
        item_->runAction(engine::Sequence::create(
            {engine::Spawn::create({engine::MoveTo::create(kEggFlight, target), engine::RotateBy::create(kEggFlight, 720)}),
             engine::FadeOut::create(kEggFade)}));
        // The splash is timed on the layer, not the egg. It starts at 0.5 s, and the layer goes at
        // 0.5 + 1.2 = 1.7 s, during the last of the five 0.25 s frames.
        runAction(engine::Sequence::create({engine::DelayTime::create(kEggFlight), engine::CallFunc::create([weak, target] {
                                                if (auto self = weak.lock()) {
                                                    self->target_ = self->playFrames(kEggSplash, kEggFrames,
                                                                                     kEggFrames * kEggFrameTime, target);
                                                    utils::playSound(kEggHitSound);
                                                }
                                            }),
                                            engine::DelayTime::create(kEggSplashLife), engine::RemoveSelf::create()}));
        return;
    }
    if (id_ == kCar && turn) item_->setSkewY(turn->carSkewY);
    // The plane is mirrored for all pairs of seats; the skew from the table comes on top of that.
    if (id_ == kPlane) {
        item_->setFlippedX(true);
        if (turn) item_->setSkewY(turn->planeSkewY);
    }
    if (id_ >= 1 && id_ <= static_cast<int>(kGiftSounds.size()) && kGiftSounds[id_ - 1])
        utils::playSound(kGiftSounds[id_ - 1]);
    item_->runAction(engine::Sequence::create({engine::MoveTo::create(kGiftFlight, target),
                                               engine::DelayTime::create(kGiftStay), engine::FadeOut::create(kGiftFade)}));
    // The wait equals the picture's own sequence, 1.0 + 0.5 + 0.7 = 2.2 s, so the layer is not
    // removed before the fade has had its time.
    runAction(engine::Sequence::create(
        {engine::DelayTime::create(kGiftFlight + kGiftStay + kGiftFade), engine::RemoveSelf::create()}));
}

void LayerInteractive::startExpression() {
    const auto turn = turnFor(from_, to_);
    // The dog shares the car's skew column; other expressions, and unlisted pairs, stay unskewed.
    // The same value is used again for the frames at the target, so icon and frames lean alike.
    const float skew = (id_ == kDog && turn) ? turn->carSkewY : 0;
    item_ = engine::Sprite::create(expressionIcon(id_), {60, 60});
    item_->setAnchorPoint({0.5f, 0.5f});
    item_->setPosition(seatPoint(from_));
    item_->setSkewY(skew);
    addChild(item_);
    const engine::Vec2 target = seatPoint(to_);
    std::weak_ptr<LayerInteractive> weak = std::static_pointer_cast<LayerInteractive>(shared_from_this());
    item_->runAction(engine::Sequence::create({engine::MoveTo::create(kFlightTime, target), engine::Hide::create()}));
    // The icon hides at 0.4 s, when the frames start. They take 1.5 s and the layer waits 1.6 s,
    // so removal at 2.0 s comes after the last frame's full turn.
    runAction(engine::Sequence::create({engine::DelayTime::create(kFlightTime), engine::CallFunc::create([weak, target, skew] {
                                            if (auto self = weak.lock()) {
                                                self->target_ = self->playFrames(framePrefix(self->id_),
                                                                                 frameCount(self->id_), kFramesTime, target);
                                                self->target_->setSkewY(skew);
                                            }
                                        }),
                                        engine::DelayTime::create(kAfterArrival), engine::RemoveSelf::create()}));
}

void LayerInteractive::startPistol() {
    const auto turn = turnFor(from_, to_);
    // Nothing flies here: pistol and bullet holes start together at their own seats. Both are
    // spread over the same 2.0 s, so ten pistol frames last 0.2 s each and nine hole frames about
    // 0.22 s.
    item_ = playFrames(framePrefix(kPistol), frameCount(kPistol), kPistolTime, seatPoint(from_));
    if (turn) {
        // The table's single pistol angle serves as a skew or a rotation, never both. An unlisted
        // pair leaves the pistol as drawn.
        if (turn->pistolSkews)
            item_->setSkewY(turn->pistol);
        else
            item_->setRotation(turn->pistol);
    }
    const engine::Vec2 hole = seatPoint(to_);
    target_ = playFrames(kBulletHoles.prefix, kBulletHoles.frames, kPistolTime, {hole.x, hole.y - kBulletDrop});
    runAction(engine::Sequence::create({engine::DelayTime::create(kPistolTime), engine::RemoveSelf::create()}));
}

namespace utils {

// `count` acts as a flag, not a number: 1 asks for the burst, and any other value, even 10, plays
// one. Without a tip layer nothing is drawn, but the sound still plays.
void playPayExpressionRet(int location1, int location2, int kind, int count) {
    if (engine::NodePtr tipLayer = game.tipLayer) {
        engine::NodePtr mainLayer = game.curLayer;
        // Captures by copy, because the delayed launches run after this function has returned.
        auto launch = [=](engine::Node& on) {
            on.addChild(LayerInteractive::create(mainLayer, location1, location2, kind), kExpressionDepth);
        };
        const int times = (count == 1 && kind != 3) ? kTenfoldCount : 1;
        launch(*tipLayer);
        // The delayed launches hold the tip layer weakly, so they do not keep it alive and do
        // nothing once it is gone.
        std::weak_ptr<engine::Node> weakTip = tipLayer;
        // The first launch has already happened, so the loop starts at 1. Ten launches 0.05 s
        // apart put the last one at 0.45 s.
        for (int i = 1; i < times; ++i) {
            tipLayer->scheduleOnce(
                [weakTip, launch] {
                    if (auto layer = weakTip.lock()) launch(*layer);
                },
                kTenfoldGap * i);
        }
    }
    const std::string sound = expressionSoundFile(kind);
    if (!sound.empty()) playSound(sound);
}

}  // namespace utils
