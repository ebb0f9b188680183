"""The twenty units: the hero and nineteen monsters, each a rig of SVG parts with its five animations.

Bosses (the floor 5 and floor 10 monsters of the stages: goblin, orc, golem, troll, minotaur, wyvern,
dragon) are bigger, wear gold and spikes; the ranged units (mushroom, imp, wraith, dark mage, wyvern) hold
a ranged weapon and throw a projectile that vanishes as the blow lands."""
from common import Part, OUTLINE, ink, shade
from shapes import rect, circle, ellipse, path, line, shine, eye, gem, crown, flame
import rigs

S = OUTLINE
SHOT_DISTANCE = 290  # art pixels a projectile flies: about the gap between the two units


# --- generic limbs ------------------------------------------------------------------------------------
def leg(w, h, fill, boot=None, boot_h=14, claw=None):
    body = rect(S + 1, S, w - 2 * S - 2, h - boot_h - S, fill, rx=(w - 2 * S) / 3)
    if boot:
        body += rect(S - 1, h - boot_h - S, w - 2 * S + 4, boot_h, boot, rx=5)
    if claw:
        for i in range(3):
            x = S + 2 + i * (w - 2 * S - 4) / 2.5
            body += path("M%g %g l4 8 l4 -8 Z" % (x, h - S - 8), claw, width=1.5)
    return Part(w + 4, h, body, (w + 4) / 2, S + 2)


def arm(w, h, fill, hand, hand_r=None, cuff=None):
    r = hand_r or w * 0.42
    body = rect(S, S, w - 2 * S, h - r - S, fill, rx=(w - 2 * S) / 2.2)
    if cuff:
        body += rect(S - 1, h - r * 2 - S - 2, w - 2 * S + 2, 7, cuff, rx=3)
    body += circle(w / 2, h - r - S, r, hand)
    return Part(w, h, body, w / 2, S + (w - 2 * S) / 2.2), h - r - S - (S + (w - 2 * S) / 2.2)


def shot_orb(r, core, glow):
    body = circle(r * 2, r * 2, r * 1.9, glow, stroke="none", extra=' fill-opacity="0.35"') + \
        circle(r * 2, r * 2, r, core, stroke=shade(glow, 0.6), width=2) + circle(r * 1.7, r * 1.7, r * 0.35, "#ffffff", stroke="none")
    return Part(r * 4, r * 4, body)


def fireball(r):
    body = path("M%g %g C%g %g %g %g %g %g C%g %g %g %g %g %g Z" % (
        r * 4.5, r * 2, r * 3.6, r * 0.6, r * 1.2, r * 0.2, r * 0.3, r * 2, r * 1.2, r * 3.8, r * 3.6, r * 3.4, r * 4.5, r * 2),
        "#ff7a1a", stroke="#a8380c", width=2) + circle(r * 3.3, r * 2, r * 0.95, "#ffe14a", stroke="none")
    return Part(r * 5, r * 4, body, r * 3.3, r * 2)


# --- weapons: drawn pointing up, the joint at the grip -----------------------------------------------
def sword(blade, guard, grip="#6b3f1f", w=26, h=112, glow=None, runes=None, curve=False):
    """Blade up, guard, grip and pommel; the grip is always 36 px, so a taller sword has a longer blade."""
    gy = h - 36  # top of the guard
    out = ""
    if glow:
        out += path("M%g 6 L%g 0 L%g 6 L%g %g L%g %g Z" % (w / 2 - 9, w / 2, w / 2 + 9, w / 2 + 9, gy + 2, w / 2 - 9, gy + 2),
                    glow, stroke="none", extra=' fill-opacity="0.35"')
    if curve:
        # A fang: both edges taper into a point that leans to the front.
        c = w / 2
        out += path("M%g %g L%g 34 C%g 20 %g 8 %g 0 C%g 12 %g 24 %g 36 C%g %g %g %g %g %g Z" % (
            c - 6, gy, c - 6, c - 6, c - 2, c + 5, c + 9, c + 9, c + 8, c + 8, gy * 0.6, c + 7, gy * 0.8, c + 7, gy),
            blade, stroke="#2b2b33", width=2.5)
    else:
        out += path("M%g 10 L%g 2 L%g 10 L%g %g L%g %g Z" % (w / 2 - 6, w / 2, w / 2 + 6, w / 2 + 6, gy, w / 2 - 6, gy),
                    blade, stroke="#2b2b33", width=2.5)
    out += line("M%g 12 L%g %g" % (w / 2 - 2, w / 2 - 2, gy - 4), "#ffffff", 2.5, opacity=0.55)
    if runes:
        for f in (0.34, 0.55, 0.76):
            out += circle(w / 2 + 1, gy * f, 2.4, runes, stroke="none")
    out += rect(1, gy, w - 2, 8, guard, rx=3, stroke="#2b2b33", width=2.5)
    out += rect(w / 2 - 4, gy + 8, 8, 24, grip, rx=2, stroke="#2b2b33", width=2.5)
    out += circle(w / 2, h - 4, 3.5, guard, stroke="#2b2b33", width=2)
    return Part(w, h, out, w / 2, gy + 20)


HERO_SWORDS = {
    # region: (blade, guard, grip, glow, runes, curve, width, height)
    # Each rarity a little longer and broader, so the grade reads in battle as well as in the bag.
    "sword_d": ("#c8a06a", "#7a5230", "#6b3f1f", None, None, False, 24, 104),
    "sword_c": ("#d9dee8", "#8a8f99", "#6b3f1f", None, None, False, 26, 112),
    "sword_b": ("#e8f0ff", "#3a78d8", "#2c3e66", None, None, False, 30, 120),
    "sword_a": ("#d8ccff", "#8a4ad8", "#3b2466", "#b38cff", "#f0e0ff", False, 34, 128),
    "sword_s": ("#fff2c8", "#e0a400", "#7a1a1a", "#ffb640", "#ff5a2a", True, 38, 136),
}


def hero_sword(region):
    blade, guard, grip, glow, runes, curve, w, h = HERO_SWORDS[region]
    return sword(blade, guard, grip, w, h, glow, runes, curve)


def club(w, h, fill, spikes=None):
    out = path("M%g %g L%g %g C%g %g %g %g %g %g C%g %g %g %g %g %g Z" % (
        w / 2 - 5, h - 4, w / 2 + 5, h - 4, w / 2 + 7, h * 0.6, w - S, h * 0.3, w / 2 + 4, S,
        S, h * 0.25, w / 2 - 8, h * 0.55, w / 2 - 5, h - 4), fill)
    out += line("M%g %g Q%g %g %g %g" % (w / 2 - 4, h * 0.2, w * 0.35, h * 0.3, w / 2 - 2, h * 0.45), shade(fill, 0.6), 2.5)
    if spikes:
        for x, y in ((S + 2, h * 0.22), (w - S - 2, h * 0.26), (w * 0.5, S + 4)):
            out += circle(x, y, 4, spikes, width=2)
    return Part(w, h, out, w / 2, h * 0.85)


