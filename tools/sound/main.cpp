// Makes the client's sound set: every effect and background loop the screens ask for, synthesised
// here and written as MP3 under <out>/audio/. The same build makes the same bytes.
//
//   sound <out folder>

#include <lame/lame.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "Synth.h"

namespace {

using sound::Buffer;
using sound::Noise;
using sound::Tone;
using sound::Wave;

// Equal temperament: each semitone multiplies the frequency by the twelfth root of 2 and twelve of
// them double it. note(3) is about 523 Hz, note(12) is 880 and note(-24) is 110.
double note(int semitonesFromA4) { return 440.0 * std::pow(2.0, semitonesFromA4 / 12.0); }

// --- effects -------------------------------------------------------------------------------

Buffer cardFlick() {
    // The buffer length is fixed before anything is drawn, so every recipe here must size it to
    // hold its last sound; this one needs 0.09 s and leaves the rest as quiet tail.
    Buffer b(0.18);
    Noise n(11);
    sound::noiseBurst(b, n, 0.0, 0.09, 0.9, 45, 0.55);
    sound::tone(b, {.start = 0.0, .length = 0.06, .freq = 180, .freqEnd = 90, .gain = 0.35, .decay = 40});
    return b;
}

// The start formula delays odd clicks by 10 ms, so gaps alternate between 75 and 55 ms instead of
// ticking evenly: four clicks start at 0, 0.075, 0.13 and 0.205 s. The buffer grows 0.07 s per
// click while the starts advance 0.065 s on average, so the last click keeps its room for any
// count.
Buffer chipClicks(int count, std::uint32_t seed) {
    Buffer b(0.12 + 0.07 * count);
    Noise n(seed);
    for (int i = 0; i < count; ++i) {
        const double t = 0.065 * i + 0.01 * (i % 2);
        sound::tone(b, {.start = t, .length = 0.09, .freq = 3100 - 180.0 * (i % 3), .gain = 0.5, .attack = 0.001,
                        .decay = 55});
        sound::tone(b, {.start = t, .length = 0.07, .freq = 5200, .gain = 0.18, .attack = 0.001, .decay = 80});
        sound::noiseBurst(b, n, t, 0.03, 0.5, 120, 0.9);
    }
    return b;
}

Buffer coinRing(int coins, double spread) {
    Buffer b(0.7 + spread * coins);
    // (i * 7) % 5 runs 0, 2, 4, 1, 3, so the pitches jump about (1900, 2360, 2820, 2130, 2590 Hz)
    // rather than climbing like a scale, and repeat from the sixth coin. The last bell ends at
    // spread * (coins - 1) + 0.65, inside the buffer.
    for (int i = 0; i < coins; ++i) sound::bell(b, spread * i, 1900 + 230.0 * ((i * 7) % 5), 0.45, 0.65);
    return b;
}

Buffer risingWin() {
    Buffer b(1.6);
    const int steps[] = {3, 7, 10, 15, 19};  // C E G C E above A4
    // Each note is doubled by a quiet bell an octave higher, which gives it a bright strike
    // without changing the tune.
    for (int i = 0; i < 5; ++i) {
        sound::tone(b, {.start = 0.11 * i, .length = 0.7, .freq = note(steps[i]), .gain = 0.35, .decay = 3.5,
                        .wave = Wave::Triangle});
        sound::bell(b, 0.11 * i, note(steps[i] + 12), 0.12, 0.5);
    }
    // The first three notes return together as a held chord from 0.6 s, under the ringing top
    // note, and end at 1.55 s, just inside the 1.6 s buffer.
    for (int s : {3, 7, 10}) sound::tone(b, {.start = 0.6, .length = 0.95, .freq = note(s), .gain = 0.22, .decay = 2.2});
    return b;
}

// Layers a glide of seven semitones, about 659 to 988 Hz, over a finished coin buffer. The glide's
// 0.5 s must fit the length coinRing chose, here 0.7 + 6 * 0.09 = 1.24 s.
Buffer winMoney() {
    Buffer b = coinRing(6, 0.09);
    sound::tone(b, {.start = 0.0, .length = 0.5, .freq = note(7), .freqEnd = note(14), .gain = 0.2, .decay = 2,
                    .wave = Wave::Triangle});
    return b;
}

// The pitch alternates high and low, starting high. With `urgent`, a softer 880 Hz note trails
// each tick by 20 ms and ends 0.14 s after it, so the 0.1 s of spare buffer is enough only while
// `gap` is at least 0.04 s.
Buffer ticking(int ticks, double gap, bool urgent) {
    Buffer b(gap * ticks + 0.1);
    Noise n(23);
    for (int i = 0; i < ticks; ++i) {
        const double pitch = (i % 2 == 0) ? 1500 : 1150;
        sound::tone(b, {.start = gap * i, .length = 0.05, .freq = pitch, .gain = 0.55, .attack = 0.0008, .decay = 90});
        sound::noiseBurst(b, n, gap * i, 0.02, 0.3, 200, 1.0);
        if (urgent) sound::tone(b, {.start = gap * i + 0.02, .length = 0.12, .freq = 880, .gain = 0.25, .decay = 12});
    }
    return b;
}

Buffer compareLight() {
    Buffer b(1.0);
    sound::tone(b, {.start = 0, .length = 0.9, .freq = 600, .freqEnd = 2400, .gain = 0.3, .attack = 0.05, .decay = 1.5,
                    .release = 0.2, .vibrato = 0.4});
    // Six bells climb in 300 Hz steps from 2400 to 3900 Hz alongside the sweep; the last starts at
    // 0.6 s and ends with it at 0.9 s.
    for (int i = 0; i < 6; ++i) sound::bell(b, 0.12 * i, 2400 + 300.0 * i, 0.1, 0.3);
    return b;
}

Buffer compareLose() {
    Buffer b(0.9);
    sound::tone(b, {.start = 0, .length = 0.35, .freq = note(0), .gain = 0.4, .decay = 4, .wave = Wave::Triangle});
    // Starts 0.05 s before the first note ends, so the two join, then sinks two more semitones to
    // sound like a defeat.
    sound::tone(b, {.start = 0.3, .length = 0.55, .freq = note(-4), .freqEnd = note(-6), .gain = 0.4, .decay = 3,
                    .wave = Wave::Triangle});
    return b;
}

// A reel or a wheel: ratchet clicks whose rate runs from `from` to `to` per second.
Buffer ratchet(double seconds, double from, double to, double pitch, std::uint32_t seed) {
    Buffer b(seconds + 0.1);
    Noise n(seed);
    double t = 0;
    while (t < seconds) {
        // The rate is read afresh at each click and its inverse gives the wait for the next one.
        // Running from 16 to 5 per second, the first gap is 62.5 ms and the last ones approach 200
        // ms. Both rates must be above zero, or `t` would stop moving forward and the loop would
        // not end.
        const double rate = from + (to - from) * (t / seconds);
        sound::tone(b, {.start = t, .length = 0.03, .freq = pitch, .gain = 0.35, .attack = 0.0008, .decay = 120});
        sound::noiseBurst(b, n, t, 0.015, 0.25, 250, 0.8);
        t += 1.0 / rate;
    }
    // A low, held rumble under the clicks, with no decay, so that only its release fades it out.
    sound::tone(b, {.start = 0, .length = seconds, .freq = 110, .freqEnd = 90, .gain = 0.12, .attack = 0.1, .decay = 0,
                    .release = 0.3, .wave = Wave::Saw});
    return b;
}

Buffer firework() {
    Buffer b(1.5);
    Noise n(31);
    // The rising whistle ends at 0.45 s, exactly where the burst below begins; moving one means
    // moving the other.
    sound::tone(b, {.start = 0, .length = 0.45, .freq = 400, .freqEnd = 1800, .gain = 0.15, .attack = 0.02, .decay = 0,
                    .release = 0.05});
    sound::noiseBurst(b, n, 0.45, 0.9, 0.9, 6, 0.35);
    // Short raw crackles over the dull burst. The last starts at 1.32 s and ends at 1.35 s,
    // together with the burst.
    for (int i = 0; i < 12; ++i) sound::noiseBurst(b, n, 0.55 + 0.07 * i, 0.03, 0.4, 150, 1.0);
    return b;
}

// `steps` is played in list order and raised an octave, so {7, 3} is a falling two-note doorbell.
// Each bell rings 0.8 s whatever the gap, so close notes overlap.
Buffer chime(const std::vector<int>& steps, double gap) {
    Buffer b(gap * static_cast<double>(steps.size()) + 0.8);
    for (size_t i = 0; i < steps.size(); ++i) sound::bell(b, gap * static_cast<double>(i), note(steps[i] + 12), 0.4, 0.8);
    return b;
}

// The tone drops an octave as it dies, and dull noise follows 20 ms later as the wet part. A lower
// `pitch` makes a heavier hit.
Buffer splat(double pitch) {
    Buffer b(0.6);
    Noise n(41);
    sound::tone(b, {.start = 0, .length = 0.15, .freq = pitch, .freqEnd = pitch / 2, .gain = 0.6, .decay = 18});
    sound::noiseBurst(b, n, 0.02, 0.4, 0.8, 9, 0.15);
    return b;
}

Buffer engineHorn() {
    Buffer b(1.6);
    sound::tone(b, {.start = 0, .length = 1.0, .freq = 70, .freqEnd = 140, .gain = 0.35, .attack = 0.05, .decay = 0.5,
                    .release = 0.2, .wave = Wave::Saw, .vibrato = 0.8});
    // The horn is two square tones four semitones apart, sounded together once the engine's saw
    // has stopped at 1.0 s.
    for (double f : {note(-5), note(-1)})
        sound::tone(b, {.start = 1.0, .length = 0.5, .freq = f, .gain = 0.25, .attack = 0.01, .decay = 0.5,
                        .release = 0.05, .wave = Wave::Square});
    return b;
}

Buffer jetWhoosh() {
    Buffer b(1.8);
    Noise n(53);
    // Each burst lasts twice the spacing, so neighbours overlap into one continuous rush, while
    // the brightness climbs from 0.1 to 0.7 as if the jet came closer.
    for (int i = 0; i < 6; ++i) sound::noiseBurst(b, n, 0.25 * i, 0.5, 0.3, 3, 0.1 + 0.12 * i);
    sound::tone(b, {.start = 0, .length = 1.7, .freq = 300, .freqEnd = 900, .gain = 0.12, .attack = 0.4, .decay = 0,
                    .release = 0.6});
    return b;
}

Buffer kiss() {
    Buffer b(0.5);
    sound::tone(b, {.start = 0, .length = 0.18, .freq = 700, .freqEnd = 1500, .gain = 0.45, .attack = 0.01, .decay = 6});
    Noise n(61);
    sound::noiseBurst(b, n, 0.16, 0.06, 0.5, 60, 0.9);
    sound::bell(b, 0.2, 1760, 0.15, 0.3);
    return b;
}

Buffer bark() {
    Buffer b(0.7);
    // Two identical falling cries of 0.16 s, 0.28 s apart, leaving 0.12 s of silence between them.
    for (int i = 0; i < 2; ++i) sound::voice(b, 0.28 * i, 0.16, 330, 220, 600, 1300, 0.9);
    return b;
}

Buffer gunshot() {
    Buffer b(0.8);
    Noise n(71);
    sound::noiseBurst(b, n, 0, 0.6, 1.0, 12, 0.7);
    sound::tone(b, {.start = 0, .length = 0.25, .freq = 160, .freqEnd = 50, .gain = 0.7, .decay = 14});
    return b;
}

Buffer oink() {
    Buffer b(0.6);
    // The first grunt glides up and the second down; both share the same resonances, so they sound
    // like one animal.
    sound::voice(b, 0, 0.22, 240, 300, 500, 1100, 1.0);
    sound::voice(b, 0.3, 0.2, 260, 200, 500, 1100, 0.9);
    return b;
}

// Voices of the table: a spoken cue as a short vowel contour; men lower, women higher.
struct Contour {
    // Applied within each syllable, from its own start pitch: above 1 it rises like a question,
    // below 1 it falls.
    double rise;      // pitch ratio over the cue
    // Spacing from one syllable's start to the next; `spoken` sounds the first 90 percent and
    // leaves the rest as a gap.
    double length;    // seconds
    int syllables;
    // Given for the man's voice; `spoken` raises both by 17 percent for the woman's.
    double formant1, formant2;
};

// Each syllable starts 6 percent of the base pitch above the one before. A woman's cue with rise
// 1.4 and three syllables starts them at 230, 243.8 and 257.6 Hz, the first gliding to 322.
Buffer spoken(bool man, const Contour& c) {
    Buffer b(c.length * c.syllables + 0.15);
    const double pitch = man ? 125 : 230;
    const double shift = man ? 1.0 : 1.17;
    for (int s = 0; s < c.syllables; ++s) {
        const double p = pitch * (1.0 + 0.06 * s);
        sound::voice(b, c.length * s, c.length * 0.9, p, p * c.rise, c.formant1 * shift, c.formant2 * shift, 1.0);
    }
    return b;
}

// Derives a distinct sound from the index alone. Index 1 rises from 340 to 748 Hz; index 4 falls
// from 1012 to 460 Hz and gets the extra note at 690 Hz. Indices eight apart share the base,
// direction and extra note, and differ only in vibrato depth.
Buffer boing(int index) {
    Buffer b(0.9);
    const double base = 300 + 40.0 * (index % 8);
    const bool up = index % 2 == 1;
    sound::tone(b, {.start = 0, .length = 0.35, .freq = up ? base : base * 2.2, .freqEnd = up ? base * 2.2 : base,
                    .gain = 0.4, .decay = 3, .wave = Wave::Triangle, .vibrato = 0.5 * (index % 3)});
    sound::bell(b, 0.3, base * 3, 0.15, 0.5);
    if (index % 4 == 0) sound::tone(b, {.start = 0.45, .length = 0.3, .freq = base * 1.5, .gain = 0.3, .decay = 6});
    return b;
}

// --- background loops -------------------------------------------------------------------------

struct Song {
    double bpm;
    // Each chord needs at least one note, and its first is taken as the root for the bass.
    std::vector<std::vector<int>> chords;  // one chord per bar, semitones from A4
    int bassOctave;                        // semitones added to the chord's root for the bass
    bool pulse;                            // a soft off-beat tick
};

// Four bars of pads, bass and a bell arpeggio, rendered around the loop so the tails of the last
// bar sound under its first: played over and over there is no seam.
Buffer loop(const Song& song) {
    // Four beats to the bar: at 96 bpm a beat is 0.625 s and a bar 2.5 s, so four chords make a 10
    // s loop. The buffer is exactly that long, with no spare tail, because tails wrap.
    const double beat = 60.0 / song.bpm, bar = 4 * beat;
    Buffer b(bar * static_cast<double>(song.chords.size()));
    // Must come before any sound is added, since wrapping is decided as samples are added.
    b.setWrap(true);
    Noise n(97);
    for (size_t i = 0; i < song.chords.size(); ++i) {
        const auto& chord = song.chords[i];
        const double at = bar * static_cast<double>(i);
        // Each pad outlasts its bar by 0.6 s, the length of its release, so it fades out while the
        // next chord's pads swell in.
        for (int s : chord)
            sound::tone(b, {.start = at, .length = bar + 0.6, .freq = note(s), .gain = 0.12, .attack = 0.35,
                            .decay = 0.25, .release = 0.6, .wave = Wave::Triangle, .vibrato = 0.05});
        for (int k = 0; k < 4; ++k) {
            sound::tone(b, {.start = at + beat * k, .length = beat * 0.9, .freq = note(chord[0] + song.bassOctave),
                            .gain = 0.28, .attack = 0.01, .decay = 3.5, .release = 0.08});
            // The bells fall on the off-beats and walk through the chord, starting over when it
            // runs out: a three-note chord gives notes 0, 1, 2, 0. Each rings 1.5 beats, so the
            // bar's last one reaches a full beat into the next bar.
            sound::bell(b, at + beat * k + beat / 2, note(chord[static_cast<size_t>(k) % chord.size()] + 12), 0.07,
                        beat * 1.5);
            if (song.pulse) sound::noiseBurst(b, n, at + beat * k + beat / 2, 0.04, 0.08, 90, 0.9);
        }
    }
    b.setWrap(false);
    return b;
}

// --- the set ----------------------------------------------------------------------------------

struct Entry {
    std::string path;  // under audio/
    // Called by `main` only when the entry's turn comes, so a single buffer is held at a time;
    // whatever it captures must outlive `soundSet`.
    std::function<Buffer()> make;
    // Chooses the lower peak level in `main` and the higher bit rate in `writeMp3`.
    bool music = false;
};

std::vector<Entry> soundSet() {
    std::vector<Entry> set = {
        {"send_card.mp3", cardFlick},
        {"g_addchip.mp3", [] { return chipClicks(1, 3); }},
        {"g_addchip_max.mp3", [] { return chipClicks(4, 5); }},
        {"self_time.mp3", [] { return ticking(4, 0.25, false); }},
        {"wait_time_tip.mp3", [] { return ticking(6, 0.16, true); }},
        {"g_cmp_light.mp3", compareLight},
        {"cmp_lose_tip.mp3", compareLose},
        {"g_win.mp3", risingWin},
        {"win_money.mp3", winMoney},
        {"sound_jinbi.mp3", [] { return coinRing(4, 0.07); }},
        {"g_static_gold.mp3", [] { return coinRing(9, 0.05); }},
        {"slot_run.mp3", [] { return ratchet(1.7, 22, 18, 900, 7); }},
        {"bigwheel.mp3", [] { return ratchet(1.8, 16, 5, 1300, 9); }},
        {"fire.mp3", firework},
        {"hundredTable/fawanpaixiazhu.mp3", [] { return chime({0, 4, 7}, 0.12); }},
        {"hundredTable/kaipai.mp3",
         [] {
             Buffer b(0.6);
             Noise n(13);
             // Three noise bursts with the card flick's settings. They share one generator, so
             // each draws different noise and they do not sound like copies.
             for (int i = 0; i < 3; ++i) sound::noiseBurst(b, n, 0.13 * i, 0.09, 0.8, 45, 0.55);
             return b;
         }},
        {"hundredTable/jiesuanchouma.mp3", [] { return chipClicks(7, 17); }},
        {"hundredTable/xiazhuchouma.mp3", [] { return chipClicks(2, 19); }},
        {"gift/gift_flower.mp3", [] { return chime({7, 12, 16, 19}, 0.09); }},
        {"gift/gift_egg.mp3", [] { return splat(220); }},
        {"gift/gift_car.mp3", engineHorn},
        {"gift/gift_house.mp3", [] { return chime({7, 3}, 0.35); }},
        {"gift/gift_aircraft.mp3", jetWhoosh},
        {"gift/feiwen.mp3", kiss},
        {"gift/gou.mp3", bark},
        {"gift/shouqiang.mp3", gunshot},
        {"gift/zadan.mp3", [] { return splat(260); }},
        {"gift/zhuka.mp3", oink},
        {"gift/m_jidan.mp3", [] { return splat(160); }},
        {"gift/g_jidan.mp3", [] { return splat(300); }},
        {"game_back.mp3", [] { return loop({96, {{3, 7, 10}, {0, 3, 7}, {-4, 0, 3}, {-2, 2, 5}}, -24, false}); }, true},
        {"game_back2.mp3", [] { return loop({84, {{0, 3, 7}, {-4, 0, 3}, {3, 7, 10}, {-2, 2, 5}}, -24, true}); }, true},
        {"hundredTable/beijingyinxiao.mp3",
         [] { return loop({112, {{5, 9, 12}, {0, 5, 9}, {2, 5, 10}, {0, 4, 7}}, -24, true}); }, true},
    };
    // The table's spoken cues, a man's ("m") and a woman's ("f") voice each.
    const struct {
        const char* name;
        Contour contour;
    } cues[] = {
        {"see", {1.1, 0.22, 1, 700, 1200}},     {"follow1", {0.9, 0.2, 1, 500, 900}},
        {"follow2", {0.9, 0.18, 2, 500, 900}},  {"follow3", {0.9, 0.16, 3, 500, 900}},
        {"add", {1.3, 0.24, 1, 800, 1300}},     {"cmp", {1.0, 0.2, 2, 400, 2000}},
        {"giveup", {0.75, 0.22, 2, 600, 1000}}, {"allin", {1.4, 0.2, 3, 750, 1200}},
        {"ready", {1.2, 0.2, 2, 350, 2200}},
    };
    for (const char* g : {"m", "f"})
        for (const auto& cue : cues) {
            const bool man = g[0] == 'm';
            // Copied because the lambda runs after this function has returned, when `cues` no
            // longer exists.
            const Contour c = cue.contour;
            set.push_back({std::string(g) + "_" + cue.name + ".mp3", [man, c] { return spoken(man, c); }});
        }
    // The chat's ten phrases in both voices ("m" a man's, "g" a woman's), and the sixteen faces.
    for (const char* g : {"m", "g"})
        for (int i = 1; i <= 10; ++i) {
            const bool man = g[0] == 'm';
            // Spreads the ten phrases by formula. Phrase 1 has rise 0.87, 0.16 s syllables, three
            // of them, and resonances at 490 and 1090 Hz; phrase 10 has rise 1.5 and 850 and 1900
            // Hz. Phrases 1 and 2 fall in pitch, the rest rise.
            const Contour c{0.8 + 0.07 * i, 0.15 + 0.01 * (i % 3), 2 + i % 3, 450 + 40.0 * i, 1000 + 90.0 * i};
            set.push_back({std::string("chat/") + g + std::to_string(i) + ".mp3", [man, c] { return spoken(man, c); }});
        }
    for (int i = 1; i <= 16; ++i) set.push_back({"chat/game_face_" + std::to_string(i) + ".mp3", [i] { return boing(i); }});
    return set;
}

// Encodes the whole buffer in memory and touches the disk only once that has succeeded, so an
// encoder error leaves an earlier file as it was. Every return after `lame_init` succeeds must
// close the encoder first.
bool writeMp3(const std::filesystem::path& path, const Buffer& buffer, bool music) {
    lame_global_flags* lame = lame_init();
    if (!lame) return false;
    lame_set_num_channels(lame, 1);
    lame_set_mode(lame, MONO);
    lame_set_in_samplerate(lame, sound::kRate);
    lame_set_out_samplerate(lame, sound::kRate);
    lame_set_brate(lame, music ? 96 : 64);
    lame_set_quality(lame, 5);
    // The Info frame carries the encoder delay and padding, so decoders play the loops gapless.
    lame_set_bWriteVbrTag(lame, 1);
    // Makes the settings above take effect, so it has to follow all of them and precede the first
    // encode call.
    if (lame_init_params(lame) < 0) {
        lame_close(lame);
        return false;
    }
    std::vector<short> pcm;
    pcm.reserve(buffer.samples().size());
    // Clamping comes before the scaling so that a stray peak cannot overflow a short. Full scale
    // maps to 32000, a little under the limit of 32767; 0.5 becomes 16000.
    for (float s : buffer.samples()) pcm.push_back(static_cast<short>(std::lround(std::clamp(s, -1.0f, 1.0f) * 32000)));
    // LAME's worst case for one encode call is 1.25 bytes per sample plus 7200; the remainder is
    // room for the flush, which writes behind those bytes. A 10 s loop of 441000 samples gets
    // 574834 bytes.
    std::vector<unsigned char> out(pcm.size() * 5 / 4 + 7200 + 16384);
    int used = lame_encode_buffer(lame, pcm.data(), nullptr, static_cast<int>(pcm.size()), out.data(),
                                  static_cast<int>(out.size()));
    // The flush pushes out the samples the encoder still holds, without which the end of the sound
    // would be lost. It is skipped after a failed encode, because a negative `used` would point
    // before the buffer.
    int tail = used >= 0 ? lame_encode_flush(lame, out.data() + used, static_cast<int>(out.size()) - used) : -1;
    if (used < 0 || tail < 0) {
        lame_close(lame);
        return false;
    }
    out.resize(static_cast<size_t>(used + tail));
    unsigned char tag[2880];
    // The final tag is known only after the flush and must be fetched before the encoder is
    // closed. It then replaces the placeholder frame LAME put at the start of the stream.
    const size_t tagSize = lame_get_lametag_frame(lame, tag, sizeof tag);
    lame_close(lame);
    if (tagSize > 0 && tagSize <= out.size()) std::copy(tag, tag + tagSize, out.begin());
    std::filesystem::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    return static_cast<bool>(file);
}

}  // namespace

// Stops at the first file that cannot be written, leaving the earlier ones in place. Exit codes
// are 2 for wrong usage, 1 for a failed write and 0 when the whole set is done.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: sound <out folder>\n");
        return 2;
    }
    const std::filesystem::path root = std::filesystem::path(argv[1]) / "audio";
    int written = 0;
    for (const auto& entry : soundSet()) {
        Buffer buffer = entry.make();
        // Gains in the recipes therefore set only the balance within a sound, not its final
        // loudness. It has to run before writing, where samples beyond full scale would be
        // clipped. Music peaks lower so effects stand out over it.
        buffer.normalise(entry.music ? 0.55f : 0.8f);
        if (!writeMp3(root / entry.path, buffer, entry.music)) {
            std::fprintf(stderr, "sound: cannot write %s\n", (root / entry.path).c_str());
            return 1;
        }
        ++written;
    }
    std::printf("sound: %d files in %s\n", written, root.c_str());
    return 0;
}
