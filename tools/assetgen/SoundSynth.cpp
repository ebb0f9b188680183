/*
 * Turns a JSON sound definition into 16-bit samples in two stages. Parsing checks the values and
 * reduces each voice to a list of timed segments, whether it was written as notes or as a sweep.
 * Rendering then adds each segment into one buffer of doubles, shaping it with pitch bend, decay,
 * attack and release, and converts the sum to integers at the end. Errors raised anywhere in
 * parsing end up as text in the caller's error string with a null result. A single noise generator
 * runs through all voices, so reordering voices or segments changes the noise samples.
 */
#include "SoundSynth.h"

#include "engine/assets/JsonRead.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <sstream>
#include <vector>

namespace AssetGen {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Caps the size of the mix buffer, which is allocated from the total length.
constexpr double kMaxSeconds = 120.0;

enum class EWave { Sine, Square, Triangle, Saw, Noise };

EWave ParseWave(const std::string& name, const std::string& where) {
    if (name == "sine") return EWave::Sine;
    if (name == "square") return EWave::Square;
    if (name == "triangle") return EWave::Triangle;
    if (name == "saw") return EWave::Saw;
    if (name == "noise") return EWave::Noise;
    // Fail throws, so no value is needed after it; SynthesizeSound catches the error.
    Engine::JsonRead::Fail(where, "unknown wave \"" + name + "\"");
}

// A stretch of one voice with its own pitch. Notes have equal fromHz and toHz, and a sweep is one
// segment where they may differ.
struct Segment {
    double start = 0.0;
    double length = 0.0;
    double fromHz = 0.0; // 0: a rest
    double toHz = 0.0;
};

// A small deterministic generator, so the same definition always gives the same bytes.
struct Noise {
    std::uint32_t state = 0x9E3779B9u;
    double Next() {
        state = state * 1664525u + 1013904223u;
        // Uses the top 24 bits, as the low bits of this kind of generator repeat quickly. The
        // result runs from -1 up to just below 1.
        return static_cast<double>(state >> 8) / static_cast<double>(1u << 24) * 2.0 - 1.0;
    }
};

// Phase counts in cycles, and only its fraction matters: 3.25 and 0.25 give the same value. Noise
// ignores the phase, so pitch has no effect on it and a noise voice's notes or sweep set just its
// timing.
double WaveAt(EWave wave, double phase, Noise& noise) {
    const double frac = phase - std::floor(phase);
    switch (wave) {
    case EWave::Sine:
        return std::sin(2.0 * kPi * frac);
    case EWave::Square:
        return frac < 0.5 ? 1.0 : -1.0;
    case EWave::Triangle:
        // Rises from -1 at 0 to 1 at 0.5 and falls back, crossing zero at 0.25 and 0.75.
        return frac < 0.5 ? 4.0 * frac - 1.0 : 3.0 - 4.0 * frac;
    case EWave::Saw:
        return 2.0 * frac - 1.0;
    case EWave::Noise:
        return noise.Next();
    }
    return 0.0;
}

// Places notes end to end from the start time, so the segments come out in time order and the last
// one marks the voice's end. From a start of 0, "C5:0.1 R:0.05 G5:0.2" puts G5 at 0.15 and ends at
// 0.35.
std::vector<Segment> ParseNotes(const std::string& text, double start, const std::string& where) {
    std::vector<Segment> segments;
    std::istringstream in(text);
    std::string token;
    double at = start;
    while (in >> token) {
        const auto colon = token.find(':');
        if (colon == std::string::npos)
            Engine::JsonRead::Fail(where, "note \"" + token + "\" has no \":length\"");
        const std::string note = token.substr(0, colon);
        double length = 0.0;
        const std::string lengthText = token.substr(colon + 1);
        const auto parsed = std::from_chars(lengthText.data(), lengthText.data() + lengthText.size(), length);
        if (parsed.ec != std::errc() || length <= 0.0) {
            Engine::JsonRead::Fail(where, "note \"" + token + "\" has no usable length");
        }
        double hz = 0.0;
        // A rest keeps 0 Hz but still gets a segment, which moves the following notes along.
        if (note != "R") {
            hz = NoteFrequency(note);
            if (hz < 0.0) {
                // Names are tried first and plain numbers second, so "440:0.5" works because "440"
                // is not a note name.
                const auto number = std::from_chars(note.data(), note.data() + note.size(), hz);
                if (number.ec != std::errc() || hz <= 0.0)
                    Engine::JsonRead::Fail(where, "\"" + note + "\" is not a note");
            }
        }
        segments.push_back({at, length, hz, hz});
        at += length;
    }
    if (segments.empty()) Engine::JsonRead::Fail(where, "no notes");
    return segments;
}

} // namespace

