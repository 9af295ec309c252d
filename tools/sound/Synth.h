#pragma once
// A small synthesiser: mono sample buffers at one rate, drawn from tones, noise and envelopes.
// Everything is deterministic: the noise comes from a seeded generator.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sound {

inline constexpr int kRate = 44100;

class Buffer {
public:
    explicit Buffer(double seconds);
    int size() const { return static_cast<int>(samples_.size()); }
    double seconds() const { return static_cast<double>(samples_.size()) / kRate; }
    float& at(int i) { return samples_[static_cast<std::size_t>(i)]; }
    const std::vector<float>& samples() const { return samples_; }
    // Adds a sample at index i; with wrap set, an index past the end wraps to the start, so a
    // note's tail that runs over the end of a loop sounds at its beginning.
    void add(int i, float value);
    void setWrap(bool wrap) { wrap_ = wrap; }
    // Scales the whole buffer so its loudest sample is `peak`.
    void normalise(float peak);

private:
    std::vector<float> samples_;
    bool wrap_ = false;
};

// xorshift noise in -1..1, the same for the same seed.
class Noise {
public:
    explicit Noise(std::uint32_t seed) : state_(seed ? seed : 1) {}
    float next();

private:
    std::uint32_t state_;
};

enum class Wave { Sine, Triangle, Square, Saw };

struct Tone {
    double start = 0;       // seconds
    double length = 0.2;    // seconds, to the end of the release
    double freq = 440;      // Hz at the start
    double freqEnd = 0;     // Hz at the end (0: no glide)
    double gain = 0.5;
    double attack = 0.005;  // seconds
    double decay = 8;       // exponential decay per second after the attack (0: held)
    double release = 0.02;  // seconds of fade at the end
    Wave wave = Wave::Sine;
    double vibrato = 0;     // depth in semitones at 5.5 Hz
};

// Adds a tone to the buffer.
void tone(Buffer& out, const Tone& t);

// Adds a burst of noise through a one-pole filter: `brightness` 0..1 (low-pass to nearly raw).
void noiseBurst(Buffer& out, Noise& noise, double start, double length, double gain, double decay,
                double brightness);

// A struck bell: inharmonic partials of `freq`, ringing down over `length`.
void bell(Buffer& out, double start, double freq, double gain, double length);

// A vowel-like voice: a buzz at `pitch` (gliding to `pitchEnd`) through two resonances.
void voice(Buffer& out, double start, double length, double pitch, double pitchEnd, double formant1,
           double formant2, double gain);

}  // namespace sound
