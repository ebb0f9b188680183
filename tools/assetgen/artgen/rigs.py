"""Body plans: each builds a rig (bones, slots) from a unit's parts and gives it the five animations the
battle plays: "Idle" and "Walk" (loops), "Attack" (the blow lands at its very end), "GetHit", and
"Death" (held on its last frame)."""
from common import Rig, keys, key

WHITE = "ffffff"
FLASH = "ff7a7a"
DEAD = "9a9aa8"


def tint_reset(rig, extra=None):
    """Idle, Walk and Attack start by putting every slot back to white and hiding the projectile, since
    slots keep what the last animation left (a held Death, a GetHit flash)."""
    slots = {s: {"color": [key(0, color=WHITE)]} for s in rig.slot_names()}
    if "shot" in slots:
        slots["shot"]["attachment"] = [key(0, name=None)]
    if extra:
        for s, timelines in extra.items():
            slots.setdefault(s, {}).update(timelines)
    return slots


def flash(rig, duration):
    slots = {s: {"color": [key(0, color=FLASH), key(duration, color=WHITE)]} for s in rig.slot_names()}
    if "shot" in slots:
        slots["shot"] = {"attachment": [key(0, name=None)]}
    return slots


def fade_dead(rig, start, end):
    slots = {s: {"color": [key(0, color=WHITE), key(start, color=WHITE), key(end, color=DEAD)]}
             for s in rig.slot_names()}
    if "shot" in slots:
        slots["shot"] = {"attachment": [key(0, name=None)]}
    return slots


def add_shot(rig, part, x, y, distance, release, duration, spin=0):
    """A projectile that leaves (x, y) at `release` and reaches `distance` further on when the
    animation ends, where it vanishes: the moment the blow lands."""
    rig.bone("shot", "root", x, y)
    rig.slot("shot", "shot", "shot", part, visible=False)
    bones = {"shot": {"translate": keys("translate", [(0, 0, 0), (release, 0, 0), (duration, distance, -y * 0.35)],
                                         curve="linear")}}
    if spin:
        bones["shot"]["rotate"] = keys("rotate", [(0, 0), (release, 0), (duration, spin)], curve="linear")
    slots = {"shot": {"attachment": [key(0, name=None), key(release, name="shot"), key(duration, name=None)]}}
    return bones, slots


def merge(*dicts):
    out = {}
    for d in dicts:
        for k, v in (d or {}).items():
            if k in out and isinstance(v, dict):
                out[k] = dict(out[k], **v)
            else:
                out[k] = v
    return out


