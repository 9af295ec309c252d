#pragma once
// The short animation that carries a gift or a paid expression from one seat location of the
// card table to another (`playerPositions` of `game`; 5 is the own seat) and removes itself.
//
// Gifts (ids 1..5) fly their picture to the target; the egg turns on its way and splashes
// there. Expressions (ids 1..5) fly their icon and play their frames at the target; the
// pistol (3) plays its frames at the sender and the bullet holes at the target. Pictures are
// turned or skewed by the pair of locations (`turnFor`). A gift plays its own sounds; the
// expression's sound is played once by its caller (utils::playPayExpressionRet).

#include <memory>
#include <optional>
#include <string>

#include "engine/Node.h"
#include "engine/Sprite.h"

class LayerInteractive : public engine::Layer {
public:
    static constexpr int kPistol = 3;
    static constexpr int kDog = 2;
    static constexpr int kEgg = 2;
    static constexpr int kCar = 3;
    static constexpr int kPlane = 5;
    static constexpr double kFlightTime = 0.4;     // an expression's icon
    static constexpr double kFramesTime = 1.5;     // an expression's frames at the target
    static constexpr double kAfterArrival = 1.6;   // an expression is removed this long after its icon arrived
    static constexpr double kPistolTime = 2.0;
    static constexpr double kGiftFlight = 1.0;
    static constexpr double kGiftStay = 0.5;
    static constexpr double kGiftFade = 0.7;
    static constexpr double kEggFlight = 0.5;
    static constexpr double kEggFade = 0.1;
    static constexpr double kEggFrameTime = 0.25;
    static constexpr int kEggFrames = 5;
    static constexpr double kEggSplashLife = 1.2;
    static constexpr float kBulletDrop = 20;

    // How the pictures are turned for a pair of locations.
    struct Turn {
        bool pistolSkews = false;  // the pistol is skewed rather than rotated
        float pistol = 0;          // degrees of rotation, or of Y skew
        float carSkewY = 0;        // the car and the dog
        float planeSkewY = 0;
    };
    // Nothing for a pair that is not in the table (equal locations, unknown locations).
    static std::optional<Turn> turnFor(int from, int to);

    // The frame names of an expression: prefix, "_", 1.., ".png"; empty for an unknown id.
    static std::string framePrefix(int expressionId);
    static int frameCount(int expressionId);
    static std::string giftPicture(int giftId);        // "texture/gift/gift_<id>.png"
    static std::string expressionIcon(int expressionId);

    // `parentLayer` is not used; the caller adds the node (tipLayer of game, z 999).
    static std::shared_ptr<LayerInteractive> create(engine::NodePtr parentLayer, int from, int to, int id,
                                                    bool gift = false, int senderGender = 0);
    LayerInteractive(int from, int to, int id, bool gift, int senderGender);

    int location1() const { return from_; }
    int location2() const { return to_; }
    int kind() const { return id_; }
    bool isGift() const { return gift_; }
    // The picture that flies (or, for the pistol, the pistol's frames).
    std::shared_ptr<engine::Sprite> item() const { return item_; }
    // The frames played at the target (expressions, the egg's splash, the bullet holes);
    // absent until they start.
    std::shared_ptr<engine::Sprite> targetFrames() const { return target_; }

private:
    void startGift();
    void startExpression();
    void startPistol();
    std::shared_ptr<engine::Sprite> playFrames(const std::string& prefix, int count, double total, engine::Vec2 at);

    int from_, to_, id_;
    bool gift_;
    int gender_;
    std::shared_ptr<engine::Sprite> item_, target_;
};

namespace utils {

// The expression from seat location 1 to seat location 2 (1..5, 5 the own seat) on
// `tipLayer` at z 999: with count 1 and a kind other than 3, ten of them 0.05 s apart,
// else one; then the kind's sound.
void playPayExpressionRet(int location1, int location2, int kind, int count);

}  // namespace utils