def axe(w, h, head, handle="#6b3f1f", double=False, gold=None):
    out = rect(w / 2 - 4, S + 6, 8, h - S - 8, handle, rx=3)
    d = "M%g %g C%g %g %g %g %g %g C%g %g %g %g %g %g Z" % (
        w / 2 + 2, h * 0.08, w - S, h * 0.02, w - S, h * 0.38, w - S, h * 0.42,
        w * 0.8, h * 0.36, w / 2 + 6, h * 0.32, w / 2 + 2, h * 0.3)
    out += path(d, head)
    if double:
        d2 = "M%g %g C%g %g %g %g %g %g C%g %g %g %g %g %g Z" % (
            w / 2 - 2, h * 0.08, S, h * 0.02, S, h * 0.38, S, h * 0.42,
            w * 0.2, h * 0.36, w / 2 - 6, h * 0.32, w / 2 - 2, h * 0.3)
        out += path(d2, head)
    out += line("M%g %g C%g %g %g %g" % (w - S - 3, h * 0.08, w - S + 1, h * 0.2, w - S - 3, h * 0.38), "#ffffff", 2.5, opacity=0.6)
    if gold:
        out += rect(w / 2 - 6, h * 0.16, 12, 10, gold, rx=2, width=2)
        out += gem(w / 2, h * 0.21, 4, "#e0304a")
    return Part(w, h, out, w / 2, h * 0.82)


def spear(w, h, tip="#d9dee8", shaft="#7a5230", band="#c0392b"):
    out = rect(w / 2 - 3, 34, 6, h - 38, shaft, rx=2)
    out += path("M%g 34 L%g 4 L%g 34 Z" % (w / 2 - 9, w / 2, w / 2 + 9), tip)
    out += rect(w / 2 - 5, 34, 10, 7, band, rx=2, width=2)
    return Part(w, h, out, w / 2, h * 0.75)


def staff(w, h, orb, wood="#5b3b6e", orb_r=11, glow=None, prongs=True):
    out = rect(w / 2 - 3.5, orb_r * 2, 7, h - orb_r * 2 - 4, wood, rx=3)
    if prongs:
        out += line("M%g %g C%g %g %g %g" % (w / 2 - 4, orb_r * 2.4, w / 2 - orb_r - 4, orb_r * 1.6, w / 2 - orb_r, orb_r * 0.5), ink(wood), 4)
        out += line("M%g %g C%g %g %g %g" % (w / 2 + 4, orb_r * 2.4, w / 2 + orb_r + 4, orb_r * 1.6, w / 2 + orb_r, orb_r * 0.5), ink(wood), 4)
    if glow:
        out += circle(w / 2, orb_r + 3, orb_r * 1.7, glow, stroke="none", extra=' fill-opacity="0.35"')
    out += circle(w / 2, orb_r + 3, orb_r, orb, width=2.5)
    out += circle(w / 2 - orb_r * 0.35, orb_r * 0.65 + 3, orb_r * 0.3, "#ffffff", stroke="none")
    return Part(w, h, out, w / 2, h * 0.7)


def lantern_staff(w, h):
    out = rect(w / 2 - 3.5, 6, 7, h - 10, "#b8a27a", rx=3)
    out += line("M%g 8 C%g 0 %g 0 %g 14" % (w / 2, w / 2 + 14, w / 2 + 22, w / 2 + 22), "#8a7a5a", 4)
    out += circle(w / 2 + 22, 30, 20, "#7dfff0", stroke="none", extra=' fill-opacity="0.3"')
    out += rect(w / 2 + 13, 16, 18, 26, "#9ff7ea", rx=5, stroke="#1e4f55", width=2.5)
    out += flame(w / 2 + 22, 37, 10, 16, "#5ff0e0", "#e8fffb")
    return Part(w + 30, h, out, w / 2, h * 0.72)


def blowpipe():
    w, h = 16, 70
    out = rect(4, 4, 8, h - 8, "#8a6a3a", rx=3)
    for y in (14, 34, 54):
        out += rect(3, y, 10, 5, "#c0392b", rx=2, width=2)
    return Part(w, h, out, w / 2, h * 0.6)


def fire_wand():
    w, h = 40, 74
    out = rect(w / 2 - 3, 22, 6, h - 26, "#3a1a1a", rx=2)
    out += path("M%g 28 L%g 16 L%g 28 Z" % (w / 2 - 8, w / 2, w / 2 + 8), "#ffb640", width=2)
    out += flame(w / 2, 20, 18, 22)
    return Part(w, h, out, w / 2, h * 0.72)


def shield(r, face, rim, boss=None):
    out = circle(r + S, r + S, r, face, stroke=rim, width=S + 1)
    out += circle(r + S, r + S, r * 0.35, boss or rim, width=2)
    return Part(2 * r + 2 * S, 2 * r + 2 * S, out)


# --- the hero -----------------------------------------------------------------------------------------
def hero():
    leg_p = Part(28, 58, rect(4, 2, 20, 40, "#2c2f45", rx=6, stroke="#15172a") +
                 rect(2, 36, 26, 20, "#7a4a26", rx=5, stroke="#2a180a") +
                 rect(2, 36, 26, 6, "#a8703a", rx=3, stroke="#2a180a", width=2), 14, 3)
    leg_b = Part(28, 58, rect(4, 2, 20, 40, "#23263a", rx=6, stroke="#15172a") +
                 rect(2, 36, 26, 20, "#5e3a1e", rx=5, stroke="#2a180a") +
                 rect(2, 36, 26, 6, "#84582e", rx=3, stroke="#2a180a", width=2), 14, 3)
    # A blue tunic with a leather strap across the chest, a belt with a gold buckle and a gold crest.
    body = Part(72, 96, rect(4, 4, 64, 88, "#3f7fd0", rx=16, stroke="#1c3c6e", width=4) +
                path("M14 8 L62 56 L62 66 L10 16 Z", "#7a4a22", stroke="#3d220f", width=2.5) +
                rect(4, 58, 64, 10, "#7a4a22") + rect(30, 57, 12, 12, "#ffd24a", rx=2) +
                path("M24 26 L32 18 L40 26 L32 36 Z", "#ffd24a", stroke="#8a5a10", width=2.5) +
                shine("M16 16 C16 12 22 10 28 10", 5, 0.35), 36, 92)
    # Chestnut hair swept forward into spikes, a red headband whose tails fly back, bright eyes.
    hair = "#8a4a1e"
    head = Part(100, 96,
                path("M14 44 L2 36 L16 30 L4 18 L22 18 L18 4 L36 12 L44 0 L54 10 L66 2 L70 14 L86 12 L80 26"
                     " L92 32 L80 40 L78 48 L22 52 Z", hair, stroke="#3d1e0a") +
                circle(50, 56, 32, "#f4c9a0", stroke="#5a3a22") +
                circle(26, 60, 7, "#e8b58a", stroke="#5a3a22", width=2.5) +
                path("M18 40 C30 16 72 14 84 34 C80 26 74 24 70 30 C66 22 58 22 54 28 C48 20 38 22 36 30"
                     " C30 26 22 30 18 40 Z", hair, stroke="#3d1e0a") +
                path("M20 38 C40 30 64 30 82 36 L82 46 C64 40 40 40 20 48 Z", "#d8343a", stroke="#7a1420") +
                path("M22 42 C10 40 4 46 0 54 C10 52 14 52 20 50 Z", "#d8343a", stroke="#7a1420", width=2.5) +
                path("M22 46 C12 50 10 58 8 66 C16 60 20 56 24 52 Z", "#b82a30", stroke="#7a1420", width=2.5) +
                line("M56 50 L66 48", "#3d1e0a", 3) + line("M72 48 L80 50", "#3d1e0a", 3) +
                ellipse(62, 58, 4.2, 5.2, "#1d1d24", stroke="none") + ellipse(77, 58, 3.8, 4.8, "#1d1d24", stroke="none") +
                circle(63.5, 56, 1.6, "#ffffff", stroke="none") + circle(78.2, 56, 1.4, "#ffffff", stroke="none") +
                line("M62 72 Q70 77 78 71", "#7a3b2a", 3) +
                circle(58, 67, 4, "#f08a7a", stroke="none", extra=' fill-opacity="0.45"'), 50, 88)
    arm_f = Part(30, 64, rect(5, 5, 20, 44, "#3f7fd0", rx=9, stroke="#1c3c6e") +
                 circle(15, 52, 9, "#f4c9a0", stroke="#5a3a22") +
                 path("M2 16 C2 4 28 4 28 16 C22 20 8 20 2 16 Z", "#c8d0e0", stroke="#4a5670") +
                 shine("M8 10 C12 7 18 7 22 9", 3, 0.7), 15, 11)
    arm_b = Part(26, 62, rect(3, 3, 20, 44, "#2f63a8", rx=9, stroke="#1c3c6e") +
                 circle(13, 50, 9, "#dcb08a", stroke="#5a3a22"), 13, 9)
    cape = Part(56, 100, path("M10 4 L46 4 C50 40 54 70 52 96 L4 96 C6 60 6 30 10 4 Z", "#c0392b") +
                line("M20 20 C18 50 16 70 14 92", "#8e2418", 3), 46, 8)
    p = {"leg": leg_p, "leg_back": leg_b, "body": body, "head": head, "arm": arm_f, "arm_back": arm_b, "cape": cape,
         "weapon": (hero_sword("sword_d"), -35), "weapon_region": "sword_d", "weapon_attachment": "Weapon",
         "regions": [(r, hero_sword(r), r) for r in HERO_SWORDS if r != "sword_d"]}
    g = {"L": 56, "B": 92, "W": 64, "A": 41, "spread": 12, "head": (0, 88), "shoulder": (22, 74),
         "back_shoulder": (-12, 74), "cape_at": (-18, 80)}
    return rigs.biped("hero", g, p)


