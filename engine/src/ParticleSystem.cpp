/*
 * Emits, moves and draws short-lived particles around a node, following a configuration read from
 * a property list or JSON, or given in code. Entering the stage schedules update(), which adds new
 * particles through emit(), ages and moves the living ones and erases the dead; draw() then paints
 * what is left in the node's space. Emission and particle life are separate: once active_ falls,
 * living particles run out on their own, and an auto-removing system leaves its parent after the
 * last one.
 */
#include "engine/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/Json.h"
#include "engine/Log.h"
#include "engine/Plist.h"
#include "engine/Resources.h"

namespace engine {
namespace {

// Takes a number or text that begins with one: "12.5" gives 12.5, while text without a leading
// number, a missing key or another type gives the fallback.
float num(const nlohmann::json& d, const char* key, float fallback) {
    auto it = d.find(key);
    if (it == d.end()) return fallback;
    if (it->is_number()) return it->get<float>();
    if (it->is_string()) {
        const std::string s = it->get<std::string>();
        char* end = nullptr;
        const float v = std::strtof(s.c_str(), &end);
        return end != s.c_str() ? v : fallback;
    }
    return fallback;
}

ParticleConfig::Color4F color(const nlohmann::json& d, const std::string& prefix, ParticleConfig::Color4F fallback) {
    return {num(d, (prefix + "Red").c_str(), fallback.r), num(d, (prefix + "Green").c_str(), fallback.g),
            num(d, (prefix + "Blue").c_str(), fallback.b), num(d, (prefix + "Alpha").c_str(), fallback.a)};
}

// Clamps, then rounds to nearest: 0.5 becomes 127.5 + 0.5 = 128, and 1 becomes 255.
std::uint8_t byte(float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

}  // namespace

ParticleConfig ParticleConfig::fromDescription(const nlohmann::json& d, const std::string& folder) {
    ParticleConfig c;
    if (!d.is_object()) return c;
    // A negative count becomes 0, which emits nothing.
    c.maxParticles = std::max(0, static_cast<int>(num(d, "maxParticles", 100)));
    // A negative duration means emission without end: update() compares the elapsed time just for
    // values from 0 up.
    c.duration = num(d, "duration", -1);
    c.life = num(d, "particleLifespan", 1);
    c.lifeVar = num(d, "particleLifespanVariance", 0);
    c.emissionRate = num(d, "emissionRate", 0);
    c.angle = num(d, "angle", 90);
    c.angleVar = num(d, "angleVariance", 0);
    c.speed = num(d, "speed", 0);
    c.speedVar = num(d, "speedVariance", 0);
    c.gravity = {num(d, "gravityx", 0), num(d, "gravityy", 0)};
    c.positionVar = {num(d, "sourcePositionVariancex", 0), num(d, "sourcePositionVariancey", 0)};
    c.radialAccel = num(d, "radialAcceleration", 0);
    c.radialAccelVar = num(d, "radialAccelVariance", 0);
    c.tangentialAccel = num(d, "tangentialAcceleration", 0);
    c.tangentialAccelVar = num(d, "tangentialAccelVariance", 0);
    c.startSize = num(d, "startParticleSize", 10);
    c.startSizeVar = num(d, "startParticleSizeVariance", 0);
    // A negative end size tells emit() to keep the start size for the whole life.
    c.endSize = num(d, "finishParticleSize", -1);
    c.endSizeVar = num(d, "finishParticleSizeVariance", 0);
    c.startSpin = num(d, "rotationStart", 0);
    c.startSpinVar = num(d, "rotationStartVariance", 0);
    c.endSpin = num(d, "rotationEnd", 0);
    c.endSpinVar = num(d, "rotationEndVariance", 0);
    c.startColor = color(d, "startColor", {});
    c.startColorVar = color(d, "startColorVariance", {0, 0, 0, 0});
    c.endColor = color(d, "finishColor", {});
    c.endColorVar = color(d, "finishColorVariance", {0, 0, 0, 0});
    if (auto it = d.find("textureFileName"); it != d.end() && it->is_string() && !it->get<std::string>().empty()) {
        const std::string name = it->get<std::string>();
        // A relative texture name is resolved against the description's folder, so both can be
        // moved together.
        c.texture = name[0] == '/' ? name : folder + name;
    }
    return c;
}

std::shared_ptr<ParticleSystem> ParticleSystem::create(const std::string& file) {
    auto system = std::make_shared<ParticleSystem>();
    auto data = resources::read(file);
    std::optional<nlohmann::json> description;
    if (data) {
        // The property list reader goes first; JSON is tried when it yields nothing.
        description = parsePlist(*data);
        if (!description) {
            auto json = engine::readJson(*data);
            if (!json.is_discarded()) description = std::move(json);
        }
    }
    if (!description || !description->is_object()) {
        ENGINE_LOG(Warn) << "particles: cannot read " << file;
        // The caller still gets a usable node, not null: with no particles and a duration of 0 it
        // draws nothing and turns inactive at its first update.
        ParticleConfig none;
        none.maxParticles = 0;
        none.duration = 0;
        system->setConfig(none);
        return system;
    }
    auto slash = file.find_last_of('/');
    // The slash is kept: "fx/fire.plist" gives the folder "fx/", and a bare file name gives an
    // empty one.
    system->setConfig(ParticleConfig::fromDescription(*description, slash == std::string::npos ? "" : file.substr(0, slash + 1)));
    return system;
}

std::shared_ptr<ParticleSystem> ParticleSystem::create(const ParticleConfig& config) {
    auto system = std::make_shared<ParticleSystem>();
    system->setConfig(config);
    return system;
}

ParticleSystem::ParticleSystem() { setAnchorPoint({0.5f, 0.5f}); }

void ParticleSystem::setConfig(const ParticleConfig& config) {
    config_ = config;
    // Dropped so that the next draw() loads the texture named by the new configuration. The system
    // then starts over without its old particles.
    texture_.reset();
    resetSystem();
}

// Ends emission but leaves living particles to finish; resetSystem() is the one that clears them.
void ParticleSystem::stopSystem() {
    active_ = false;
    elapsed_ = config_.duration;
    emitCounter_ = 0;
}

void ParticleSystem::resetSystem() {
    redraw::request();
    active_ = true;
    elapsed_ = 0;
    emitCounter_ = 0;
    particles_.clear();
}

void ParticleSystem::onEnter() {
    Node::onEnter();
    // Scheduled on each entry; scheduleUpdate() replaces an earlier timer, so entering again does
    // not double the speed.
    scheduleUpdate();
}

// Spreads evenly around the base: 90 with variance 10 gives values from 80 to 100. A variance of 0
// leaves the generator untouched.
float ParticleSystem::random(float base, float variance) {
    if (variance == 0) return base;
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    return base + variance * d(rng_);
}

void ParticleSystem::emit() {
    Particle p{};
    // A large variance could make the lifetime negative; it is cut to 0, and such a particle is
    // erased in the same update.
    p.timeLeft = std::max(0.0, static_cast<double>(random(static_cast<float>(config_.life), static_cast<float>(config_.lifeVar))));
    p.pos = {random(0, config_.positionVar.x), random(0, config_.positionVar.y)};
    // Degrees counted from the x axis towards y, so 90 sends particles along positive y.
    const float angle = random(config_.angle, config_.angleVar) * static_cast<float>(std::numbers::pi) / 180.0f;
    const float speed = random(config_.speed, config_.speedVar);
    p.dir = {std::cos(angle) * speed, std::sin(angle) * speed};
    p.radialAccel = random(config_.radialAccel, config_.radialAccelVar);
    p.tangentialAccel = random(config_.tangentialAccel, config_.tangentialAccelVar);
    p.size = std::max(0.0f, random(config_.startSize, config_.startSizeVar));
    const float endSize = config_.endSize < 0 ? p.size : std::max(0.0f, random(config_.endSize, config_.endSizeVar));
    // Keeps the divisions below finite for a particle with no lifetime.
    const float life = static_cast<float>(std::max(p.timeLeft, 1e-6));
    // Changes are stored per second: growing from 10 to 30 over 2 seconds gives 10. Spin and
    // colour work the same way.
    p.deltaSize = (endSize - p.size) / life;
    p.rotation = random(config_.startSpin, config_.startSpinVar);
    p.deltaRotation = (random(config_.endSpin, config_.endSpinVar) - p.rotation) / life;
    auto pick = [&](const ParticleConfig::Color4F& base, const ParticleConfig::Color4F& var) {
        // Base and variance may leave the range 0 to 1, so start and end colours are clamped
        // before the slope between them is taken.
        return ParticleConfig::Color4F{std::clamp(random(base.r, var.r), 0.0f, 1.0f),
                                       std::clamp(random(base.g, var.g), 0.0f, 1.0f),
                                       std::clamp(random(base.b, var.b), 0.0f, 1.0f),
                                       std::clamp(random(base.a, var.a), 0.0f, 1.0f)};
    };
    p.color = pick(config_.startColor, config_.startColorVar);
    const auto end = pick(config_.endColor, config_.endColorVar);
    p.deltaColor = {(end.r - p.color.r) / life, (end.g - p.color.g) / life, (end.b - p.color.b) / life,
                    (end.a - p.color.a) / life};
    particles_.push_back(p);
}

void ParticleSystem::update(double dt) {
    if (!particles_.empty()) redraw::request();
    if (active_) {
        // Without a rate of its own the system emits just fast enough to stay full: 100 particles
        // living 2 seconds give 50 a second.
        const double rate = config_.emissionRate > 0 ? config_.emissionRate
                            : config_.life > 0      ? config_.maxParticles / config_.life
                                                    : 0;
        if (rate > 0) {
            emitCounter_ += dt;
            const double every = 1.0 / rate;
            // The remainder carries over, which keeps the rate independent of the frame time: at
            // 50 a second, 0.05 seconds emit two and leave about 0.01.
            while (static_cast<int>(particles_.size()) < config_.maxParticles && emitCounter_ >= every) {
                emit();
                emitCounter_ -= every;
            }
            // While the system is full, waiting time is capped at one interval; otherwise it would
            // pile up and burst out as soon as places came free.
            if (static_cast<int>(particles_.size()) >= config_.maxParticles) emitCounter_ = std::min(emitCounter_, every);
        }
        elapsed_ += dt;
        if (config_.duration >= 0 && elapsed_ >= config_.duration) active_ = false;
    }
    const float fdt = static_cast<float>(dt);
    for (auto& p : particles_) {
        p.timeLeft -= dt;
        if (p.timeLeft <= 0) continue;
        const float len = p.pos.length();
        // A particle exactly at the node's origin has no outward direction, so radial and
        // tangential pull are zero there instead of a division by zero.
        const Vec2 radial = len > 0 ? Vec2{p.pos.x / len, p.pos.y / len} : Vec2{};
        // The outward direction turned a quarter counterclockwise: (1, 0) becomes (0, 1).
        const Vec2 tangential{-radial.y, radial.x};
        const Vec2 accel = config_.gravity + radial * p.radialAccel + tangential * p.tangentialAccel;
        // Velocity is updated before position, so the new velocity already moves the particle in
        // this step; swapping the lines would change the paths.
        p.dir = p.dir + accel * fdt;
        p.pos = p.pos + p.dir * fdt;
        p.size = std::max(0.0f, p.size + p.deltaSize * fdt);
        p.rotation += p.deltaRotation * fdt;
        p.color = {p.color.r + p.deltaColor.r * fdt, p.color.g + p.deltaColor.g * fdt,
                   p.color.b + p.deltaColor.b * fdt, p.color.a + p.deltaColor.a * fdt};
    }
    std::erase_if(particles_, [](const Particle& p) { return p.timeLeft <= 0; });
    // Asked again because particles born in this step were not there for the first request, which
    // in turn covers those that have just died and must vanish from the screen.
    if (!particles_.empty()) redraw::request();
    // Waits for emission to end and the last particle to go. It stands last because cleanup
    // cancels this very update timer and the node leaves the tree.
    if (autoRemove_ && !active_ && particles_.empty() && parent()) removeFromParent(true);
}

void ParticleSystem::draw(Renderer& renderer, const AffineTransform& toWorld, Color4B tint) {
    if (particles_.empty()) return;
    // Loaded on first use, as this is where a renderer is at hand.
    if (!texture_ && !config_.texture.empty()) texture_ = renderer.loadTexture(config_.texture, {32, 32});
    for (const auto& p : particles_) {
        // The particle's colour times the node's tint, so fading the node or a cascading parent
        // fades its particles as well.
        const Color4B c{static_cast<std::uint8_t>(byte(p.color.r) * tint.r / 255),
                        static_cast<std::uint8_t>(byte(p.color.g) * tint.g / 255),
                        static_cast<std::uint8_t>(byte(p.color.b) * tint.b / 255),
                        static_cast<std::uint8_t>(byte(p.color.a) * tint.a / 255)};
        const float half = p.size / 2;
        const double rad = -p.rotation * std::numbers::pi / 180.0;
        const float cs = static_cast<float>(std::cos(rad)), sn = static_cast<float>(std::sin(rad));
        // Centred on the particle, turned by its spin.
        const AffineTransform place = toWorld * AffineTransform{cs, sn, -sn, cs, p.pos.x, p.pos.y} *
                                      AffineTransform{1, 0, 0, 1, -half, -half};
        if (texture_) {
            const Size px = texture_->pixelSize();
            renderer.drawTexture(*texture_, {0, 0, px.width, px.height}, place, {p.size, p.size}, c);
        } else {
            // Without a texture the particle is a plain coloured square of the same size and
            // placing.
            renderer.fillRect(place, {p.size, p.size}, c);
        }
    }
}

}  // namespace engine
