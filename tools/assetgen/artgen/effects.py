"""Particle effects and their sprites (pack "particle"). Numbers are in the units of the node an effect is
attached to: world units of the battle field (ShowBoss, TouchBurst, the skill effects), the result
screen's 150-pixel units (Winner_Effect, shown at scale 150), or canvas pixels (SuccessUpgrade, a child of
a UI image)."""
import json
import math
import os

from common import svg_doc, write
from shapes import path, circle, line


def sprites():
    soft = lambda r, stops: ('<defs><radialGradient id="g">%s</radialGradient></defs><circle cx="%g" cy="%g" r="%g" fill="url(#g)"/>'
                             % ("".join('<stop offset="%g" stop-color="#ffffff" stop-opacity="%g"/>' % s for s in stops), r, r, r))
    out = {
        "ring": svg_doc(64, 64, '<circle cx="32" cy="32" r="26" fill="none" stroke="#ffffff" stroke-width="6"/>'
                                 '<circle cx="32" cy="32" r="26" fill="none" stroke="#ffffff" stroke-opacity="0.4" stroke-width="12"/>'),
        "slash": svg_doc(96, 96, path("M8 70 C30 20 70 8 92 10 C64 22 40 44 20 84 Z", "#ffffff", stroke="none")),
        "plus": svg_doc(48, 48, path("M18 4 H30 V18 H44 V30 H30 V44 H18 V30 H4 V18 H18 Z", "#ffffff", stroke="none")),
        "smoke": svg_doc(64, 64, soft(32, [(0, 0.9), (0.5, 0.6), (1, 0)])),
        "shard": svg_doc(32, 48, path("M16 2 L28 24 L16 46 L4 24 Z", "#ffffff", stroke="none")),
        "flame": svg_doc(48, 64, path("M24 62 C6 62 4 40 14 26 C18 34 22 34 22 28 C22 18 28 10 34 2 C34 16 46 26 44 44 C43 56 36 62 24 62 Z", "#ffffff", stroke="none")),
        "shield": svg_doc(64, 72, path("M32 4 L60 14 C60 40 50 58 32 68 C14 58 4 40 4 14 Z", "#ffffff", stroke="none", extra=' fill-opacity="0.9"') +
                          path("M32 14 L50 20 C50 38 44 50 32 58 Z", "#ffffff", stroke="none", extra=' fill-opacity="0.5"')),
    }
    return out


def emitter(name, sprite, **fields):
    e = {"name": name, "sprite": sprite}
    e.update(fields)
    return e