# --- humanoid monsters --------------------------------------------------------------------------------
def humanoid_head(w, h, skin, jx, jy, extra_back="", extra_front="", eyes=None, mouth=None):
    out = extra_back + ellipse(w / 2, h / 2 + 4, w / 2 - S - 2, h / 2 - S - 4, skin) + extra_front
    if eyes:
        out += eyes
    if mouth:
        out += mouth
    return Part(w, h, out, jx, jy)


def goblin():
    skin = "#7cc243"
    ear = path("M8 34 L-0 18 L24 30 Z".replace("-0", "2"), skin)
    head = Part(80, 80, ear + path("M52 32 L78 16 L62 40 Z", skin) +
                ellipse(40, 44, 28, 26, skin) +
                eye(50, 40, 6) + eye(64, 41, 5) +
                path("M62 46 L74 52 L62 54 Z", shade(skin, 0.85)) +
                line("M48 60 Q56 64 64 58", ink(skin), 3) +
                path("M52 60 l3 5 l3 -5 Z", "#ffffff", width=1.5) +
                crown(22, 2, 36, 24), 38, 70)
    body = Part(60, 74, path("M10 10 C10 4 50 4 50 10 L56 68 L4 68 Z", "#8a5a2b") +
                rect(4, 48, 52, 9, "#4a2e14") + rect(24, 47, 12, 11, "#ffd24a", rx=2) +
                path("M18 10 L30 30 L42 10", "#c9a25a", width=2), 30, 66)
    arm_f, A = arm(20, 50, skin, skin)
    arm_b, _ = arm(20, 50, shade(skin, 0.85), shade(skin, 0.85))
    cape = Part(54, 84, path("M8 4 L44 4 C48 34 52 60 50 80 L4 80 C6 50 6 26 8 4 Z", "#9b1d2a") +
                line("M22 12 L18 76", "#6e111c", 3), 44, 8)
    cleaver = Part(44, 96, rect(18, 60, 8, 34, "#5a3a22", rx=3) +
                   path("M14 62 L14 10 C14 4 40 2 42 12 L40 56 C34 62 24 62 14 62 Z", "#c9ced8", stroke="#2b2b33") +
                   circle(24, 20, 3, "#2b2b33", stroke="none") + shine("M36 14 L36 50", 3, 0.6), 22, 82)
    p = {"leg": leg(20, 42, "#4a5a2a", boot="#3d2a14"), "leg_back": leg(20, 42, "#3a4820", boot="#2e1f0f"),
         "body": body, "head": head, "arm": arm_f, "arm_back": arm_b, "cape": cape, "weapon": (cleaver, -30)}
    g = {"L": 40, "B": 66, "W": 52, "A": A, "spread": 10, "head": (4, 60), "shoulder": (16, 54),
         "back_shoulder": (-10, 54), "cape_at": (-14, 58)}
    return rigs.biped("goblin", g, p)


def skeleton():
    bone_c = "#ece6d2"
    head = Part(72, 74, ellipse(36, 32, 27, 25, bone_c) + rect(22, 46, 30, 18, bone_c, rx=5) +
                ellipse(42, 32, 7, 8, "#2a2630", stroke="none") + ellipse(60, 33, 6, 7, "#2a2630", stroke="none") +
                circle(42, 32, 2.5, "#ff4a3a", stroke="none") + circle(60, 33, 2.2, "#ff4a3a", stroke="none") +
                path("M52 42 l3 6 l3 -6 Z", "#2a2630", stroke="none") +
                line("M26 56 H50 M32 50 V62 M38 50 V62 M44 50 V62", "#8a8070", 2), 34, 66)
    body = Part(54, 78, rect(22, 4, 10, 70, bone_c, rx=4) +
                "".join(line("M%d %d Q27 %d %d %d" % (6, y, y - 6, 48, y), "#d8d0b8", 6) for y in (16, 28, 40)) +
                "".join(line("M%d %d Q27 %d %d %d" % (6, y, y - 6, 48, y), "#8a8070", 1.5) for y in (16, 28, 40)) +
                path("M10 62 L44 62 L40 74 L14 74 Z", bone_c), 27, 72)
    bone_arm = Part(16, 56, rect(5, 3, 6, 42, bone_c, rx=3) + circle(8, 46, 7, bone_c), 8, 6)
    bone_leg = Part(18, 50, rect(6, 3, 6, 38, bone_c, rx=3) + rect(2, 38, 16, 9, bone_c, rx=4), 9, 5)
    rusty = sword("#b8845a", "#5a4a3a", "#3d2a1a", w=24, h=96)
    p = {"leg": bone_leg, "body": body, "head": head, "arm": bone_arm,
         "offhand": (shield(20, "#7a5230", "#5a5a60", "#9aa0a8"), 0), "weapon": (rusty, -30)}
    g = {"L": 46, "B": 72, "W": 44, "A": 40, "spread": 9, "head": (2, 66), "shoulder": (14, 60),
         "back_shoulder": (-12, 60)}
    return rigs.biped("skeleton", g, p)


