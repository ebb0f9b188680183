// Synthesised sounds from small JSON definitions (assets/sounds/*.json): voices of simple waves playing
// note sequences or pitch sweeps, mixed into 16-bit mono PCM.
//
//   { "music": false, "sampleRate": 22050, "volume": 0.8,
//     "voices": [ { "wave": "square", "notes": "C5:0.1 E5:0.1 R:0.05 G5:0.2", "volume": 0.5,
//                   "attack": 0.005, "release": 0.05, "start": 0 },
//                 { "wave": "noise", "sweep": [800, 200], "duration": 0.2 } ] }
//
// Waves: sine, square, triangle, saw, noise. A note is a name (C4, F#3, Bb2), R for a rest, or a
// frequency in Hz, then ":" and its length in seconds. Music loops in the game; "length" (seconds) fixes
// its exact length so the loop point falls on a bar line. Per voice, "decay" (seconds to 1/e) makes
// plucked notes, and "bend" with "bendTime" starts each note at bend x its pitch, gliding down (drums).
#pragma once

#include "engine/assets/AssetPayloads.h"

#include <memory>
#include <string>
#include <string_view>

namespace AssetGen {

std::shared_ptr<Engine::SoundClip> SynthesizeSound(std::string_view json, const std::string& name,
                                                   std::string& error);

// Frequency of a note name such as "A4" (440 Hz) or "C#5"; negative when the name is not a note.
double NoteFrequency(std::string_view note);

} // namespace AssetGen
