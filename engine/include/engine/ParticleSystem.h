#pragma once
// A simple point emitter in gravity mode, configured from a particle description file
// (an XML plist or a JSON object with the usual emitter keys: maxParticles, duration,
// particleLifespan, angle, speed, gravityx/gravityy, sourcePositionVariancex/y,
// startParticleSize, finishParticleSize, start/finish colours, rotationStart/End,
// radial/tangential acceleration, their "...Variance" keys, emissionRate and
// textureFileName). Particles live in the emitter's coordinates and are drawn with the
// texture (or as squares without one). Randomness comes from a fixed seed, so runs repeat.

#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/Node.h"
#include "engine/Renderer.h"

namespace engine {

struct ParticleConfig {
    struct Color4F {
        float r = 1, g = 1, b = 1, a = 1;
    };
    int maxParticles = 100;
    double duration = -1;  // seconds of emission; -1: for ever
    double emissionRate = 0;  // per second; 0: maxParticles / life
    double life = 1, lifeVar = 0;
    float angle = 90, angleVar = 0;  // degrees, counter-clockwise from +x
    float speed = 0, speedVar = 0;
    Vec2 gravity, positionVar;
    float radialAccel = 0, radialAccelVar = 0, tangentialAccel = 0, tangentialAccelVar = 0;
    float startSize = 10, startSizeVar = 0, endSize = -1, endSizeVar = 0;  // endSize -1: as start
    float startSpin = 0, startSpinVar = 0, endSpin = 0, endSpinVar = 0;
    Color4F startColor, startColorVar, endColor, endColorVar;
    std::string texture;  // resolved against the description's folder

    // Reads the emitter keys of a description; `folder` is prefixed to a relative texture.
    static ParticleConfig fromDescription(const nlohmann::json& description, const std::string& folder = "");
};

class ParticleSystem : public Node {
public:
    // A missing or unreadable file gives a system that emits nothing (with a warning).
    static std::shared_ptr<ParticleSystem> create(const std::string& file);
    static std::shared_ptr<ParticleSystem> create(const ParticleConfig& config);
    ParticleSystem();

    const ParticleConfig& config() const { return config_; }
    void setConfig(const ParticleConfig& config);
    bool isActive() const { return active_; }
    std::size_t particleCount() const { return particles_.size(); }
    // Removes itself from its parent once emission has ended and the last particle died.
    bool isAutoRemoveOnFinish() const { return autoRemove_; }
    void setAutoRemoveOnFinish(bool on) { autoRemove_ = on; }
    void stopSystem();   // stops emitting; live particles run out
    void resetSystem();  // emits again from the start, dropping live particles

    void onEnter() override;
    void update(double dt) override;
    void draw(Renderer& renderer, const AffineTransform& toWorld, Color4B tint) override;

private:
    struct Particle {
        Vec2 pos, dir;
        float radialAccel, tangentialAccel;
        float size, deltaSize, rotation, deltaRotation;
        ParticleConfig::Color4F color, deltaColor;
        double timeLeft;
    };
    void emit();
    float random(float base, float variance);

    ParticleConfig config_;
    std::vector<Particle> particles_;
    bool active_ = true;
    bool autoRemove_ = false;
    double elapsed_ = 0, emitCounter_ = 0;
    std::mt19937 rng_{12345};
    TexturePtr texture_;
};

}  // namespace engine