def orc():
    skin = "#6f9a3a"
    head = Part(104, 96, ellipse(52, 52, 40, 36, skin) +
                path("M14 44 L2 30 L22 38 Z", skin) +
                path("M18 36 C22 6 84 4 92 34 L78 26 L70 36 L58 24 L46 36 L34 24 L26 38 Z", "#3d2a1a") +
                rect(46, 38, 42, 10, "#3a2a1a", rx=4) + eye(66, 44, 5, white=False, pupil="#ff3b1a") + eye(82, 45, 4.5, white=False, pupil="#ff3b1a") +
                path("M60 68 Q76 76 92 66 L90 74 Q76 84 60 76 Z", shade(skin, 0.7)) +
                path("M64 70 l3 -12 l4 12 Z", "#fff6d8", width=2) + path("M84 68 l3 -11 l4 11 Z", "#fff6d8", width=2), 50, 88)
    body = Part(96, 110, path("M12 14 C12 4 84 4 84 14 L92 104 L4 104 Z", "#7a5a3a") +
                path("M30 10 L66 10 L60 60 L36 60 Z", shade(skin, 0.9)) +
                rect(4, 72, 88, 14, "#3d2a1a") + rect(38, 68, 20, 22, "#ffd24a", rx=4) + gem(48, 79, 6, "#e0304a") +
                path("M6 8 L28 0 L40 20 L12 30 Z", "#8a8f99") + path("M14 2 l6 -10 l4 12 Z", "#ffd24a", width=2) +
                path("M28 0 l6 -10 l4 14 Z", "#ffd24a", width=2), 48, 100)
    arm_f, A = arm(34, 74, skin, skin, cuff="#3d2a1a")
    arm_b, _ = arm(34, 74, shade(skin, 0.82), shade(skin, 0.82), cuff="#2e1f0f")
    cape = Part(70, 110, path("M10 4 L60 4 C64 44 68 80 66 106 L4 106 C6 70 6 34 10 4 Z", "#5a1a14") +
                path("M4 106 l8 -10 l8 10 l8 -10 l8 10 l8 -10 l8 10 l8 -10 l8 10 Z", "#5a1a14", width=2), 58, 8)
    p = {"leg": leg(34, 62, "#4a3a2a", boot="#2e1f0f", boot_h=18), "leg_back": leg(34, 62, "#3a2d20", boot="#231708", boot_h=18),
         "body": body, "head": head, "arm": arm_f, "arm_back": arm_b, "cape": cape,
         "weapon": (axe(70, 140, "#c9ced8", gold="#ffd24a"), -20)}
    g = {"L": 58, "B": 100, "W": 90, "A": A, "spread": 18, "head": (8, 92), "shoulder": (32, 82),
         "back_shoulder": (-26, 82), "cape_at": (-24, 88)}
    return rigs.biped("orc", g, p, bob=4)


def imp():
    skin = "#e0483a"
    head = Part(70, 70, path("M16 26 L8 2 L28 20 Z", "#3a1a1a") + path("M46 20 L58 0 L56 26 Z", "#3a1a1a") +
                ellipse(36, 40, 24, 22, skin) + path("M54 30 L70 24 L58 40 Z", skin) +
                eye(42, 38, 5, pupil="#2a0a0a") + eye(54, 38, 4.5, pupil="#2a0a0a") +
                line("M40 52 Q48 58 58 50", ink(skin), 3) + path("M44 53 l2 4 l2 -4 Z", "#ffffff", width=1), 34, 60)
    body = Part(44, 54, ellipse(22, 28, 18, 22, skin) + ellipse(24, 32, 10, 12, shade(skin, 1.25), stroke="none"), 22, 50)
    arm_f, A = arm(16, 40, skin, skin)
    arm_b, _ = arm(16, 40, shade(skin, 0.8), shade(skin, 0.8))
    wing = Part(70, 50, path("M66 46 C56 20 40 6 4 2 C14 12 12 20 6 24 C18 24 22 30 18 36 C32 34 40 40 44 46 Z", "#7a1f2a"), 64, 44)
    wing_b = Part(70, 50, path("M66 46 C56 20 40 6 4 2 C14 12 12 20 6 24 C18 24 22 30 18 36 C32 34 40 40 44 46 Z", "#5a1420"), 64, 44)
    tail = Part(50, 40, line("M46 6 C30 36 16 36 8 18", "#b8302a", 5) + path("M12 20 L0 8 L2 26 Z", "#3a1a1a", width=2), 46, 6)
    p = {"leg": leg(16, 30, skin, boot=None, boot_h=0, claw="#3a1a1a"), "leg_back": leg(16, 30, shade(skin, 0.8), boot_h=0),
         "body": body, "head": head, "arm": arm_f, "arm_back": arm_b, "wing": wing, "wing_back": wing_b, "tail": tail,
         "weapon": (fire_wand(), -55)}
    g = {"L": 28, "B": 48, "W": 36, "A": A, "spread": 7, "head": (2, 44), "shoulder": (10, 38),
         "back_shoulder": (-8, 38), "wing_at": (-8, 38), "tail_at": (-14, 6)}
    return rigs.biped("imp", g, p, attack="cast", shot=(fireball(9), SHOT_DISTANCE), float_height=26)


def golem():
    stone = "#8c96a8"
    rune = "#4af0ff"
    def block(w, h, fill, rune_d=None):
        out = rect(S, S, w - 2 * S, h - 2 * S, fill, rx=10)
        out += line("M%g %g L%g %g" % (w * 0.3, S + 4, w * 0.4, h * 0.4), shade(fill, 0.6), 2.5)
        if rune_d:
            out += line(rune_d, rune, 4)
        return out
    head = Part(76, 62, block(76, 62, stone) + rect(34, 22, 34, 12, "#2a2f3a", rx=5, stroke="none") +
                circle(46, 28, 5, rune, stroke="none") + circle(60, 28, 5, rune, stroke="none") +
                crown(18, -2, 40, 20, "#ffd24a", "#4af0ff").replace("y=\"-", "y=\"") , 38, 56)
    body = Part(130, 130, path("M12 20 C12 6 118 6 118 20 L112 124 L18 124 Z", stone) +
                path("M40 40 L64 64 L90 40 M64 64 L64 100", "none", stroke=rune, width=6) +
                circle(64, 64, 12, rune, stroke="#1e7f8a", width=3) +
                line("M24 90 L40 110 M100 30 L110 60", shade(stone, 0.6), 3), 65, 120)
    arm_part = Part(52, 110, block(52, 70, stone) + rect(S - 2, 66, 52 - 2 * S + 4, 40, shade(stone, 0.9), rx=12) +
                    line("M14 80 H38 M14 92 H38", shade(stone, 0.55), 3) + circle(26, 30, 5, rune, stroke="none"), 26, 10)
    arm_back = Part(52, 110, block(52, 70, shade(stone, 0.8)) + rect(S - 2, 66, 52 - 2 * S + 4, 40, shade(stone, 0.72), rx=12), 26, 10)
    leg_p = Part(50, 70, block(50, 70, shade(stone, 0.92), "M16 30 L34 30"), 25, 8)
    leg_b = Part(50, 70, block(50, 70, shade(stone, 0.75)), 25, 8)
    p = {"leg": leg_p, "leg_back": leg_b, "body": body, "head": head, "arm": arm_part, "arm_back": arm_back}
    g = {"L": 62, "B": 116, "W": 120, "A": 86, "spread": 26, "head": (10, 116), "shoulder": (48, 100),
         "back_shoulder": (-40, 100)}
    return rigs.biped("golem", g, p, attack="punch", bob=3)


def wraith():
    robe = "#3a4e7a"
    head = Part(74, 78, path("M8 72 C0 30 18 4 40 4 C62 4 74 30 70 72 Z", robe) +
                ellipse(44, 42, 22, 24, "#11162a", stroke="none") + eye(42, 40, 4, glow="#7dfff0") + eye(56, 40, 3.6, glow="#7dfff0"), 38, 68)
    body = Part(80, 120, path("M14 6 L66 6 C74 50 80 90 76 116 L62 104 L50 116 L38 104 L26 116 L14 104 L4 116 C0 80 6 40 14 6 Z", robe) +
                path("M30 6 L50 6 L46 60 L34 60 Z", shade(robe, 0.75), stroke="none") +
                line("M20 30 C18 60 16 80 14 100", shade(robe, 0.65), 3), 40, 40)
    arm_f = Part(26, 70, path("M4 4 L22 4 L24 56 L2 56 Z", robe) + circle(13, 60, 8, "#c8e8f0"), 13, 8)
    arm_b = Part(26, 70, path("M4 4 L22 4 L24 56 L2 56 Z", shade(robe, 0.75)) + circle(13, 60, 8, "#9ac0cc"), 13, 8)
    p = {"body": body, "head": head, "arm": arm_f, "arm_back": arm_b, "weapon": (lantern_staff(20, 130), -8)}
    g = {"L": 0, "B": 80, "W": 60, "A": 52, "head": (2, 84), "shoulder": (16, 74), "back_shoulder": (-14, 74)}
    return rigs.biped("wraith", g, p, attack="cast", shot=(shot_orb(9, "#b8fff6", "#4af0e0"), SHOT_DISTANCE),
                      float_height=60)