double NoteFrequency(std::string_view note) {
    static constexpr int kSemitone[7] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G from C
    if (note.size() < 2 || note[0] < 'A' || note[0] > 'G') return -1.0;
    // A flat or sharp may step outside 0 to 11, and the octave sum below absorbs it: Cb4 gives -1
    // and lands on B3.
    int semitone = kSemitone[note[0] - 'A'];
    std::size_t at = 1;
    if (note[at] == '#') {
        ++semitone;
        ++at;
    } else if (note[at] == 'b') {
        --semitone;
        ++at;
    }
    // Exactly one octave digit must remain. The length test comes first, so "C#" is refused before
    // reading past its end.
    if (at + 1 != note.size() || note[at] < '0' || note[at] > '8') return -1.0;
    const int octave = note[at] - '0';
    // Semitones from A4, which is 9 above C4. C5 gives 12 + 0 - 9 = 3, and 440 * 2^(3/12) is about
    // 523.25 Hz.
    const int fromA4 = (octave - 4) * 12 + semitone - 9;
    return 440.0 * std::pow(2.0, fromA4 / 12.0);
}

std::shared_ptr<Engine::SoundClip> SynthesizeSound(std::string_view json, const std::string& name,
                                                   std::string& error) {
    using namespace Engine::JsonRead;
    try {
        const auto root = nlohmann::json::parse(json.begin(), json.end());
        Object(root, "sound");
        auto clip = std::make_shared<Engine::SoundClip>();
        clip->name = name;
        clip->loop = Bool(root, "music", false, "sound");
        clip->sampleRate = static_cast<int>(Number(root, "sampleRate", 22050.0f, "sound"));
        if (clip->sampleRate < 8000 || clip->sampleRate > 48000)
            Fail("sound.sampleRate", "must be 8000 to 48000");
        const double master = Number(root, "volume", 0.8f, "sound");
        const auto voices = root.find("voices");
        if (voices == root.end() || !voices->is_array() || voices->empty())
            Fail("sound.voices", "needs at least one voice");

        struct Voice {
            EWave wave;
            double volume, attack, release;
            double decay;    // seconds for the level to fall to 1/e after the attack; 0 holds it
            double bend;     // each note starts at bend x its pitch and glides down to it...
            double bendTime; // ...over this many seconds (drums, plucks)
            std::vector<Segment> segments;
        };
        std::vector<Voice> parsed;
        double total = 0.0;
        for (std::size_t i = 0; i < voices->size(); ++i) {
            const std::string at = "voices[" + std::to_string(i) + "]";
            const auto& item = Object((*voices)[i], at);
            Voice voice;
            voice.wave = ParseWave(String(item, "wave", at, "sine"), at + ".wave");
            voice.volume = Number(item, "volume", 1.0f, at);
            // Negative times become 0, which switches that part of the envelope off.
            voice.attack = std::max(0.0f, Number(item, "attack", 0.005f, at));
            voice.release = std::max(0.0f, Number(item, "release", 0.03f, at));
            voice.decay = std::max(0.0f, Number(item, "decay", 0.0f, at));
            voice.bend = Number(item, "bend", 1.0f, at);
            // The 1 ms floor keeps the bend's step from dividing by zero.
            voice.bendTime = std::max(0.001f, Number(item, "bendTime", 0.05f, at));
            if (voice.bend <= 0.0) Fail(at + ".bend", "must be positive");
            const double start = Number(item, "start", 0.0f, at);
            if (start < 0.0) Fail(at + ".start", "negative");
            if (item.contains("notes")) {
                voice.segments = ParseNotes(String(item, "notes", at), start, at + ".notes");
            } else {
                // With neither notes nor a sweep, the voice is a steady 440 Hz for its duration.
                const Engine::Vec2 sweep = Pair(item, "sweep", {440.0f, 440.0f}, at);
                const double duration = Number(item, "duration", 0.0f, at);
                if (duration <= 0.0) Fail(at + ".duration", "a sweep needs a positive duration");
                // The glide raises the ratio of the two to a power, and a start of 0 would be
                // taken for a rest.
                if (sweep.x <= 0.0f || sweep.y <= 0.0f) Fail(at + ".sweep", "frequencies must be positive");
                voice.segments.push_back({start, duration, sweep.x, sweep.y});
            }
            total = std::max(total, voice.segments.back().start + voice.segments.back().length);
            parsed.push_back(std::move(voice));
        }
        // Music names its exact length so the loop point falls on a bar line.
        const double length = Number(root, "length", 0.0f, "sound");
        if (length < 0.0) Fail("sound.length", "negative");
        // Overrides the notes' own end in both directions: a longer value pads with silence, a
        // shorter one cuts off whatever is still sounding. The limit is checked after this,
        // against the final length.
        if (length > 0.0) total = length;
        if (total > kMaxSeconds)
            Fail("sound", "longer than " + std::to_string(static_cast<int>(kMaxSeconds)) + " s");

        const std::size_t frames = static_cast<std::size_t>(std::llround(total * clip->sampleRate));
        std::vector<double> mix(frames, 0.0);
        Noise noise;
        for (const Voice& voice : parsed) {
            for (const Segment& segment : voice.segments) {
                // Rests add nothing, so other voices sounding at that time are left as they are.
                if (segment.fromHz <= 0.0) continue;
                const std::size_t first = static_cast<std::size_t>(segment.start * clip->sampleRate);
                const std::size_t count = static_cast<std::size_t>(segment.length * clip->sampleRate);
                // Phase, decay and bend all restart with each segment, so each note is struck
                // afresh.
                double phase = 0.0;
                // A glide from 800 to 200 Hz passes 400 halfway, not 500. Steady notes skip the
                // power calculation.
                const bool glides = segment.toHz != segment.fromHz;
                const bool bends = voice.bend != 1.0;
                // The decay and the bend are exponentials: step them by a constant factor per sample.
                const double decayStep =
                    voice.decay > 0.0 ? std::exp(-1.0 / (voice.decay * clip->sampleRate)) : 1.0;
                // Chosen so that bendTime's worth of steps multiplies the level by 1 / bend,
                // bringing it to 1. A bend of 2 is at about 1.41 halfway.
                const double bendStep =
                    std::exp(-std::log(std::max(voice.bend, 1e-6)) / (voice.bendTime * clip->sampleRate));
                double decayLevel = 1.0;
                double bendLevel = voice.bend;
                for (std::size_t n = 0; n < count && first + n < frames; ++n) {
                    const double t = static_cast<double>(n) / clip->sampleRate;
                    // Exponential glide sounds even across octaves.
                    double hz =
                        glides ? segment.fromHz * std::pow(segment.toHz / segment.fromHz, t / segment.length)
                               : segment.fromHz;
                    if (bends) {
                        hz *= bendLevel;
                        // Set to exactly 1 after the bend time, so the step cannot carry the pitch
                        // past its target.
                        bendLevel = t < voice.bendTime ? bendLevel * bendStep : 1.0;
                    }
                    // Adding up small steps, instead of multiplying frequency by time, keeps the
                    // wave continuous while the pitch moves.
                    phase += hz / clip->sampleRate;
                    double envelope = 1.0;
                    if (voice.attack > 0.0 && t < voice.attack) {
                        envelope = t / voice.attack;
                    } else {
                        envelope = decayLevel;
                        // Decay advances only once the attack is over, so each note starts falling
                        // from full level.
                        decayLevel *= decayStep;
                    }
                    const double left = segment.length - t;
                    // The release lies inside the note's length and takes the lower of the two
                    // levels. A note of 0.02 s with a release of 0.05 s never rises above 0.4.
                    if (voice.release > 0.0 && left < voice.release)
                        envelope = std::min(envelope, left / voice.release);
                    mix[first + n] += WaveAt(voice.wave, phase, noise) * voice.volume * envelope;
                }
            }
        }
        clip->samples.resize(frames);
        for (std::size_t i = 0; i < frames; ++i) {
            // The master volume applies to the finished sum, and anything beyond full scale is
            // flattened. Two square voices peaking together at 1.0 with a volume of 0.8 reach 1.6
            // and are held at 1, which becomes 32767.
            const double value = std::clamp(mix[i] * master, -1.0, 1.0);
            clip->samples[i] = static_cast<std::int16_t>(std::lround(value * 32767.0));
        }
        return clip;
    } catch (const nlohmann::json::exception& e) {
        error = std::string("invalid JSON: ") + e.what();
    } catch (const Engine::JsonRead::Error& e) {
        error = e.what();
    }
    return nullptr;
}

} // namespace AssetGen