EFFECTS = {
    # the stage result's headline burst: gold stars and light rays (units of 150 canvas pixels)
    "Winner_Effect": {"duration": 1.2, "emitters": [
        emitter("rays", "spark", burst=1, lifetime=1.2, speed=0, startSize=3.2, endSize=4.4, startColor="ffc84070",
                endColor="ffd04000", blend="additive"),
        emitter("ring", "ring", burst=1, lifetime=0.6, speed=0, startSize=0.4, endSize=3.4, startColor="ffffffd0",
                endColor="ffe06600", blend="additive"),
        emitter("stars", "star", burst=26, lifetime=[0.8, 1.3], speed=[1.2, 2.6], angle=[0, 360], gravity=[0, -1.6],
                spin=[-240, 240], startSize=[0.22, 0.36], endSize=0.06, startColor="ffe066", endColor="ff904000"),
        emitter("confetti", "shard", rate=24, lifetime=[0.8, 1.2], speed=[0.6, 1.4], angle=[60, 120], gravity=[0, -2.2],
                spin=[-360, 360], radius=0.8, startSize=[0.12, 0.2], endSize=0.1, startColor="7ad8ff", endColor="ff7ab800"),
    ]},
    # the boss entrance on floors 5 and 10: dark smoke swells, red embers rise, a shock ring (world units)
    "ShowBoss": {"duration": 1.0, "emitters": [
        emitter("smoke", "smoke", burst=34, lifetime=[0.7, 1.1], speed=[0.4, 1.3], angle=[0, 360], radius=0.4,
                startSize=[0.6, 1.0], endSize=1.6, startColor="3a1450e0", endColor="10001800"),
        emitter("ring", "ring", burst=1, lifetime=0.5, speed=0, startSize=0.5, endSize=4.0, startColor="ff4060e0",
                endColor="ff204000", blend="additive"),
        emitter("embers", "spark", rate=50, lifetime=[0.5, 0.9], speed=[1.0, 2.6], angle=[70, 110], radius=0.6,
                startSize=0.18, endSize=0.03, startColor="ff7040", endColor="ff200000", blend="additive"),
        emitter("glow", "spark", burst=1, lifetime=1.0, speed=0, startSize=2.2, endSize=3.0, startColor="c0206080",
                endColor="60103000", blend="additive"),
    ]},
    # a new or combined item: a sparkle burst around the picture (canvas pixels)
    "SuccessUpgrade": {"duration": 1.2, "emitters": [
        emitter("flash", "spark", burst=1, lifetime=0.45, speed=0, startSize=80, endSize=320, startColor="ffffffe0",
                endColor="fff0a000", blend="additive"),
        emitter("ring", "ring", burst=1, lifetime=0.6, speed=0, startSize=60, endSize=300, startColor="80e0ffe0",
                endColor="2080ff00", blend="additive"),
        emitter("stars", "star", burst=20, lifetime=[0.6, 1.0], speed=[160, 360], angle=[0, 360], gravity=[0, -240],
                spin=[-300, 300], startSize=[26, 40], endSize=8, startColor="ffffff", endColor="ffe06600"),
        emitter("glints", "shard", rate=16, lifetime=[0.4, 0.7], speed=[20, 60], angle=[80, 100], radius=90,
                startSize=[14, 22], endSize=4, startColor="fff6c0", endColor="ffd04000", blend="additive"),
    ]},
    # a tap anywhere: a small bright ring and a few sparks (world units)
    "TouchBurst": {"duration": 0.4, "emitters": [
        emitter("ring", "ring", burst=1, lifetime=0.3, speed=0, startSize=0.15, endSize=0.9, startColor="ffffffe0",
                endColor="a0e0ff00", blend="additive"),
        emitter("sparks", "spark", burst=10, lifetime=[0.25, 0.4], speed=[1.5, 3.0], angle=[0, 360],
                startSize=0.16, endSize=0.02, startColor="fff8d0", endColor="80c0ff00", blend="additive"),
    ]},
    # skills (SkillTable particlename), world units around the unit that uses them
    "fx_slash": {"duration": 0.5, "emitters": [
        emitter("arc", "slash", burst=3, lifetime=[0.25, 0.35], speed=[0.5, 1.0], angle=[-20, 20], spin=[-90, -40],
                startSize=[1.4, 1.8], endSize=2.2, startColor="ffffffff", endColor="a0d8ff00", blend="additive"),
        emitter("sparks", "spark", burst=14, lifetime=[0.2, 0.4], speed=[2.0, 4.0], angle=[-40, 40],
                startSize=0.14, endSize=0.02, startColor="ffffff", endColor="60a0ff00", blend="additive"),
    ]},
    "fx_heal": {"duration": 1.0, "emitters": [
        emitter("crosses", "plus", rate=18, lifetime=[0.7, 1.0], speed=[0.6, 1.2], angle=[80, 100], radius=0.5,
                spin=[-30, 30], startSize=[0.18, 0.28], endSize=0.08, startColor="7aff8a", endColor="d0ffd000"),
        emitter("glow", "spark", burst=1, lifetime=1.0, speed=0, startSize=1.6, endSize=2.2, startColor="60ff8080",
                endColor="40ff6000", blend="additive"),
        emitter("motes", "spark", rate=30, lifetime=[0.5, 0.8], speed=[0.8, 1.6], angle=[70, 110], radius=0.6,
                startSize=0.1, endSize=0.02, startColor="c0ffc0", endColor="60ff6000", blend="additive"),
    ]},
    "fx_fireburst": {"duration": 0.7, "emitters": [
        emitter("flames", "flame", burst=18, lifetime=[0.4, 0.7], speed=[1.2, 2.8], angle=[0, 360], spin=[-90, 90],
                startSize=[0.35, 0.55], endSize=0.1, startColor="ffd040", endColor="ff301000", blend="additive"),
        emitter("smoke", "smoke", burst=10, lifetime=[0.6, 0.9], speed=[0.3, 0.8], angle=[60, 120], radius=0.3,
                startSize=0.5, endSize=1.2, startColor="40302080", endColor="20101000"),
        emitter("core", "spark", burst=1, lifetime=0.3, speed=0, startSize=0.6, endSize=2.2, startColor="fff0a0ff",
                endColor="ff602000", blend="additive"),
    ]},
    "fx_guard": {"duration": 1.0, "emitters": [
        emitter("shield", "shield", burst=1, lifetime=0.9, speed=0, startSize=1.2, endSize=1.6, startColor="80d0ffc0",
                endColor="4080ff00", blend="additive"),
        emitter("ring", "ring", burst=2, lifetime=[0.5, 0.7], speed=0, startSize=0.4, endSize=2.2, startColor="a0e0ffc0",
                endColor="2060ff00", blend="additive"),
        emitter("shards", "shard", rate=20, lifetime=[0.4, 0.7], speed=[0.6, 1.2], angle=[0, 360], radius=0.7,
                spin=[-180, 180], startSize=0.14, endSize=0.04, startColor="d0f0ff", endColor="60a0ff00", blend="additive"),
    ]},
}


def generate(assets):
    for name, svg in sprites().items():
        write(os.path.join(assets, "art", "particle", "sprites", name + ".svg"), svg)
    for name, effect in EFFECTS.items():
        write(os.path.join(assets, "effects", name + ".json"), json.dumps(effect, indent=1) + "\n")