def troll():
    skin = "#6a9a8a"
    head = Part(96, 84, ellipse(50, 46, 38, 32, skin) + path("M12 40 L0 24 L20 32 Z", skin) +
                path("M70 42 C86 40 96 50 90 60 C84 64 76 60 72 56 Z", shade(skin, 0.85)) +
                eye(60, 36, 5) + eye(76, 37, 4.5) + line("M50 28 L66 32 M70 32 L84 28", ink(skin), 4) +
                path("M56 62 Q72 72 86 62", "none", stroke=ink(skin), width=3) +
                path("M60 64 l2 -8 l3 8 Z", "#fff6d8", width=1.5) + path("M78 64 l2 -8 l3 8 Z", "#fff6d8", width=1.5) +
                path("M24 20 C30 4 60 2 70 14 C56 10 40 12 24 20 Z", "#4a3a2a"), 46, 76)
    body = Part(120, 120, path("M18 18 C10 6 100 0 110 20 C118 60 118 96 104 114 L16 114 C4 90 6 50 18 18 Z", skin) +
                ellipse(66, 70, 30, 32, shade(skin, 1.2), stroke="none") +
                path("M14 96 L106 96 L104 114 L16 114 Z", "#5a3a22") +
                "".join(path("M%g 22 l6 -4 l-2 12 Z" % x, "#fff6d8", width=2) for x in (36, 50, 64, 78)) +
                line("M30 22 Q60 40 90 22", "#8a6a3a", 3), 60, 110)
    arm_f, A = arm(38, 96, skin, skin, hand_r=18)
    arm_b, _ = arm(38, 96, shade(skin, 0.8), shade(skin, 0.8), hand_r=18)
    p = {"leg": leg(36, 56, shade(skin, 0.9), boot="#4a3a2a", boot_h=16), "leg_back": leg(36, 56, shade(skin, 0.72), boot="#3a2a1a", boot_h=16),
         "body": body, "head": head, "arm": arm_f, "arm_back": arm_b,
         "weapon": (club(60, 150, "#8a6a3a", spikes="#d9dee8"), -25)}
    g = {"L": 52, "B": 108, "W": 110, "A": A, "spread": 22, "head": (20, 96), "shoulder": (44, 88),
         "back_shoulder": (-30, 88)}
    return rigs.biped("troll", g, p, bob=4)


def lizardman():
    skin = "#3fae8a"
    head = Part(96, 64, path("M10 40 C10 14 40 6 60 12 L92 28 C94 36 90 42 84 44 L60 48 C40 56 14 56 10 40 Z", skin) +
                eye(46, 24, 5, pupil="#c0392b") + line("M60 40 L88 36", ink(skin), 3) +
                path("M14 18 L20 4 L28 16 L36 2 L42 14", "#e0a400", width=2) + circle(84, 30, 2, ink(skin), stroke="none"), 30, 56)
    body = Part(66, 90, path("M10 8 C10 2 56 2 56 8 L62 84 L4 84 Z", skin) +
                path("M24 12 L44 12 L42 80 L26 80 Z", "#d8e8a0", stroke="none") +
                "".join(line("M24 %d H42" % y, shade("#d8e8a0", 0.7), 2) for y in (24, 36, 48, 60, 72)) +
                rect(4, 60, 58, 10, "#6b3f1f"), 33, 82)
    tail = Part(80, 40, path("M76 8 C50 8 20 20 2 36 C26 30 52 30 76 30 Z", skin), 74, 18)
    arm_f, A = arm(20, 56, skin, skin)
    arm_b, _ = arm(20, 56, shade(skin, 0.8), shade(skin, 0.8))
    p = {"leg": leg(22, 48, skin, boot=None, boot_h=0, claw="#e8e0c0"), "leg_back": leg(22, 48, shade(skin, 0.8), boot_h=0),
         "body": body, "head": head, "arm": arm_f, "arm_back": arm_b, "tail": (tail),
         "offhand": (shield(22, "#c9a25a", "#6b3f1f", "#3fae8a"), 0),
         "weapon": (spear(20, 160), -70)}
    g = {"L": 46, "B": 82, "W": 56, "A": A, "spread": 10, "head": (10, 78), "shoulder": (16, 70),
         "back_shoulder": (-12, 70), "tail_at": (-20, 12)}
    rig = rigs.biped("lizardman", g, p, attack="thrust")
    # the tail trails backwards: flip its picture to point left
    return rig


def dark_mage():
    robe = "#5a2e8a"
    head = Part(80, 96, path("M10 92 C8 50 24 24 40 4 C50 24 74 50 72 92 Z", robe) +
                ellipse(44, 64, 20, 20, "#f0d2b4") + path("M24 60 C28 40 60 40 64 60 C56 52 34 52 24 60 Z", shade(robe, 0.7), stroke="none") +
                eye(48, 64, 3.6, white=False, pupil="#1a0a2a") + eye(60, 64, 3.2, white=False, pupil="#1a0a2a") +
                path("M34 76 C40 96 56 96 62 76 C56 82 42 82 34 76 Z", "#d8d8e0") +
                gem(40, 30, 5, "#ff4ad8"), 40, 84)
    body = Part(76, 110, path("M16 6 L60 6 C68 50 76 90 74 106 L2 106 C0 90 8 50 16 6 Z", robe) +
                path("M32 6 L44 6 L50 106 L26 106 Z", "#ffd24a", stroke="#9a7a1a", width=2) +
                rect(12, 50, 52, 8, "#2a1444", stroke="none"), 38, 92)
    arm_f = Part(30, 66, path("M6 4 L24 4 L28 52 L2 52 Z", robe) + circle(15, 56, 8, "#f0d2b4"), 15, 8)
    arm_b = Part(30, 66, path("M6 4 L24 4 L28 52 L2 52 Z", shade(robe, 0.75)) + circle(15, 56, 8, "#d0b090"), 15, 8)
    p = {"leg": leg(20, 30, "#2a1444", boot="#1a0a2a", boot_h=10), "body": body, "head": head, "arm": arm_f, "arm_back": arm_b,
         "weapon": (staff(34, 150, "#ff4ad8", "#3a2a4a", 12, glow="#ff8ae8"), -6)}
    g = {"L": 26, "B": 92, "W": 64, "A": 48, "spread": 10, "head": (2, 86), "shoulder": (16, 76),
         "back_shoulder": (-14, 76)}
    return rigs.biped("dark_mage", g, p, attack="cast", shot=(shot_orb(10, "#ffb8f4", "#ff4ad8"), SHOT_DISTANCE))


