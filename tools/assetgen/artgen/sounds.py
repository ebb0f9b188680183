"""Sound recipes for assetgen's synthesiser (assets/sounds/*.json), all at 44.1 kHz: the effects and the
two music loops. Each loop is a whole number of bars long ("length"), every note ends inside it, so the
loop point is seamless."""
import json
import os

from common import write

RATE = 44100
NAMES = ["C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"]


def n(midi):
    return "%s%d" % (NAMES[midi % 12], midi // 12 - 1)


def seq(events):
    """[(midi or None, beats)] at `beat` seconds a beat -> note text."""
    return " ".join("%s:%g" % ("R" if m is None else n(m), round(d, 5)) for m, d in events)


def timed(events, beat):
    return [(m, d * beat) for m, d in events]


# chord roots and qualities as MIDI offsets
MAJOR, MINOR = (0, 4, 7), (0, 3, 7)


def music_normal():
    """Calm town theme: C major, 100 beats a minute, 16 bars (38.4 s)."""
    beat = 0.6
    bars = [(48, MAJOR), (45, MINOR), (41, MAJOR), (43, MAJOR)] * 2 + \
           [(41, MAJOR), (43, MAJOR), (45, MINOR), (40, MINOR), (41, MAJOR), (43, MAJOR), (48, MAJOR), (43, MAJOR)]
    bass, pad, arp, melody, hat = [], [], [], [], []
    motif_a = [(76, 1), (79, 1), (81, 1.5), (79, 0.5)]
    motif_b = [(77, 1), (76, 1), (74, 2)]
    motif_c = [(72, 1.5), (74, 0.5), (76, 1), (79, 1)]
    motif_d = [(74, 1), (72, 1), (71, 2)]
    motif_e = [(81, 1), (79, 0.5), (77, 0.5), (76, 1), (74, 1)]
    motif_f = [(72, 3), (None, 1)]
    tune = [motif_a, motif_b, motif_c, motif_d, motif_a, motif_e, motif_c, motif_f,
            [(77, 1), (81, 1), (84, 2)], [(83, 1), (81, 1), (79, 2)], [(81, 1.5), (79, 0.5), (77, 1), (76, 1)],
            [(74, 2), (71, 2)], [(77, 1), (76, 1), (74, 1), (72, 1)], [(74, 1.5), (76, 0.5), (79, 2)],
            [(76, 1), (74, 1), (72, 2)], [(None, 4)]]
    for (root, quality), line in zip(bars, tune):
        bass += [(root - 12, 2), (root - 12 + 7, 1), (root - 12, 1)]
        pad += [(root + 12 + quality[1], 4)]
        for i in range(8):
            arp.append((root + 12 + (quality + (12,))[[0, 1, 2, 3, 2, 1, 2, 1][i]], 0.5))
        melody += line
        hat += [(None, 0.5), (1, 0.05), (None, 0.45)] * 2 + [(None, 0.5), (1, 0.05), (None, 0.45)] * 2
    length = len(bars) * 4 * beat
    return {
        "music": True, "sampleRate": RATE, "volume": 0.33, "length": round(length, 5),
        "voices": [
            {"wave": "triangle", "volume": 0.42, "attack": 0.01, "decay": 0.9, "release": 0.08, "notes": seq(timed(bass, beat))},
            {"wave": "sine", "volume": 0.16, "attack": 0.5, "release": 0.6, "notes": seq(timed(pad, beat))},
            {"wave": "sine", "volume": 0.14, "attack": 0.004, "decay": 0.18, "release": 0.04, "notes": seq(timed(arp, beat))},
            {"wave": "triangle", "volume": 0.34, "attack": 0.01, "decay": 0.7, "release": 0.08, "notes": seq(timed(melody, beat))},
            {"wave": "noise", "volume": 0.05, "attack": 0.001, "decay": 0.02, "release": 0.02,
             "notes": " ".join("%s:%g" % ("R" if m is None else "1000", round(d * beat if m is None else d, 5)) for m, d in hat)},
        ],
    }


def music_battle():
    """Driving battle theme: A minor, 144 beats a minute, 20 bars (33.3 s)."""
    beat = 60.0 / 144
    prog = [(45, MINOR), (41, MAJOR), (43, MAJOR), (40, MINOR)]
    bars = prog * 4 + [(41, MAJOR), (43, MAJOR), (45, MINOR), (45, MINOR)]
    riffs = {
        "a": [(69, 0.5), (72, 0.5), (76, 1), (74, 0.5), (72, 0.5), (71, 1)],
        "b": [(72, 0.5), (74, 0.5), (76, 0.5), (77, 0.5), (76, 1), (72, 1)],
        "c": [(81, 1), (79, 0.5), (77, 0.5), (76, 1), (74, 1)],
        "d": [(76, 1.5), (74, 0.5), (72, 1), (71, 1)],
        "e": [(69, 0.25), (69, 0.25), (72, 0.5), (69, 0.25), (69, 0.25), (74, 0.5), (76, 1), (None, 1)],
    }
    tune = ["e", "e", "e", "e", "a", "b", "a", "d", "c", "b", "c", "d", "a", "b", "c", "d", "c", "c", "a", "e"]
    bass, lead, arp, kick, snare, hat = [], [], [], [], [], []
    for bar, ((root, quality), riff) in enumerate(zip(bars, tune)):
        bass += [(root - 12, 0.5), (root - 12, 0.5), (root, 0.5), (root - 12, 0.5)] * 2
        lead += riffs[riff]
        chord = [root + 24 + q for q in quality]
        arp += [(chord[i % 3], 0.25) for i in (0, 1, 2, 1, 0, 1, 2, 1, 0, 1, 2, 1, 0, 1, 2, 1)]
        kick += [(36, 0.5), (None, 0.5), (None, 0.5), (36, 0.25), (36, 0.25), (36, 0.5), (None, 0.5), (None, 1)]
        snare += [(None, 1), (1, 1), (None, 1), (1, 1)]
        hat += [(1, 0.5)] * 8
    length = len(bars) * 4 * beat

    def drum(events, freq):
        return " ".join("%s:%g" % ("R" if m is None else freq, round(d * beat, 5)) for m, d in events)

    return {
        "music": True, "sampleRate": RATE, "volume": 0.3, "length": round(length, 5),
        "voices": [
            {"wave": "saw", "volume": 0.16, "attack": 0.005, "decay": 0.16, "release": 0.03, "notes": seq(timed(bass, beat))},
            {"wave": "triangle", "volume": 0.3, "attack": 0.005, "decay": 0.2, "release": 0.03, "notes": seq(timed(bass, beat))},
            {"wave": "square", "volume": 0.11, "attack": 0.01, "decay": 0.5, "release": 0.05, "notes": seq(timed(lead, beat))},
            {"wave": "triangle", "volume": 0.22, "attack": 0.01, "decay": 0.6, "release": 0.05, "notes": seq(timed(lead, beat))},
            {"wave": "sine", "volume": 0.1, "attack": 0.003, "decay": 0.08, "release": 0.02, "notes": seq(timed(arp, beat))},
            {"wave": "sine", "volume": 0.7, "attack": 0.002, "decay": 0.12, "release": 0.04, "bend": 3.0, "bendTime": 0.05,
             "notes": drum(kick, "55")},
            {"wave": "noise", "volume": 0.22, "attack": 0.001, "decay": 0.07, "release": 0.03, "notes": drum(snare, "1000")},
            {"wave": "noise", "volume": 0.05, "attack": 0.001, "decay": 0.015, "release": 0.01, "notes": drum(hat, "1000")},
        ],
    }


EFFECTS = {
    # a blade swish and a thump
    "Attack": {"volume": 0.75, "voices": [
        {"wave": "noise", "sweep": [2000, 400], "duration": 0.16, "attack": 0.02, "decay": 0.05, "release": 0.06, "volume": 0.45},
        {"wave": "sine", "notes": "110:0.14", "bend": 2.5, "bendTime": 0.06, "attack": 0.002, "decay": 0.06, "release": 0.05, "volume": 0.7, "start": 0.08}]},
    # a soft footfall
    "Step": {"volume": 0.55, "voices": [
        {"wave": "sine", "notes": "90:0.1", "bend": 1.8, "bendTime": 0.03, "attack": 0.002, "decay": 0.035, "release": 0.04, "volume": 0.8},
        {"wave": "noise", "sweep": [300, 300], "duration": 0.05, "attack": 0.002, "decay": 0.015, "release": 0.03, "volume": 0.2}]},
    # a meaty hit
    "DamagedMonster": {"volume": 0.62, "voices": [
        {"wave": "noise", "sweep": [800, 800], "duration": 0.14, "attack": 0.001, "decay": 0.04, "release": 0.06, "volume": 0.55},
        {"wave": "square", "notes": "140:0.16", "bend": 2.0, "bendTime": 0.08, "attack": 0.002, "decay": 0.05, "release": 0.06, "volume": 0.22},
        {"wave": "sine", "notes": "70:0.22", "bend": 2.0, "bendTime": 0.06, "attack": 0.002, "decay": 0.08, "release": 0.08, "volume": 0.7}]},
    # a gentle two-tone chime
    "Toast": {"volume": 0.6, "voices": [
        {"wave": "sine", "notes": "A5:0.09 E6:0.3", "attack": 0.004, "decay": 0.14, "release": 0.1, "volume": 0.6},
        {"wave": "triangle", "notes": "A4:0.09 E5:0.3", "attack": 0.004, "decay": 0.12, "release": 0.1, "volume": 0.25}]},
    # a paper flick
    "Page": {"volume": 0.5, "voices": [
        {"wave": "noise", "sweep": [1000, 1000], "duration": 0.12, "attack": 0.035, "decay": 0.04, "release": 0.06, "volume": 0.45},
        {"wave": "sine", "notes": "1400:0.05", "bend": 0.7, "bendTime": 0.05, "attack": 0.003, "decay": 0.02, "release": 0.03, "volume": 0.08}]},
    # a rising sparkle
    "SuccessUpgrade": {"volume": 0.65, "voices": [
        {"wave": "triangle", "notes": "C5:0.08 E5:0.08 G5:0.08 C6:0.5", "attack": 0.004, "decay": 0.25, "release": 0.15, "volume": 0.6},
        {"wave": "sine", "start": 0.24, "notes": "G6:0.2 C7:0.4", "attack": 0.004, "decay": 0.2, "release": 0.15, "volume": 0.25},
        {"wave": "sine", "start": 0.24, "notes": "C4:0.5", "attack": 0.01, "decay": 0.3, "release": 0.2, "volume": 0.3}]},
}


def generate(assets):
    out = os.path.join(assets, "sounds")
    for name, recipe in EFFECTS.items():
        recipe = dict(recipe, sampleRate=RATE)
        write(os.path.join(out, name + ".json"), json.dumps(recipe, indent=1) + "\n")
    write(os.path.join(out, "NormalBack.json"), json.dumps(music_normal(), indent=1) + "\n")
    write(os.path.join(out, "BattleBack.json"), json.dumps(music_battle(), indent=1) + "\n")