# ---------------------------------------------------------------------------------------------------
def biped(name, g, p, attack="swing", shot=None, bob=3.0, float_height=0.0):
    """Two legs (or a floating robe when `p` has no leg), a body, a head, two arms, a weapon in the front
    hand. `g` is the geometry: L leg length, B body height, W body width, A arm length, head (x, y) on
    the body, shoulder (x, y) of the front arm and back_shoulder of the back arm, hips spread."""
    rig = Rig(name)
    L, B, W, A = g["L"], g["B"], g["W"], g["A"]
    legs = "leg" in p
    rig.bone("root")
    rig.bone("hip", "root", 0, L + float_height)
    if legs:
        rig.bone("leg_back", "hip", -g.get("spread", W * 0.2), 0)
        rig.bone("leg_front", "hip", g.get("spread", W * 0.2), 0)
    rig.bone("body", "hip")
    hx, hy = g["head"]
    rig.bone("head", "body", hx, hy)
    sx, sy = g["shoulder"]
    bsx, bsy = g.get("back_shoulder", (sx - W * 0.45, sy))
    rig.bone("arm_back", "body", bsx, bsy)
    rig.bone("hand_back", "arm_back", 0, -A)
    rig.bone("arm_front", "body", sx, sy)
    rig.bone("hand", "arm_front", 0, -A)
    if "tail" in p:
        tx, ty = g.get("tail_at", (-W * 0.4, B * 0.1))
        rig.bone("tail", "hip", tx, ty)
    if "cape" in p:
        cx, cy = g.get("cape_at", (-W * 0.2, B * 0.85))
        rig.bone("cape", "body", cx, cy)
    if "wing" in p:
        wx, wy = g.get("wing_at", (-W * 0.3, B * 0.75))
        rig.bone("wing_back", "body", wx + 6, wy + 4)
        rig.bone("wing_front", "body", wx, wy)

    # back to front
    if "wing" in p:
        rig.slot("wing_back", "wing_back", "wing_back", p.get("wing_back", p["wing"]), rotation=12)
    if "cape" in p:
        rig.slot("cape", "cape", "cape", p["cape"])
    if "offhand" in p:
        part, rot = p["offhand"]
        rig.slot("offhand", "hand_back", "offhand", part, rotation=rot)
    rig.slot("arm_back", "arm_back", "arm_back", p.get("arm_back", p["arm"]))
    if legs:
        rig.slot("leg_back", "leg_back", "leg_back", p.get("leg_back", p["leg"]))
    if "tail" in p:
        rig.slot("tail", "tail", "tail", p["tail"])
    if legs:
        rig.slot("leg_front", "leg_front", "leg", p["leg"])
    rig.slot("body", "body", "body", p["body"])
    if "wing" in p:
        rig.slot("wing_front", "wing_front", "wing", p["wing"])
    rig.slot("head", "head", "head", p["head"])
    if "weapon" in p:
        part, rot = p["weapon"]
        rig.slot("weapon", "hand", p.get("weapon_region", "weapon"), part, rotation=rot,
                 attachment=p.get("weapon_attachment"))
    rig.slot("arm_front", "arm_front", "arm", p["arm"])
    for extra_region, extra_part, region in p.get("regions", []):
        rig.parts[extra_region] = extra_part  # swap-in pictures (the hero's weapons)

    shot_bones, shot_slots = {}, {}
    if shot:
        part, distance = shot
        shot_bones, shot_slots = add_shot(rig, part, sx + A * 0.9, L + float_height + sy + A * 0.3, distance,
                                          0.5, 0.8, spin=-360)

    hover = float_height > 0 or not legs
    wing_idle = {}
    if "wing" in p:
        wing_idle = {"wing_front": {"rotate": keys("rotate", [(0, 0), (0.25, 28), (0.5, 0), (0.75, 28), (1.0, 0)])},
                     "wing_back": {"rotate": keys("rotate", [(0, 8), (0.25, 34), (0.5, 8), (0.75, 34), (1.0, 8)])}}
    cape_idle = {"cape": {"rotate": keys("rotate", [(0, 0), (0.5, 5), (1.0, 0)])}} if "cape" in p else {}
    tail_idle = {"tail": {"rotate": keys("rotate", [(0, 0), (0.5, 8), (1.0, 0)])}} if "tail" in p else {}

    idle = merge({
        "body": {"translate": keys("translate", [(0, 0, 0), (0.5, 0, bob), (1.0, 0, 0)])},
        "head": {"rotate": keys("rotate", [(0, 0), (0.5, 3), (1.0, 0)])},
        "arm_front": {"rotate": keys("rotate", [(0, 0), (0.5, -6), (1.0, 0)])},
        "arm_back": {"rotate": keys("rotate", [(0, 0), (0.5, 5), (1.0, 0)])},
    }, wing_idle, cape_idle, tail_idle)
    if hover:
        idle["hip"] = {"translate": keys("translate", [(0, 0, 0), (0.5, 0, 8), (1.0, 0, 0)])}
    rig.anim("Idle", 1.0, idle, tint_reset(rig))

    walk = merge({
        "hip": {"translate": keys("translate", [(0, 0, 0), (0.15, 0, 5), (0.3, 0, 0), (0.45, 0, 5), (0.6, 0, 0)])},
        "body": {"rotate": keys("rotate", [(0, -5), (0.6, -5)])},
        "arm_front": {"rotate": keys("rotate", [(0, -18), (0.3, 18), (0.6, -18)])},
        "arm_back": {"rotate": keys("rotate", [(0, 18), (0.3, -18), (0.6, 18)])},
    }, {k: v for k, v in wing_idle.items()} and {
        "wing_front": {"rotate": keys("rotate", [(0, 0), (0.15, 32), (0.3, 0), (0.45, 32), (0.6, 0)])},
        "wing_back": {"rotate": keys("rotate", [(0, 8), (0.15, 38), (0.3, 8), (0.45, 38), (0.6, 8)])}},
        {"cape": {"rotate": keys("rotate", [(0, 10), (0.3, 16), (0.6, 10)])}} if "cape" in p else {},
        {"tail": {"rotate": keys("rotate", [(0, -8), (0.3, 8), (0.6, -8)])}} if "tail" in p else {})
    if legs:
        walk["leg_back"] = {"rotate": keys("rotate", [(0, 26), (0.3, -26), (0.6, 26)])}
        walk["leg_front"] = {"rotate": keys("rotate", [(0, -26), (0.3, 26), (0.6, -26)])}
    else:
        walk["hip"] = {"translate": keys("translate", [(0, 0, 0), (0.3, 0, 8), (0.6, 0, 0)])}
        walk["body"] = {"rotate": keys("rotate", [(0, -10), (0.6, -10)])}
    rig.anim("Walk", 0.6, walk, tint_reset(rig))

    if attack == "swing":
        d = 0.6
        atk = {
            # back and up over the shoulder, then over the top to the front: the blow lands at the end
            "arm_front": {"rotate": keys("rotate", [(0, 0), (0.34, -150), (0.48, -215), (d, -268)])},
            "body": {"rotate": keys("rotate", [(0, 0), (0.34, 10), (d, -14)])},
            "hip": {"translate": keys("translate", [(0, 0, 0), (0.34, -8, 0), (d, 16, -2)])},
            "head": {"rotate": keys("rotate", [(0, 0), (0.34, 6), (d, -8)])},
        }
        if "weapon" in p:
            # The hand turns the weapon with the swing: behind the head at the wind-up, upright over the
            # top, pointing at the foe (a little below level) when the blow lands. `rot` is how the weapon
            # sits in the hand at rest (degrees, from upright), so the same aims hold for every weapon.
            rot = p["weapon"][1]
            atk["hand"] = {"rotate": keys("rotate", [(0, 0), (0.34, -100 - rot), (0.48, -145 - rot), (d, -192 - rot)])}
    elif attack == "thrust":
        d = 0.6
        atk = {
            "arm_front": {"rotate": keys("rotate", [(0, 0), (0.34, 12), (d, -14)]),
                          "translate": keys("translate", [(0, 0, 0), (0.34, -20, 0), (d, 28, 0)])},
            "body": {"rotate": keys("rotate", [(0, 0), (0.34, 8), (d, -10)])},
            "hip": {"translate": keys("translate", [(0, 0, 0), (0.34, -10, 0), (d, 18, 0)])},
        }
    elif attack == "punch":
        d = 0.7
        atk = {
            "arm_front": {"rotate": keys("rotate", [(0, 0), (0.4, -160), (0.55, -210), (d, -262)])},
            "arm_back": {"rotate": keys("rotate", [(0, 0), (0.4, -150), (0.55, -200), (d, -250)])},
            "body": {"rotate": keys("rotate", [(0, 0), (0.4, 12), (d, -16)])},
            "hip": {"translate": keys("translate", [(0, 0, 0), (0.4, -10, 6), (d, 14, -6)])},
        }
    else:  # cast: raise the weapon, point it forward, the shot flies
        d = 0.8
        atk = {
            "arm_front": {"rotate": keys("rotate", [(0, 0), (0.35, 130), (0.5, 70), (d, 70)])},
            "arm_back": {"rotate": keys("rotate", [(0, 0), (0.35, 40), (d, 20)])},
            "body": {"rotate": keys("rotate", [(0, 0), (0.35, 8), (0.5, -8), (d, -4)])},
            "head": {"rotate": keys("rotate", [(0, 0), (0.35, 8), (0.5, -4), (d, 0)])},
        }
    rig.anim("Attack", d, merge(atk, shot_bones), merge(tint_reset(rig), shot_slots))

    rig.anim("GetHit", 0.4, {
        "hip": {"translate": keys("translate", [(0, 0, 0), (0.08, -14, 0), (0.4, 0, 0)])},
        "body": {"rotate": keys("rotate", [(0, 0), (0.08, 14), (0.4, 0)])},
        "head": {"rotate": keys("rotate", [(0, 0), (0.08, 10), (0.4, 0)])},
    }, flash(rig, 0.4))

    drop = (L + float_height) - W * 0.42
    death = {
        "hip": {"rotate": keys("rotate", [(0, 0), (0.15, -8), (0.6, 86), (0.72, 80), (0.85, 86)]),
                "translate": keys("translate", [(0, 0, 0), (0.15, 0, 4), (0.6, -14, -drop), (0.72, -14, -drop + 6),
                                                (0.85, -14, -drop)])},
        "arm_front": {"rotate": keys("rotate", [(0, 0), (0.6, 50)])},
        "arm_back": {"rotate": keys("rotate", [(0, 0), (0.6, 30)])},
        "head": {"rotate": keys("rotate", [(0, 0), (0.6, 12)])},
    }
    if legs:
        death["leg_front"] = {"rotate": keys("rotate", [(0, 0), (0.6, -10)])}
    rig.anim("Death", 0.9, death, fade_dead(rig, 0.4, 0.9))
    return rig