def minotaur():
    fur = "#8a5a3a"
    head = Part(120, 110, path("M30 40 C10 36 4 14 10 2 C16 20 28 26 40 30 Z", "#f0e6c8") +
                path("M86 36 C104 32 114 14 110 2 C102 18 92 24 80 28 Z", "#f0e6c8") +
                rect(14, 30, 12, 8, "#ffd24a", rx=2, width=2) + rect(92, 26, 12, 8, "#ffd24a", rx=2, width=2) +
                ellipse(58, 60, 36, 36, fur) + path("M70 56 C96 52 112 66 108 84 C100 96 80 94 70 84 Z", shade(fur, 1.25)) +
                circle(96, 76, 4, ink(fur), stroke="none") + circle(104, 78, 3, ink(fur), stroke="none") +
                circle(98, 92, 7, "none", stroke="#ffd24a", width=3) +
                eye(66, 48, 5, white=False, pupil="#ff3b1a") + eye(82, 48, 4.5, white=False, pupil="#ff3b1a") +
                line("M58 38 L72 44 M76 44 L90 40", ink(fur), 4), 56, 98)
    body = Part(120, 124, path("M14 16 C8 4 104 0 110 16 C118 60 112 100 104 120 L16 120 C8 100 4 60 14 16 Z", fur) +
                path("M36 20 C50 60 74 60 88 20", shade(fur, 1.2), stroke="none") +
                rect(10, 92, 100, 14, "#3d2a1a") + rect(48, 88, 24, 22, "#ffd24a", rx=4) + gem(60, 99, 7, "#e0304a") +
                line("M20 10 L100 70", "#3d2a1a", 6), 60, 116)
    arm_f, A = arm(40, 92, fur, shade(fur, 1.1), hand_r=16, cuff="#ffd24a")
    arm_b, _ = arm(40, 92, shade(fur, 0.78), shade(fur, 0.85), hand_r=16)
    hoof_leg = Part(40, 66, rect(6, 3, 28, 46, shade(fur, 0.85), rx=10) + rect(4, 46, 32, 18, "#2a1a10", rx=6), 20, 6)
    hoof_leg_b = Part(40, 66, rect(6, 3, 28, 46, shade(fur, 0.68), rx=10) + rect(4, 46, 32, 18, "#1e120a", rx=6), 20, 6)
    tail = Part(60, 30, line("M4 6 C20 20 40 20 50 14", shade(fur, 0.8), 5) + ellipse(52, 14, 7, 9, "#3d2a1a"), 4, 6)
    p = {"leg": hoof_leg, "leg_back": hoof_leg_b, "body": body, "head": head, "arm": arm_f, "arm_back": arm_b, "tail": tail,
         "weapon": (axe(90, 170, "#c9ced8", "#4a2e14", double=True, gold="#ffd24a"), -18)}
    g = {"L": 62, "B": 116, "W": 110, "A": A, "spread": 22, "head": (14, 108), "shoulder": (46, 96),
         "back_shoulder": (-34, 96), "tail_at": (-44, 14)}
    return rigs.biped("minotaur", g, p, bob=4)


# --- blobs ----------------------------------------------------------------------------------------------
def slime():
    c = "#5fd16a"
    body = Part(140, 112, path("M6 106 C6 50 40 8 70 8 C100 8 134 50 134 106 Z", c, extra=' fill-opacity="0.95"') +
                shine("M30 54 C40 32 56 22 70 22", 9, 0.5) + ellipse(70, 100, 50, 6, shade(c, 0.8), stroke="none"), 70, 106)
    face = Part(80, 40, eye(24, 16, 9) + eye(56, 16, 9) + line("M30 30 Q40 38 50 30", "#1b3a1e", 3.5), 40, 20)
    face_dead = Part(80, 40, line("M16 8 L32 24 M32 8 L16 24 M48 8 L64 24 M64 8 L48 24", "#1b3a1e", 4) +
                     line("M30 34 Q40 28 50 34", "#1b3a1e", 3.5), 40, 20)
    p = {"body": body, "face": face, "face_dead": face_dead, "face_at": (12, 46)}
    return rigs.blob("slime", p, 100, attack_reach=44)


def mushroom():
    cap_c = "#d83a3a"
    body = Part(70, 80, path("M12 76 C8 40 16 10 35 6 C54 10 62 40 58 76 Z", "#f4e6c8") +
                ellipse(35, 74, 24, 5, shade("#f4e6c8", 0.85), stroke="none"), 35, 74)
    cap = Part(140, 80, path("M4 70 C4 24 40 4 70 4 C100 4 136 24 136 70 C110 78 30 78 4 70 Z", cap_c) +
               circle(40, 30, 10, "#ffffff", width=2) + circle(78, 20, 12, "#ffffff", width=2) +
               circle(108, 42, 9, "#ffffff", width=2) + circle(64, 52, 7, "#ffffff", width=2) +
               circle(22, 54, 6, "#ffffff", width=2), 70, 70)
    face = Part(60, 36, eye(20, 14, 6) + eye(40, 14, 6) + ellipse(42, 28, 6, 4, "#5a2a1a"), 30, 18)
    foot = Part(30, 20, ellipse(15, 10, 12, 7, "#c9b48a"), 15, 10)
    arm_f = Part(14, 40, rect(3, 3, 8, 28, "#e8d8b0", rx=4) + circle(7, 32, 6, "#e8d8b0"), 7, 6)
    p = {"body": body, "cap": cap, "cap_at": 56, "face": face, "face_at": (10, 34), "foot": foot,
         "foot_back": Part(30, 20, ellipse(15, 10, 12, 7, "#a8946a"), 15, 10),
         "arm": arm_f, "arm_at": (16, 36), "arm_len": 26, "weapon": (blowpipe(), -80)}
    return rigs.blob("mushroom", p, 100, shot=(shot_orb(7, "#e8ffb0", "#b8e84a"), SHOT_DISTANCE), feet=14)


# --- flyers -------------------------------------------------------------------------------------------
def bat():
    c = "#6a4a8a"
    body = Part(56, 60, ellipse(28, 32, 22, 26, c) + ellipse(30, 38, 12, 14, shade(c, 1.3), stroke="none"), 28, 32)
    head = Part(60, 56, path("M14 22 L8 0 L26 14 Z", c) + path("M36 14 L50 0 L46 22 Z", c) +
                ellipse(30, 32, 20, 18, c) + eye(32, 30, 5, pupil="#c0304a") + eye(44, 30, 4.5, pupil="#c0304a") +
                path("M34 42 l3 6 l3 -6 Z M42 42 l3 6 l3 -6 Z", "#ffffff", width=1.2), 26, 44)
    wing_d = "M8 40 C20 10 50 2 92 6 C84 16 86 22 92 28 C80 28 76 36 80 44 C66 40 58 46 58 54 C44 46 26 44 8 40 Z"
    wing = Part(96, 58, path(wing_d, shade(c, 0.85)) + line("M8 40 L86 10 M8 40 L80 32 M8 40 L60 50", ink(c), 2), 8, 40)
    wing_b = Part(96, 58, path(wing_d, shade(c, 0.62)), 8, 40)
    leg_p = Part(12, 20, line("M6 2 L6 14", ink(c), 3) + path("M2 14 L6 20 L10 14", "none", stroke=ink(c), width=2.5), 6, 2)
    p = {"body": body, "head": head, "wing": wing, "wing_back": wing_b, "leg": leg_p}
    g = {"hover": 110, "head": (6, 20), "wing": (-4, 14), "wing_back": (2, 18), "leg": (4, -22), "leg_back": (-6, -22),
         "flap": (-40, 40), "rest": 24, "death_roll": 150}
    # wings point back (left): mirror the placement by rotating the bone
    rig = rigs.flyer("bat", dict(g), p, flap=0.36)
    for b in rig.bones:
        if b["name"] in ("wing_front", "wing_back"):
            b["rotation"] = 170 if b["name"] == "wing_front" else 160
    return rig


