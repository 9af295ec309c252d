/*
 * Synthesises short sounds by adding computed samples into a Buffer. Each generator turns its
 * start and length into sample positions, runs an oscillator, noise source or filter over them,
 * shapes the result with an envelope and hands it to Buffer::add. Because add sums rather than
 * overwrites, calls can be layered in one buffer and may overlap. Scaling with normalise therefore
 * belongs after the last layer, as later additions could exceed the peak again.
 */
#include "Synth.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace sound {
namespace {

constexpr double kTwoPi = 6.283185307179586;

// Phase counts cycles, not radians, and only its fraction matters, so callers can let it grow.
double waveAt(Wave wave, double phase) {
    const double p = phase - std::floor(phase);
    switch (wave) {
    case Wave::Sine: return std::sin(kTwoPi * p);
    case Wave::Triangle: return 1.0 - 4.0 * std::abs(p - 0.5);
    case Wave::Square: return p < 0.5 ? 0.6 : -0.6;
    case Wave::Saw: return (2.0 * p - 1.0) * 0.6;
    }
    return 0;
}

int sampleOf(double seconds) { return static_cast<int>(std::lround(seconds * kRate)); }

}  // namespace

// At least one sample is kept even for a zero length, so the modulo in add has a nonzero divisor.
Buffer::Buffer(double seconds) : samples_(static_cast<size_t>(std::max(1, sampleOf(seconds))), 0.0f) {}

void Buffer::add(int i, float value) {
    const int n = size();
    // The remainder of a negative index is negative in C++, hence the second step: with n = 100,
    // -1 becomes 99.
    if (wrap_) i = ((i % n) + n) % n;
    if (i >= 0 && i < n) samples_[static_cast<size_t>(i)] += value;
}

void Buffer::normalise(float peak) {
    float loudest = 0;
    for (float s : samples_) loudest = std::max(loudest, std::abs(s));
    // A silent buffer stays as it is; scaling it would divide by zero.
    if (loudest <= 0) return;
    for (float& s : samples_) s *= peak / loudest;
}

// A xorshift step. The state must start nonzero, since zero maps to itself and would give -1
// forever.
float Noise::next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<float>(state_ / 2147483647.5 - 1.0);
}

void tone(Buffer& out, const Tone& t) {
    const int first = sampleOf(t.start), count = sampleOf(t.length);
    double phase = 0;
    for (int k = 0; k < count; ++k) {
        const double time = static_cast<double>(k) / kRate;
        const double along = count > 1 ? static_cast<double>(k) / (count - 1) : 0;
        // The glide is geometric, so equal times cover equal musical intervals: from 200 to 800 it
        // passes 400 halfway.
        double freq = t.freqEnd > 0 ? t.freq * std::pow(t.freqEnd / t.freq, along) : t.freq;
        if (t.vibrato > 0) freq *= std::pow(2.0, t.vibrato * std::sin(kTwoPi * 5.5 * time) / 12.0);
        // Summing the phase step by step keeps the wave continuous while the frequency changes.
        phase += freq / kRate;
        double env = time < t.attack ? time / t.attack : std::exp(-t.decay * (time - t.attack));
        const double left = t.length - time;
        if (left < t.release) env *= std::max(0.0, left / t.release);
        out.add(first + k, static_cast<float>(t.gain * env * waveAt(t.wave, phase)));
    }
}

void noiseBurst(Buffer& out, Noise& noise, double start, double length, double gain, double decay,
                double brightness) {
    const int first = sampleOf(start), count = sampleOf(length);
    const double a = std::clamp(brightness, 0.01, 1.0);
    double low = 0;
    for (int k = 0; k < count; ++k) {
        const double time = static_cast<double>(k) / kRate;
        // One-pole low-pass: at a = 1 the noise passes unchanged, smaller values dull it.
        low += a * (noise.next() - low);
        double env = std::exp(-decay * time) * std::min(1.0, time / 0.002);
        const double left = length - time;
        if (left < 0.01) env *= left / 0.01;
        out.add(first + k, static_cast<float>(gain * env * low));
    }
}

void bell(Buffer& out, double start, double freq, double gain, double length) {
    static constexpr double kPartials[][2] = {{1.0, 1.0}, {2.76, 0.45}, {5.4, 0.25}, {8.93, 0.12}};
    // Higher partials die away faster: the decay is 5.5 for the first and about 25.3 for the last.
    for (const auto& [ratio, weight] : kPartials)
        tone(out, {.start = start, .length = length, .freq = freq * ratio, .gain = gain * weight, .attack = 0.002,
                   .decay = 3.0 + 2.5 * ratio, .release = 0.05});
}

void voice(Buffer& out, double start, double length, double pitch, double pitchEnd, double formant1,
           double formant2, double gain) {
    const int first = sampleOf(start), count = sampleOf(length);
    // Two resonators (second-order) driven by a band-limited pulse train.
    auto resonator = [](double freq, double bandwidth) {
        // A positive bandwidth keeps r below 1, so the ringing fades instead of growing.
        const double r = std::exp(-kTwoPi * bandwidth / kRate);
        return std::array<double, 2>{2 * r * std::cos(kTwoPi * freq / kRate), -r * r};
    };
    const auto c1 = resonator(formant1, 90), c2 = resonator(formant2, 120);
    double y1[2] = {0, 0}, y2[2] = {0, 0}, phase = 0;
    for (int k = 0; k < count; ++k) {
        const double along = count > 1 ? static_cast<double>(k) / (count - 1) : 0;
        const double f = pitch * std::pow(pitchEnd / pitch, along);
        phase += f / kRate;
        const double p = phase - std::floor(phase);
        // Half a sine fills the first 12% of each cycle, starting and ending at zero.
        const double source = p < 0.12 ? std::sin(kTwoPi * p / 0.24) : 0.0;
        const double a = c1[0] * y1[0] + c1[1] * y1[1] + source;
        y1[1] = y1[0], y1[0] = a;
        const double b = c2[0] * y2[0] + c2[1] * y2[1] + source;
        y2[1] = y2[0], y2[0] = b;
        const double time = static_cast<double>(k) / kRate;
        double env = std::min(1.0, time / 0.015) * std::min(1.0, (length - time) / 0.04);
        out.add(first + k, static_cast<float>(gain * env * (a * 0.05 + b * 0.03)));
    }
}

}  // namespace sound