# ---------------------------------------------------------------------------------------------------
def blob(name, p, h, attack_reach=40, shot=None, feet=None):
    """A body that squashes and stretches on the ground (slime, mushroom), with an optional arm holding
    a weapon and stubby feet."""
    rig = Rig(name)
    rig.bone("root")
    rig.bone("body", "root")
    rig.bone("face", "body", *p.get("face_at", (0, h * 0.45)))
    if "arm" in p:
        rig.bone("arm", "body", *p["arm_at"])
        rig.bone("hand", "arm", 0, -p["arm_len"])
    if feet:
        rig.bone("foot_back", "root", -feet, 0)
        rig.bone("foot_front", "root", feet, 0)
        rig.slot("foot_back", "foot_back", "foot_back", p.get("foot_back", p["foot"]))
    rig.slot("body", "body", "body", p["body"])
    if "cap" in p:
        rig.bone("cap", "body", 0, p["cap_at"])
        rig.slot("cap", "cap", "cap", p["cap"])
    rig.slot("face", "face", "face", p["face"])
    if "face_dead" in p:
        rig.add_attachment("face", "face_dead", "face_dead", p["face_dead"])
    if feet:
        rig.slot("foot_front", "foot_front", "foot", p["foot"])
    if "weapon" in p:
        part, rot = p["weapon"]
        rig.slot("weapon", "hand", "weapon", part, rotation=rot)
    if "arm" in p:
        rig.slot("arm", "arm", "arm", p["arm"])

    shot_bones, shot_slots = {}, {}
    if shot:
        part, distance = shot
        ax, ay = p["arm_at"]
        shot_bones, shot_slots = add_shot(rig, part, ax + 40, ay + 10, distance, 0.5, 0.8, spin=-200)

    face_reset = {"face": {"attachment": [key(0, name="face")]}} if "face_dead" in p else None
    rig.anim("Idle", 1.2, {
        "body": {"scale": keys("scale", [(0, 1, 1), (0.6, 1.06, 0.93), (1.2, 1, 1)])},
        "face": {"translate": keys("translate", [(0, 0, 0), (0.6, 0, -3), (1.2, 0, 0)])},
        **({"arm": {"rotate": keys("rotate", [(0, 0), (0.6, -8), (1.2, 0)])}} if "arm" in p else {}),
    }, tint_reset(rig, face_reset))
    hop = h * 0.22
    walk = {
        "body": {"translate": keys("translate", [(0, 0, 0), (0.15, 0, hop), (0.3, 0, 0), (0.45, 0, hop), (0.6, 0, 0)]),
                 "scale": keys("scale", [(0, 1.12, 0.86), (0.15, 0.94, 1.08), (0.3, 1.12, 0.86), (0.45, 0.94, 1.08),
                                         (0.6, 1.12, 0.86)])},
    }
    if feet:
        walk["foot_back"] = {"translate": keys("translate", [(0, -6, 0), (0.3, 6, 6), (0.6, -6, 0)])}
        walk["foot_front"] = {"translate": keys("translate", [(0, 6, 6), (0.3, -6, 0), (0.6, 6, 6)])}
    rig.anim("Walk", 0.6, walk, tint_reset(rig, face_reset))

    if shot:
        d = 0.8
        atk = {"body": {"scale": keys("scale", [(0, 1, 1), (0.4, 1.12, 0.85), (0.55, 0.92, 1.1), (d, 1, 1)])},
               "arm": {"rotate": keys("rotate", [(0, 0), (0.4, 30), (0.55, 75), (d, 70)])}}
    else:
        d = 0.6
        atk = {"body": {"scale": keys("scale", [(0, 1, 1), (0.35, 1.2, 0.75), (d, 0.85, 1.2)]),
                        "translate": keys("translate", [(0, 0, 0), (0.35, -10, 0), (d, attack_reach, h * 0.2)])}}
    rig.anim("Attack", d, merge(atk, shot_bones), merge(tint_reset(rig, face_reset), shot_slots))
    rig.anim("GetHit", 0.4, {
        "body": {"scale": keys("scale", [(0, 1, 1), (0.08, 1.2, 0.78), (0.25, 0.95, 1.05), (0.4, 1, 1)]),
                 "translate": keys("translate", [(0, 0, 0), (0.08, -12, 0), (0.4, 0, 0)])},
    }, flash(rig, 0.4))
    dead_slots = fade_dead(rig, 0.3, 0.9)
    if "face_dead" in p:
        dead_slots["face"]["attachment"] = [key(0, name="face"), key(0.2, name="face_dead")]
    rig.anim("Death", 0.9, {
        "body": {"scale": keys("scale", [(0, 1, 1), (0.2, 0.85, 1.15), (0.7, 1.45, 0.35), (0.9, 1.4, 0.38)])},
        "face": {"translate": keys("translate", [(0, 0, 0), (0.7, 0, -h * 0.2)])},
        **({"arm": {"rotate": keys("rotate", [(0, 0), (0.7, -60)])}} if "arm" in p else {}),
        **({"cap": {"rotate": keys("rotate", [(0, 0), (0.7, 18)])}} if "cap" in p else {}),
    }, dead_slots)
    return rig