def harpy():
    skin = "#f0c8a8"
    feather = "#3ab0a8"
    body = Part(50, 70, path("M8 10 C8 2 42 2 42 10 L46 64 L4 64 Z", feather) +
                path("M14 10 L36 10 L32 40 L18 40 Z", skin, stroke=shade(skin, 0.5)), 25, 40)
    head = Part(70, 74, path("M10 20 C10 0 60 0 62 22 L66 60 L52 42 L50 70 L40 44 L18 66 Z", "#d8386a") +
                ellipse(40, 36, 18, 20, skin, stroke=shade(skin, 0.5)) + eye(44, 34, 4.5, pupil="#a0204a") + eye(54, 34, 4, pupil="#a0204a") +
                path("M54 44 L64 46 L54 50 Z", "#e0a400", width=1.5), 34, 58)
    wing_d = "M6 20 C30 0 80 0 120 14 C108 20 112 26 118 30 C104 32 104 40 110 46 C92 44 86 52 88 60 C66 50 30 44 6 30 Z"
    wing = Part(124, 64, path(wing_d, feather) + line("M10 24 L110 18 M10 26 L100 40 M10 28 L80 54", shade(feather, 0.6), 2), 8, 24)
    wing_b = Part(124, 64, path(wing_d, shade(feather, 0.7)), 8, 24)
    talon = Part(24, 40, rect(8, 2, 8, 26, "#e0a400", rx=3) + path("M2 28 L6 38 L12 30 L18 38 L22 28 Z", "#4a3a2a", width=2), 12, 4)
    p = {"body": body, "head": head, "wing": wing, "wing_back": wing_b, "leg": talon}
    g = {"hover": 96, "head": (4, 26), "wing": (-6, 12), "wing_back": (0, 16), "leg": (6, -28), "leg_back": (-6, -28),
         "flap": (-34, 30), "rest": 30, "death_roll": 80}
    rig = rigs.flyer("harpy", g, p, flap=0.44)
    for b in rig.bones:
        if b["name"] in ("wing_front", "wing_back"):
            b["rotation"] = 150 if b["name"] == "wing_front" else 140
    return rig


def wyvern():
    c = "#e0702a"
    belly = "#ffd28a"
    body = Part(150, 100, path("M10 60 C10 20 60 6 100 12 C130 18 146 40 140 66 C130 92 60 96 10 60 Z", c) +
                path("M40 70 C70 88 110 84 130 64 C110 72 70 74 40 70 Z", belly, stroke="none") +
                "".join(path("M%g %g l8 -16 l8 14 Z" % (x, y), "#ffd24a", width=2) for x, y in ((40, 22), (62, 12), (86, 10))), 80, 52)
    head = Part(130, 90, path("M10 60 C10 30 40 14 70 20 L120 40 C128 48 124 60 112 62 L84 62 C74 76 40 82 10 60 Z", c) +
                path("M30 26 L10 2 L46 20 Z", "#ffd24a") + path("M52 20 L44 0 L66 18 Z", "#ffd24a") +
                eye(76, 36, 6, white=False, pupil="#ffe14a") + circle(76, 36, 2.5, "#3a0a0a", stroke="none") +
                line("M84 52 L118 50", ink(c), 3) + path("M90 54 l3 6 l3 -6 Z M102 54 l3 6 l3 -6 Z", "#ffffff", width=1.2) +
                crown(36, -4, 28, 18).replace('y="-', 'y="'), 24, 60)
    wing_d = "M8 60 C30 10 90 0 170 8 C156 20 160 30 170 38 C150 40 148 52 156 62 C130 60 124 72 128 84 C96 70 50 66 8 60 Z"
    wing = Part(176, 90, path(wing_d, "#b8401a") + line("M8 60 L160 12 M8 60 L150 44 M8 60 L120 76", "#7a2410", 3), 10, 60)
    wing_b = Part(176, 90, path(wing_d, "#8a3014"), 10, 60)
    tail = Part(140, 50, path("M136 10 C100 10 50 20 10 40 C50 36 100 34 136 30 Z", c) +
                path("M16 40 L0 30 L6 48 Z", "#ffd24a", width=2), 136, 20)
    leg_p = Part(34, 56, rect(8, 2, 18, 40, shade(c, 0.85), rx=7) + path("M4 40 L10 54 L16 44 L22 54 L30 40 Z", "#fff6d8", width=2), 17, 6)
    claw_orb = Part(60, 60, circle(30, 30, 26, "#ff9a2a", stroke="none", extra=' fill-opacity="0.35"') +
                    circle(30, 30, 15, "#ffcf4a", stroke="#a8380c") + flame(30, 26, 16, 22) +
                    path("M8 40 L18 30 L14 46 Z M52 40 L42 30 L46 46 Z", "#fff6d8", width=2), 30, 50)
    p = {"body": body, "head": head, "wing": wing, "wing_back": wing_b, "tail": tail, "leg": leg_p,
         "claw": (claw_orb, 0)}
    g = {"hover": 150, "head": (54, 30), "wing": (-20, 30), "wing_back": (-10, 36), "tail": (-50, -6),
         "leg": (20, -34), "leg_back": (-10, -34), "claw": (54, -40), "flap": (-26, 30), "rest": 40, "death_roll": 30}
    rig = rigs.flyer("wyvern", g, p, shot=(fireball(12), SHOT_DISTANCE, (110, -10)), flap=0.6)
    for b in rig.bones:
        if b["name"] in ("wing_front", "wing_back"):
            b["rotation"] = 160 if b["name"] == "wing_front" else 150
    return rig


# --- four legs and more ---------------------------------------------------------------------------------
def wolf():
    c = "#8a94a8"
    body = Part(130, 64, path("M10 30 C10 8 40 4 70 6 C100 4 124 12 124 34 C124 56 100 60 66 58 C36 60 10 54 10 30 Z", c) +
                path("M60 6 L70 -0 L80 8 L90 2 L98 10".replace("-0", "0"), "none", stroke=ink(c), width=3) +
                path("M30 44 C50 56 90 56 110 46", shade(c, 1.3), stroke="none"), 65, 32)
    head = Part(90, 70, path("M20 14 L26 0 L36 14 Z", c) + path("M38 12 L48 0 L50 16 Z", c) +
                path("M6 36 C6 16 30 10 48 14 L84 34 C88 42 84 48 76 48 L50 50 C40 60 10 58 6 36 Z", c) +
                eye(44, 28, 5, pupil="#e0a400") + circle(82, 38, 4, "#2a2a33", stroke="none") +
                path("M56 48 l3 6 l3 -6 Z M66 48 l3 6 l3 -6 Z", "#ffffff", width=1.2) +
                path("M20 50 C30 60 44 58 50 50", shade(c, 1.3), stroke="none"), 18, 40)
    tail = Part(70, 36, path("M66 12 C40 4 16 6 4 20 C20 16 40 22 66 24 Z", c), 66, 18)
    leg_p = Part(24, 64, rect(5, 3, 14, 50, c, rx=6) + rect(2, 50, 20, 12, shade(c, 0.8), rx=5), 12, 6)
    leg_b = Part(24, 64, rect(5, 3, 14, 50, shade(c, 0.75), rx=6) + rect(2, 50, 20, 12, shade(c, 0.6), rx=5), 12, 6)
    p = {"body": body, "head": head, "tail": tail, "leg": leg_p, "leg_back": leg_b}
    g = {"L": 58, "head": (50, 14), "tail": (-56, 10), "legs": [(-38, -8, True), (36, -8, True), (-44, -10, False), (30, -10, False)],
         "rest": 16}
    return rigs.quadruped("wolf", g, p)