# ---------------------------------------------------------------------------------------------------
def flyer(name, g, p, shot=None, flap=0.5):
    """A body held up by flapping wings (bat, harpy, wyvern): legs dangle, a tail trails."""
    rig = Rig(name)
    H = g["hover"]
    rig.bone("root")
    rig.bone("hover", "root", 0, H)
    rig.bone("body", "hover")
    rig.bone("head", "body", *g["head"])
    rig.bone("wing_back", "body", *g["wing_back"])
    rig.bone("wing_front", "body", *g["wing"])
    if "leg" in p:
        rig.bone("leg_back", "body", *g["leg_back"])
        rig.bone("leg_front", "body", *g["leg"])
    if "tail" in p:
        rig.bone("tail", "body", *g["tail"])
    if "claw" in p:
        rig.bone("claw", "body", *g["claw"])

    rig.slot("wing_back", "wing_back", "wing_back", p.get("wing_back", p["wing"]), rotation=g.get("wing_back_rot", 0))
    if "tail" in p:
        rig.slot("tail", "tail", "tail", p["tail"])
    if "leg" in p:
        rig.slot("leg_back", "leg_back", "leg_back", p.get("leg_back", p["leg"]))
    rig.slot("body", "body", "body", p["body"])
    if "leg" in p:
        rig.slot("leg_front", "leg_front", "leg", p["leg"])
    rig.slot("head", "head", "head", p["head"])
    if "claw" in p:
        part, rot = p["claw"]
        rig.slot("claw", "claw", "claw", part, rotation=rot)
    rig.slot("wing_front", "wing_front", "wing", p["wing"])

    shot_bones, shot_slots = {}, {}
    if shot:
        part, distance, at = shot
        shot_bones, shot_slots = add_shot(rig, part, at[0], H + at[1], distance, 0.5, 0.8, spin=-300)

    f = flap
    up, down = g.get("flap", (-30, 35))
    def flaps(duration, amp_scale=1.0, offset=0):
        pts, t, i = [], 0.0, 0
        while t <= duration + 1e-6:
            pts.append((round(t, 4), (up if i % 2 == 0 else down) * amp_scale + offset))
            t += f / 2
            i += 1
        if pts[-1][0] < duration:
            pts.append((duration, pts[0][1]))
        return pts

    idle_d = f * 2
    rig.anim("Idle", idle_d, {
        "hover": {"translate": keys("translate", [(0, 0, 0), (f / 2, 0, 10), (f, 0, 0), (f * 1.5, 0, 10), (idle_d, 0, 0)])},
        "wing_front": {"rotate": keys("rotate", flaps(idle_d))},
        "wing_back": {"rotate": keys("rotate", flaps(idle_d, 0.8, 6))},
        "head": {"rotate": keys("rotate", [(0, 0), (f, 4), (idle_d, 0)])},
        **({"tail": {"rotate": keys("rotate", [(0, 0), (f, 10), (idle_d, 0)])}} if "tail" in p else {}),
        **({"leg_front": {"rotate": keys("rotate", [(0, 0), (f, 8), (idle_d, 0)])}} if "leg" in p else {}),
    }, tint_reset(rig))
    rig.anim("Walk", f * 2, {
        "hover": {"translate": keys("translate", [(0, 0, 0), (f / 2, 0, 14), (f, 0, 0), (f * 1.5, 0, 14), (f * 2, 0, 0)])},
        "body": {"rotate": keys("rotate", [(0, -10), (f * 2, -10)])},
        "wing_front": {"rotate": keys("rotate", flaps(f * 2, 1.15))},
        "wing_back": {"rotate": keys("rotate", flaps(f * 2, 0.95, 6))},
        **({"tail": {"rotate": keys("rotate", [(0, 6), (f, -6), (f * 2, 6)])}} if "tail" in p else {}),
    }, tint_reset(rig))
    if shot:
        d = 0.8
        atk = {"body": {"rotate": keys("rotate", [(0, 0), (0.4, 14), (0.5, -12), (d, -6)])},
               "head": {"rotate": keys("rotate", [(0, 0), (0.4, 16), (0.5, -14), (d, -8)])},
               "wing_front": {"rotate": keys("rotate", [(0, 0), (0.4, down), (0.5, up), (d, 10)])},
               "wing_back": {"rotate": keys("rotate", [(0, 6), (0.4, down), (0.5, up), (d, 14)])},
               "hover": {"translate": keys("translate", [(0, 0, 0), (0.4, -14, 14), (d, 6, 0)])}}
        if "claw" in p:
            atk["claw"] = {"rotate": keys("rotate", [(0, 0), (0.4, 40), (0.5, -50), (d, -40)])}
    else:
        d = 0.6
        atk = {"hover": {"translate": keys("translate", [(0, 0, 0), (0.35, -16, 22), (d, 34, -H * 0.35)])},
               "body": {"rotate": keys("rotate", [(0, 0), (0.35, 12), (d, -22)])},
               "wing_front": {"rotate": keys("rotate", [(0, 0), (0.35, up * 1.3), (d, down * 1.2)])},
               "wing_back": {"rotate": keys("rotate", [(0, 6), (0.35, up * 1.1), (d, down)])},
               "head": {"rotate": keys("rotate", [(0, 0), (0.35, 10), (d, -16)])}}
        if "leg" in p:
            atk["leg_front"] = {"rotate": keys("rotate", [(0, 0), (0.35, -20), (d, 50)])}
            atk["leg_back"] = {"rotate": keys("rotate", [(0, 0), (0.35, -20), (d, 40)])}
    rig.anim("Attack", d, merge(atk, shot_bones), merge(tint_reset(rig), shot_slots))
    rig.anim("GetHit", 0.4, {
        "hover": {"translate": keys("translate", [(0, 0, 0), (0.08, -16, 6), (0.4, 0, 0)])},
        "body": {"rotate": keys("rotate", [(0, 0), (0.08, 16), (0.4, 0)])},
        "wing_front": {"rotate": keys("rotate", [(0, 0), (0.08, down), (0.4, 0)])},
    }, flash(rig, 0.4))
    rig.anim("Death", 0.9, {
        "hover": {"translate": keys("translate", [(0, 0, 0), (0.15, 0, 10), (0.65, -10, -H + g.get("rest", 20)),
                                                  (0.78, -10, -H + g.get("rest", 20) + 8), (0.9, -10, -H + g.get("rest", 20))]),
                  "rotate": keys("rotate", [(0, 0), (0.65, g.get("death_roll", 70))])},
        "wing_front": {"rotate": keys("rotate", [(0, 0), (0.65, down * 1.3)])},
        "wing_back": {"rotate": keys("rotate", [(0, 0), (0.65, down * 1.2)])},
        "head": {"rotate": keys("rotate", [(0, 0), (0.65, -20)])},
    }, fade_dead(rig, 0.4, 0.9))
    return rig


# ---------------------------------------------------------------------------------------------------
def quadruped(name, g, p):
    """A long body on pairs of legs (wolf, spider, dragon): `g["legs"]` lists (x, y, back?) for each
    leg bone on the body, back legs drawn behind the body."""
    rig = Rig(name)
    L = g["L"]
    rig.bone("root")
    rig.bone("hip", "root", 0, L)
    rig.bone("body", "hip")
    rig.bone("head", "body", *g["head"])
    if "jaw" in p:
        rig.bone("jaw", "head", *g["jaw"])
    if "tail" in p:
        rig.bone("tail", "body", *g["tail"])
    if "wing" in p:
        rig.bone("wing_back", "body", *g["wing_back"])
        rig.bone("wing_front", "body", *g["wing"])
    legs = []
    for i, (x, y, back) in enumerate(g["legs"]):
        legs.append((rig.bone("leg%d" % i, "body", x, y), back))

    if "wing" in p:
        rig.slot("wing_back", "wing_back", "wing_back", p.get("wing_back", p["wing"]))
    if "tail" in p:
        rig.slot("tail", "tail", "tail", p["tail"])
    for bone, back in legs:
        if back:
            rig.slot(bone, bone, "leg_back", p.get("leg_back", p["leg"]))
    rig.slot("body", "body", "body", p["body"])
    for bone, back in legs:
        if not back:
            rig.slot(bone, bone, "leg", p["leg"])
    if "jaw" in p:
        rig.slot("jaw", "jaw", "jaw", p["jaw"])
    rig.slot("head", "head", "head", p["head"])
    if "wing" in p:
        rig.slot("wing_front", "wing_front", "wing", p["wing"])

    swing = g.get("swing", 22)
    idle = {
        "body": {"translate": keys("translate", [(0, 0, 0), (0.7, 0, 3), (1.4, 0, 0)]),
                 "scale": keys("scale", [(0, 1, 1), (0.7, 1.0, 1.03), (1.4, 1, 1)])},
        "head": {"rotate": keys("rotate", [(0, 0), (0.7, 4), (1.4, 0)])},
    }
    if "tail" in p:
        idle["tail"] = {"rotate": keys("rotate", [(0, 0), (0.7, 10), (1.4, 0)])}
    if "wing" in p:
        idle["wing_front"] = {"rotate": keys("rotate", [(0, 0), (0.7, 8), (1.4, 0)])}
        idle["wing_back"] = {"rotate": keys("rotate", [(0, 0), (0.7, 6), (1.4, 0)])}
    if "jaw" in p:
        idle["jaw"] = {"rotate": keys("rotate", [(0, 0), (0.7, -4), (1.4, 0)])}
    rig.anim("Idle", 1.4, idle, tint_reset(rig))

    walk = {"hip": {"translate": keys("translate", [(0, 0, 0), (0.15, 0, 4), (0.3, 0, 0), (0.45, 0, 4), (0.6, 0, 0)])},
            "head": {"rotate": keys("rotate", [(0, 2), (0.3, -2), (0.6, 2)])}}
    for i, (bone, back) in enumerate(legs):
        phase = (i % 2 == 0) != back
        a, b = (swing, -swing) if phase else (-swing, swing)
        walk[bone] = {"rotate": keys("rotate", [(0, a), (0.3, b), (0.6, a)])}
    if "tail" in p:
        walk["tail"] = {"rotate": keys("rotate", [(0, -8), (0.3, 8), (0.6, -8)])}
    if "wing" in p:
        walk["wing_front"] = {"rotate": keys("rotate", [(0, 0), (0.3, 14), (0.6, 0)])}
    rig.anim("Walk", 0.6, walk, tint_reset(rig))

    d = 0.65
    atk = {"body": {"rotate": keys("rotate", [(0, 0), (0.35, 10), (d, -8)])},
           "hip": {"translate": keys("translate", [(0, 0, 0), (0.35, -18, 4), (d, 30, -2)])},
           "head": {"rotate": keys("rotate", [(0, 0), (0.35, 18), (d, -22)])}}
    if "jaw" in p:
        atk["jaw"] = {"rotate": keys("rotate", [(0, 0), (0.35, -28), (0.55, -30), (d, 0)])}
    if "wing" in p:
        atk["wing_front"] = {"rotate": keys("rotate", [(0, 0), (0.35, 30), (d, -20)])}
        atk["wing_back"] = {"rotate": keys("rotate", [(0, 0), (0.35, 24), (d, -16)])}
    for bone, back in legs:
        atk[bone] = {"rotate": keys("rotate", [(0, 0), (0.35, 10), (d, -16)])}
    rig.anim("Attack", d, atk, tint_reset(rig))
    rig.anim("GetHit", 0.4, {
        "hip": {"translate": keys("translate", [(0, 0, 0), (0.08, -14, 0), (0.4, 0, 0)])},
        "body": {"rotate": keys("rotate", [(0, 0), (0.08, 8), (0.4, 0)])},
        "head": {"rotate": keys("rotate", [(0, 0), (0.08, 16), (0.4, 0)])},
    }, flash(rig, 0.4))
    drop = L - g.get("rest", 18)
    death = {"hip": {"translate": keys("translate", [(0, 0, 0), (0.15, 0, 6), (0.6, -6, -drop), (0.72, -6, -drop + 6),
                                                     (0.85, -6, -drop)]),
                     "rotate": keys("rotate", [(0, 0), (0.6, g.get("death_roll", 8))])},
             "head": {"rotate": keys("rotate", [(0, 0), (0.6, -24)])}}
    for bone, back in legs:
        death[bone] = {"rotate": keys("rotate", [(0, 0), (0.6, 70 if back else -70)])}
    if "tail" in p:
        death["tail"] = {"rotate": keys("rotate", [(0, 0), (0.6, -20)])}
    if "wing" in p:
        death["wing_front"] = {"rotate": keys("rotate", [(0, 0), (0.6, -40)])}
        death["wing_back"] = {"rotate": keys("rotate", [(0, 0), (0.6, -34)])}
    rig.anim("Death", 0.9, death, fade_dead(rig, 0.4, 0.9))
    return rig