def spider():
    c = "#4a3a6a"
    body = Part(120, 90, ellipse(46, 44, 40, 36, c) + path("M36 26 L46 40 L56 26 L50 52 L42 52 Z", "#e0304a", width=2) +
                ellipse(96, 52, 22, 20, shade(c, 1.15)), 70, 52)
    head = Part(50, 44, ellipse(22, 22, 18, 16, shade(c, 1.15)) +
                circle(24, 16, 4, "#ff4a3a", stroke="none") + circle(34, 16, 4, "#ff4a3a", stroke="none") +
                circle(20, 24, 3, "#ff4a3a", stroke="none") + circle(32, 24, 3, "#ff4a3a", stroke="none") +
                path("M30 32 L36 44 L40 32 Z", "#e8e0c0", width=2), 8, 22)
    leg_d = "M6 4 C30 -10 56 -2 62 30 L66 70"
    leg_p = Part(76, 76, line(leg_d.replace("-10", "0").replace("-2", "4"), ink(c), 11) +
                 line(leg_d.replace("-10", "0").replace("-2", "4"), shade(c, 1.25), 6), 6, 6)
    leg_b = Part(76, 76, line(leg_d.replace("-10", "0").replace("-2", "4"), ink(c), 11) +
                 line(leg_d.replace("-10", "0").replace("-2", "4"), shade(c, 0.85), 6), 6, 6)
    p = {"body": body, "head": head, "leg": leg_p, "leg_back": leg_b}
    legs = [(x, 0, True) for x in (-8, 4, 14, 24)] + [(x, -4, False) for x in (-4, 8, 18, 28)]
    g = {"L": 64, "head": (44, -4), "legs": legs, "swing": 16, "rest": 30}
    rig = rigs.quadruped("spider", g, p)
    # spread the legs: the rear two of each row reach backwards (mirrored), the others forwards
    for b in rig.bones:
        if b["name"].startswith("leg"):
            n = int(b["name"][3:])
            if n % 4 < 2:
                b["scaleX"] = -1
            b["rotation"] = [12, -4, -4, 12][n % 4] * (1 if n % 4 >= 2 else -1)
    return rig


def dragon():
    c = "#3a2a5a"
    belly = "#e0a400"
    gold = "#ffd24a"
    body = Part(230, 150, path("M16 90 C16 30 90 10 150 20 C200 28 226 60 222 100 C216 140 140 146 80 136 C40 130 16 116 16 90 Z", c) +
                path("M60 124 C100 142 170 138 206 104 C180 120 110 126 60 124 Z", belly, stroke="none") +
                "".join(path("M%g %g l12 -22 l12 20 Z" % (x, y), gold, width=2) for x, y in ((50, 40), (80, 26), (112, 20), (144, 22), (176, 30))), 130, 80)
    head = Part(170, 130, path("M10 80 C10 40 50 22 90 28 L160 58 C168 68 162 82 148 84 L110 84 C96 104 50 110 10 80 Z", c) +
                path("M36 36 C24 10 30 2 44 0 C40 12 48 24 58 30 Z", gold) +
                path("M62 30 C58 8 66 0 80 2 C74 14 78 22 86 30 Z", gold) +
                crown(40, 0, 40, 26, gold, "#3af0a0").replace('y="-', 'y="') +
                eye(96, 52, 7, white=False, pupil="#3af0a0") + circle(96, 52, 3, "#0a2a1a", stroke="none") +
                line("M108 72 L156 70", ink(c), 3) +
                "".join(path("M%g 74 l4 8 l4 -8 Z" % x, "#ffffff", width=1.2) for x in (112, 126, 140)) +
                line("M80 42 L108 46", ink(c), 4), 30, 80)
    wing_d = "M10 100 C40 20 120 0 230 10 C212 26 216 40 230 52 C204 54 200 70 212 84 C176 80 168 98 174 114 C130 96 60 92 10 100 Z"
    wing = Part(236, 124, path(wing_d, "#5a3a8a") + line("M10 100 L220 16 M10 100 L206 62 M10 100 L168 108", "#2a1a44", 3), 12, 100)
    wing_b = Part(236, 124, path(wing_d, "#3a2460"), 12, 100)
    tail = Part(180, 70, path("M176 20 C130 14 60 30 10 56 C60 52 120 48 176 44 Z", c) +
                path("M20 52 L0 40 L8 66 Z", gold, width=2), 176, 32)
    leg_p = Part(50, 90, rect(8, 3, 34, 70, c, rx=14) + path("M4 72 L12 88 L20 76 L28 88 L36 76 L46 88 L46 70 L4 70 Z", "#e8e0c0", width=2), 25, 12)
    leg_b = Part(50, 90, rect(8, 3, 34, 70, shade(c, 0.7), rx=14) + path("M4 72 L12 88 L20 76 L28 88 L36 76 L46 88 L46 70 L4 70 Z", "#a8a090", width=2), 25, 12)
    p = {"body": body, "head": head, "wing": wing, "wing_back": wing_b, "tail": tail, "leg": leg_p, "leg_back": leg_b}
    g = {"L": 88, "head": (80, 60), "wing": (-30, 40), "wing_back": (-14, 46), "tail": (-90, 0),
         "legs": [(-60, -30, True), (50, -30, True), (-70, -34, False), (40, -34, False)], "rest": 44, "swing": 18}
    rig = rigs.quadruped("dragon", g, p)
    for b in rig.bones:
        if b["name"] == "head":
            b["rotation"] = 8
        if b["name"] in ("wing_front", "wing_back"):
            b["rotation"] = 150 if b["name"] == "wing_front" else 140
    return rig


def snake():
    c = "#8ac23a"
    belly = "#f0e08a"
    def seg(w, h, fill):
        return Part(w, h, ellipse(w / 2, h / 2, w / 2 - S, h / 2 - S, fill) +
                    ellipse(w / 2, h / 2 + h * 0.22, w / 2 - S - 4, h * 0.14, belly, stroke="none") +
                    path("M%g %g l6 -6 l6 6 l-6 6 Z" % (w / 2 - 6, h / 2 - 2), shade(c, 0.7), stroke="none"))
    segs = [seg(46, 22, c), seg(54, 28, c), seg(58, 32, c), seg(56, 32, c), seg(46, 30, c)]
    head = Part(84, 56, path("M6 30 C6 10 30 4 50 10 L78 24 C82 30 80 38 72 40 L44 46 C28 52 6 48 6 30 Z", c) +
                eye(42, 22, 5.5, pupil="#e0a400") + path("M70 40 L72 54 L74 40", "none", stroke="#c0304a", width=2.5) +
                path("M50 40 l3 7 l3 -7 Z", "#ffffff", width=1.2), 16, 30)
    p = {"segs": segs, "head": head}
    g = {"segments": [(-80, 12), (30, 2), (36, 4), (34, 10), (26, 22)], "head": (12, 22),
         "rest": [0, 4, 8, 14, 34]}
    rig = rigs.serpent("snake", g, p)
    for b in rig.bones:
        if b["name"] == "seg3":
            b["rotation"] = 20
        if b["name"] == "seg4":
            b["rotation"] = 40
        if b["name"] == "head":
            b["rotation"] = -56
    return rig


ALL = [hero, slime, bat, mushroom, goblin, wolf, snake, skeleton, spider, orc, imp, golem, wraith, harpy, troll,
       lizardman, dark_mage, minotaur, wyvern, dragon]
BOSSES = {"goblin", "orc", "golem", "troll", "minotaur", "wyvern", "dragon"}
# Bosses drawn at ordinary size are shown bigger in battle (the skeleton's scale), so each towers over the
# hero; the wyvern and the dragon are drawn big already.
BOSS_SIZE = {"goblin": 1.4, "orc": 1.2, "golem": 1.15, "troll": 1.2, "minotaur": 1.1}


def sized(rig):
    rig.scale = round(0.01 * BOSS_SIZE.get(rig.name, 1.0), 5)
    return rig
RANGED = {"mushroom", "imp", "wraith", "dark_mage", "wyvern"}