# ---------------------------------------------------------------------------------------------------
def serpent(name, g, p):
    """A chain of body segments from the tail to a raised head (the viper)."""
    rig = Rig(name)
    rig.bone("root")
    segs = g["segments"]  # (x, y) of each segment bone relative to the previous, first from root
    parent = "root"
    names = []
    for i, (x, y) in enumerate(segs):
        parent = rig.bone("seg%d" % i, parent, x, y)
        names.append(parent)
    rig.bone("head", parent, *g["head"])
    for i, n in enumerate(names):
        rig.slot(n, n, "seg%d" % i, p["segs"][i])
    rig.slot("head", "head", "head", p["head"])

    def wave(amp, duration, phase_step, bias=0):
        out = {}
        for i, n in enumerate(names):
            ph = i * phase_step
            out[n] = {"rotate": keys("rotate", [(0, bias + amp * (1 if i % 2 == 0 else -1)),
                                                (duration / 2, bias - amp * (1 if i % 2 == 0 else -1)),
                                                (duration, bias + amp * (1 if i % 2 == 0 else -1))])}
        return out

    idle = wave(4, 1.2, 1)
    idle["head"] = {"rotate": keys("rotate", [(0, 0), (0.6, 6), (1.2, 0)])}
    rig.anim("Idle", 1.2, idle, tint_reset(rig))
    walk = wave(9, 0.6, 1)
    walk["seg0"]["translate"] = keys("translate", [(0, 0, 0), (0.3, 0, 3), (0.6, 0, 0)])
    rig.anim("Walk", 0.6, walk, tint_reset(rig))
    d = 0.6
    last = names[-1]
    rig.anim("Attack", d, {
        last: {"rotate": keys("rotate", [(0, 0), (0.35, 26), (d, -40)])},
        names[-2]: {"rotate": keys("rotate", [(0, 0), (0.35, 14), (d, -22)])},
        "head": {"rotate": keys("rotate", [(0, 0), (0.35, 14), (d, -20)])},
        "seg0": {"translate": keys("translate", [(0, 0, 0), (0.35, -14, 0), (d, 30, 0)])},
    }, tint_reset(rig))
    rig.anim("GetHit", 0.4, {
        last: {"rotate": keys("rotate", [(0, 0), (0.08, 30), (0.4, 0)])},
        "seg0": {"translate": keys("translate", [(0, 0, 0), (0.08, -12, 0), (0.4, 0, 0)])},
    }, flash(rig, 0.4))
    death = {n: {"rotate": keys("rotate", [(0, 0), (0.6, -segs_angle)])} for n, segs_angle in zip(names, g["rest"])}
    death["head"] = {"rotate": keys("rotate", [(0, 0), (0.6, -30)])}
    rig.anim("Death", 0.9, death, fade_dead(rig, 0.4, 0.9))
    return rig
