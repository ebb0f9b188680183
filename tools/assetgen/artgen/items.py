"""Item pictures (atlas "items": weapons and armour of five rarities), goods and icons (atlas "UI"), shop
pictures, and the UI skin: panels, buttons, toggles, tabs, badges, the loading spinner and rarity frames.
Stretchable skin sprites get their 9-slice borders in art/items/borders.json and, inside the pack, in the
template "UI_Skin"."""
import json
import math
import os

from common import svg_doc, write, shade, ink, OUTLINE
from shapes import rect, circle, ellipse, path, line, shine, gem, crown
import units

S = OUTLINE
RARITY = {"d": "#a3a8b4", "c": "#5cc25c", "b": "#3c8ee8", "a": "#a65ae8", "s": "#ffb020"}
RARITY_NAMES = ["d", "c", "b", "a", "s"]


def sword_icon(region):
    part = units.hero_sword(region)
    scale = 1.0
    body = '<g transform="translate(64 64) rotate(45) scale(%g) translate(%g %g)">%s</g>' % (
        scale, -part.w / 2, -part.h / 2, part.body)
    return svg_doc(128, 128, body)


ARMOR = {
    # rarity: (main, trim, extra)
    "d": ("#9a6a3a", "#6b4520", "vest"),
    "c": ("#aab2bf", "#6e7684", "chain"),
    "b": ("#d6dde8", "#3c6ec8", "plate"),
    "a": ("#7a5ad0", "#e0c060", "rune"),
    "s": ("#c8402a", "#ffd24a", "scale"),
}


def armor_icon(rarity):
    main, trim, kind = ARMOR[rarity]
    d = "M34 18 L50 12 C54 22 74 22 78 12 L94 18 L112 40 L98 52 L94 46 L94 114 L34 114 L34 46 L30 52 L16 40 Z"
    out = path(d, main, stroke=ink(main), width=4)
    if kind == "vest":
        out += line("M64 26 V110", ink(main), 3) + circle(56, 50, 3, ink(main), stroke="none") + circle(56, 70, 3, ink(main), stroke="none")
    elif kind == "chain":
        for y in range(30, 112, 10):
            for x in range(40, 92, 10):
                out += circle(x + (5 if (y // 10) % 2 else 0), y, 3.2, "none", stroke=shade(main, 0.6), width=1.5)
        out += rect(34, 100, 60, 10, trim, rx=2, width=2)
    elif kind == "plate":
        out += path("M40 30 C52 40 76 40 88 30 L88 70 C76 80 52 80 40 70 Z", shade(main, 1.2), stroke=trim, width=3)
        out += rect(34, 84, 60, 8, trim, rx=2, width=2) + circle(64, 52, 7, trim, width=2)
    elif kind == "rune":
        out += path("M64 30 L80 56 L64 82 L48 56 Z", "none", stroke="#c8f0ff", width=4)
        out += circle(64, 56, 6, "#c8f0ff", stroke="none") + line("M34 96 H94", trim, 6, cap="butt")
    else:
        for y in range(28, 110, 12):
            for x in range(38, 94, 12):
                out += path("M%g %g C%g %g %g %g %g %g Z" % (x, y, x - 6, y + 8, x + 6, y + 8, x, y), shade(main, 1.15), stroke=shade(main, 0.5), width=1.5)
        out += line("M34 20 L50 14 M94 20 L78 14", trim, 5) + gem(64, 60, 9, trim)
    out += shine("M40 24 L48 20", 4, 0.5)
    return svg_doc(128, 128, out)


# --- goods ---------------------------------------------------------------------------------------------
def coin(cx, cy, r):
    return (circle(cx, cy + 2, r, "#c99400", stroke="#7a5a00", width=2.5) + circle(cx, cy, r, "#ffd22e", stroke="#9a7000", width=2.5) +
            circle(cx, cy, r * 0.62, "none", stroke="#c99400", width=2) + shine("M%g %g A%g %g 0 0 1 %g %g" % (
                cx - r * 0.5, cy - r * 0.45, r * 0.7, r * 0.7, cx + r * 0.2, cy - r * 0.7), 2.5, 0.7))


def coin_pile(cx, by, n, r=13):
    out = ""
    rows = [(0, 0)]
    placed = 0
    row = 0
    while placed < n:
        count = max(1, 5 - row)
        for i in range(count):
            if placed >= n:
                break
            x = cx + (i - (count - 1) / 2) * r * 1.5
            out += coin(x, by - r - row * r * 1.1, r)
            placed += 1
        row += 1
    return out


def shop_picture(kind):
    w = h = 192
    out = ""
    if kind == "gold_small":
        out += coin(70, 120, 26) + coin(118, 110, 30) + coin(96, 70, 28)
    elif kind == "gold_pouch":
        out += path("M52 172 C20 172 24 110 64 90 L60 70 C60 60 132 60 132 70 L128 90 C168 110 172 172 140 172 Z", "#b07a3a", stroke="#5a3a14", width=4)
        out += path("M64 74 C80 86 112 86 128 74", "none", stroke="#5a3a14", width=4)
        out += line("M70 66 L60 44 M122 66 L134 44", "#5a3a14", 5) + coin(96, 136, 24) + shine("M50 140 C52 120 60 108 70 100", 5, 0.4)
    elif kind == "gold_sack":
        out += path("M36 176 C4 176 10 96 70 70 L64 44 C62 30 130 30 128 44 L122 70 C182 96 188 176 156 176 Z", "#c8a060", stroke="#5a3a14", width=4)
        out += rect(62, 60, 68, 12, "#8a5a2a", rx=5, width=3) + coin_pile(96, 60, 6, 12)
        out += path("M76 120 L116 120 L96 150 Z", "#ffd22e", stroke="#9a7000", width=3) + shine("M40 150 C42 120 54 100 70 90", 5, 0.4)
    elif kind == "gold_chest":
        out += coin_pile(96, 96, 9, 12)
        out += rect(22, 92, 148, 82, "#8b4a1c", rx=8, stroke="#3d1f08", width=5)
        out += rect(22, 120, 148, 12, "#ffd24a", stroke="#9a7000", width=2) + rect(84, 108, 24, 34, "#ffd24a", rx=4, stroke="#6b4a00", width=3)
        out += circle(96, 124, 4, "#3d1f08", stroke="none")
    else:  # gold_vault
        out += rect(16, 30, 160, 148, "#7a8494", rx=16, stroke="#2a303c", width=5)
        out += rect(28, 42, 136, 124, "#9aa4b4", rx=10, stroke="#2a303c", width=3)
        out += circle(96, 104, 40, "#c8ced8", stroke="#2a303c", width=4) + circle(96, 104, 12, "#ffd24a", stroke="#6b4a00", width=3)
        for a in range(0, 360, 60):
            r = math.radians(a)
            out += line("M%g %g L%g %g" % (96 + 14 * math.cos(r), 104 + 14 * math.sin(r), 96 + 34 * math.cos(r), 104 + 34 * math.sin(r)), "#2a303c", 5)
        out += coin_pile(140, 186, 5, 11) + coin(44, 176, 12)
    return svg_doc(w, h, out)


# --- UI skin --------------------------------------------------------------------------------------------
def panel(w, h, face, rim, rx=28, inner=None):
    out = rect(4, 10, w - 8, h - 14, shade(rim, 0.6), rx=rx, stroke="none")
    out += rect(4, 4, w - 8, h - 14, face, rx=rx, stroke=rim, width=5)
    if inner:
        out += rect(18, 18, w - 36, h - 42, inner, rx=rx - 12, stroke="none")
    return svg_doc(w, h, out)


def button(w, h, top, bottom, rim):
    grad = ('<defs><linearGradient id="f" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="%s"/>'
            '<stop offset="1" stop-color="%s"/></linearGradient></defs>' % (top, bottom))
    out = grad + rect(4, 10, w - 8, h - 12, rim, rx=h * 0.25, stroke="none")
    out += rect(4, 4, w - 8, h - 14, "url(#f)", rx=h * 0.25, stroke="none")
    out += rect(24, 14, w - 48, h * 0.22, "#ffffff", rx=h * 0.11, stroke="none", extra=' fill-opacity="0.28"')
    return svg_doc(w, h, out)


def toggle(on):
    w, h = 160, 80
    track = "#58c85a" if on else "#8c93a8"
    out = rect(4, 6, w - 8, h - 12, track, rx=(h - 12) / 2, stroke=shade(track, 0.55), width=4)
    knob_x = w - h / 2 - 2 if on else h / 2 + 2
    out += circle(knob_x, h / 2 + 2, h / 2 - 10, shade("#000000", 1.0), stroke="none", extra=' fill-opacity="0.2"')
    out += circle(knob_x, h / 2, h / 2 - 10, "#ffffff", stroke="#5a6070", width=3)
    return svg_doc(w, h, out)


def checkbox(on):
    w = h = 72
    out = rect(6, 6, 60, 60, "#ffffff", rx=14, stroke="#3a4460", width=5)
    if on:
        out += line("M18 36 L31 50 L56 20", "#3cb04a", 9)
    return svg_doc(w, h, out)


def tab(selected):
    w, h = 200, 150
    face = "#ffe6a0" if selected else "#3c4a70"
    rim = "#c88a20" if selected else "#1e2640"
    out = rect(4, 4, w - 8, h - 4, face, rx=26, stroke=rim, width=5)
    if selected:
        out += rect(20, 12, w - 40, 24, "#ffffff", rx=12, stroke="none", extra=' fill-opacity="0.4"')
    return svg_doc(w, h, out)


def tab_icon(kind):
    w = h = 96
    if kind == "stage":  # crossed swords
        out = ""
        for rot in (45, -45):
            out += '<g transform="translate(48 50) rotate(%d) translate(-10 -44)">%s</g>' % (
                rot, path("M6 8 L10 0 L14 8 L14 58 L6 58 Z", "#e8eef8", stroke="#2a3040", width=3) +
                rect(0, 58, 20, 7, "#ffd24a", rx=3, stroke="#2a3040", width=2.5) + rect(6, 65, 8, 20, "#7a4a22", rx=2, stroke="#2a3040", width=2.5))
    elif kind == "infinity":  # tower
        out = rect(28, 26, 40, 62, "#9aa4c8", rx=3, stroke="#2a3048", width=3.5)
        out += path("M24 28 L24 14 L34 14 L34 22 L43 22 L43 14 L53 14 L53 22 L62 22 L62 14 L72 14 L72 28 Z", "#b8c2e0", stroke="#2a3048", width=3.5)
        out += path("M40 88 L40 68 C40 58 56 58 56 68 L56 88 Z", "#2a3048", stroke="none")
        out += rect(42, 36, 12, 14, "#ffe14a", rx=6, stroke="#2a3048", width=2.5)
    elif kind == "inventory":  # bag
        out = path("M18 40 C18 30 78 30 78 40 L84 84 C84 90 12 90 12 84 Z", "#c8884a", stroke="#4a2a10", width=3.5)
        out += path("M34 34 C34 12 62 12 62 34", "none", stroke="#4a2a10", width=6)
        out += rect(38, 50, 20, 16, "#ffd24a", rx=4, stroke="#6b4a00", width=2.5) + line("M18 48 H78", "#8a5a2a", 3)
    elif kind == "shop":  # coin bag with diamond
        out = path("M12 44 L84 44 L76 86 L20 86 Z", "#e0504a", stroke="#5a1410", width=3.5)
        out += path("M8 44 L20 22 L76 22 L88 44 Z", "#ffffff", stroke="#5a1410", width=3.5)
        out += line("M26 22 L22 44 M42 22 L40 44 M56 22 L58 44 M70 22 L74 44", "#e0504a", 5, cap="butt")
        out += gem(48, 66, 12, "#5ad8ff")
    else:  # settings gear
        out = ""
        for a in range(0, 360, 45):
            out += '<rect x="42" y="8" width="12" height="20" rx="3" fill="#c8d0e0" stroke="#2a3048" stroke-width="3" transform="rotate(%d 48 48)"/>' % a
        out += circle(48, 48, 28, "#c8d0e0", stroke="#2a3048", width=3.5) + circle(48, 48, 11, "#3c4a70", stroke="#2a3048", width=3)
    return svg_doc(w, h, out)


def stat_icon(kind):
    w = h = 72
    if kind == "atk":
        out = '<g transform="translate(36 36) rotate(45) translate(-8 -32)">%s</g>' % (
            path("M4 8 L8 0 L12 8 L12 42 L4 42 Z", "#e8eef8", stroke="#2a3040", width=3) +
            rect(-2, 42, 20, 6, "#ffd24a", rx=2, stroke="#2a3040", width=2.5) + rect(4, 48, 8, 14, "#7a4a22", rx=2, stroke="#2a3040", width=2.5))
    elif kind == "hp":
        out = path("M36 64 C8 44 4 28 10 18 C18 6 32 10 36 20 C40 10 54 6 62 18 C68 28 64 44 36 64 Z", "#f04a5a", stroke="#7a1420", width=3.5)
        out += shine("M16 22 C18 16 24 14 28 16", 4, 0.6)
    elif kind == "sound_on":
        out = path("M10 28 L24 28 L40 14 L40 58 L24 44 L10 44 Z", "#e8eef8", stroke="#2a3048", width=3.5)
        out += line("M48 26 C54 32 54 40 48 46 M54 18 C64 28 64 44 54 54", "#e8eef8", 5)
    elif kind == "sound_off":
        out = path("M10 28 L24 28 L40 14 L40 58 L24 44 L10 44 Z", "#9aa0b0", stroke="#2a3048", width=3.5)
        out += line("M48 26 L64 46 M64 26 L48 46", "#f04a5a", 6)
    elif kind == "language":
        out = circle(36, 36, 26, "#5ab4f0", stroke="#1e4a78", width=3.5)
        out += line("M10 36 H62 M36 10 C22 24 22 48 36 62 M36 10 C50 24 50 48 36 62 M16 22 H56 M16 50 H56", "#1e4a78", 2.5)
    elif kind == "close":
        out = circle(36, 36, 28, "#f04a5a", stroke="#7a1420", width=4) + line("M24 24 L48 48 M48 24 L24 48", "#ffffff", 7)
    elif kind == "lock":
        out = path("M22 32 L22 22 C22 6 50 6 50 22 L50 32", "none", stroke="#5a6070", width=7)
        out += rect(14, 30, 44, 34, "#ffd24a", rx=6, stroke="#6b4a00", width=3.5) + circle(36, 46, 5, "#6b4a00", stroke="none")
    elif kind == "star":
        pts = []
        for i in range(10):
            r = 30 if i % 2 == 0 else 13
            a = math.radians(-90 + i * 36)
            pts.append("%g %g" % (36 + r * math.cos(a), 38 + r * math.sin(a)))
        out = path("M" + " L".join(pts) + " Z", "#ffd24a", stroke="#9a6a00", width=3)
    elif kind == "hand":  # the tutorial's pointing hand
        out = path("M30 66 C20 60 12 50 10 42 C8 36 16 34 20 40 L24 46 L24 12 C24 4 34 4 34 12 L34 32 C34 26 44 26 44 32 "
                   "L44 36 C44 30 54 30 54 36 L54 40 C54 34 64 34 64 40 L64 52 C64 60 58 66 52 66 Z", "#ffe0c0", stroke="#7a4a22", width=3)
    else:  # video (ad reward)
        out = rect(8, 14, 56, 44, "#3c4a70", rx=8, stroke="#1e2640", width=3.5) + path("M30 26 L48 36 L30 46 Z", "#ffffff", stroke="none")
    return svg_doc(w, h, out)


def badge(color, w=48):
    return svg_doc(w, w, circle(w / 2, w / 2, w / 2 - 4, color, stroke="#ffffff", width=4))


def badge_new():
    w, h = 96, 48
    return svg_doc(w, h, rect(4, 4, w - 8, h - 8, "#f04a5a", rx=20, stroke="#ffffff", width=4) +
                   '<text x="48" y="33" font-family="Noto Sans CJK KR, Noto Sans, sans-serif" font-size="24" font-weight="bold" text-anchor="middle" fill="#ffffff">NEW</text>')


def spinner():
    w = h = 128
    out = ""
    for i in range(12):
        a = math.radians(i * 30 - 90)
        alpha = 0.15 + 0.85 * (i / 11)
        out += '<circle cx="%.2f" cy="%.2f" r="%.2f" fill="#ffffff" fill-opacity="%.2f"/>' % (
            64 + 46 * math.cos(a), 64 + 46 * math.sin(a), 6 + 4 * i / 11, alpha)
    return svg_doc(w, h, out)


def rarity_frame(rarity):
    w = h = 160
    c = RARITY[rarity]
    grad = ('<defs><linearGradient id="g" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="%s"/>'
            '<stop offset="1" stop-color="%s"/></linearGradient></defs>' % (shade(c, 1.45), shade(c, 0.95)))
    out = grad + rect(6, 6, w - 12, h - 12, "url(#g)", rx=22, stroke=shade(c, 0.5), width=6)
    out += rect(16, 16, w - 32, h - 32, "#ffffff", rx=14, stroke="none", extra=' fill-opacity="0.18"')
    if rarity == "s":
        # The top rarity: a bright inner ring and a sparkle in two corners (inside the 9-slice corners).
        out += rect(13, 13, w - 26, h - 26, "none", rx=16, stroke="#fff6c0", width=3)
        for cx, cy in ((30, 30), (130, 130)):
            out += path("M%d %d Q%d %d %d %d Q%d %d %d %d Q%d %d %d %d Q%d %d %d %d Z" % (
                cx, cy - 11, cx, cy, cx + 11, cy, cx, cy, cx, cy + 11, cx, cy, cx - 11, cy, cx, cy, cx, cy - 11),
                "#fffbe0", stroke="none")
    return svg_doc(w, h, out)


def slot_cell():
    w = h = 160
    return svg_doc(w, h, rect(6, 6, w - 12, h - 12, "#2e3858", rx=22, stroke="#161c30", width=6) +
                   rect(16, 16, w - 32, h - 32, "#3a4670", rx=14, stroke="none"))


def bar(fill, w=200, h=40):
    return svg_doc(w, h, rect(3, 3, w - 6, h - 6, fill, rx=(h - 6) / 2, stroke=shade(fill, 0.5), width=3) +
                   rect(12, 7, w - 24, (h - 6) * 0.28, "#ffffff", rx=4, stroke="none", extra=' fill-opacity="0.3"'))


def generate(assets):
    base = os.path.join(assets, "art", "items")
    for r in RARITY_NAMES:
        write(os.path.join(base, "atlases", "items", "sword_%s.svg" % r), sword_icon("sword_" + r))
        write(os.path.join(base, "atlases", "items", "armor_%s.svg" % r), armor_icon(r))
    ui = os.path.join(base, "atlases", "UI")
    for kind in ("stage", "infinity", "inventory", "shop", "settings"):
        write(os.path.join(ui, "tab_%s.svg" % kind), tab_icon(kind))
    for kind in ("atk", "hp", "sound_on", "sound_off", "language", "close", "lock", "star", "hand", "video"):
        write(os.path.join(ui, "icon_%s.svg" % kind), stat_icon(kind))
    for kind in ("gold_small", "gold_pouch", "gold_sack", "gold_chest", "gold_vault"):
        write(os.path.join(base, "sprites", kind + ".svg"), shop_picture(kind))

    sprites = os.path.join(base, "sprites")
    skin = {
        # name: (svg, 9-slice border left, top, right, bottom in pixels, or None)
        "UI_Panel": (panel(200, 200, "#f4ecd8", "#8a6a3a", inner="#fffaf0"), (40, 40, 40, 50)),
        "UI_Panel_Dark": (panel(200, 200, "#2e3858", "#161c30", inner="#3a4670"), (40, 40, 40, 50)),
        "UI_Popup": (panel(240, 240, "#fff6e0", "#c88a20", rx=36, inner="#ffffff"), (56, 56, 56, 64)),
        "UI_Toast": (svg_doc(200, 100, rect(4, 4, 192, 92, "#1e2640", rx=46, stroke="#ffffff", width=4, extra=' fill-opacity="0.92"')), (48, 48, 48, 48)),
        "UI_Dim": (svg_doc(16, 16, rect(0, 0, 16, 16, "#000000", stroke="none", extra=' fill-opacity="0.6"')), (4, 4, 4, 4)),
        "UI_Slot": (slot_cell(), (40, 40, 40, 40)),
        "UI_Button_Green": (button(360, 120, "#7ee07a", "#2fa83a", "#1a6020"), (50, 40, 50, 50)),
        "UI_Button_Red": (button(360, 120, "#ff8a7a", "#d8343a", "#7a1420"), (50, 40, 50, 50)),
        "UI_Button_Grey": (button(360, 120, "#c8ccd8", "#8a90a0", "#4a5060"), (50, 40, 50, 50)),
        "UI_Tab": (tab(False), (40, 40, 40, 30)),
        "UI_Tab_Selected": (tab(True), (40, 40, 40, 30)),
        "UI_Toggle_On": (toggle(True), None),
        "UI_Toggle_Off": (toggle(False), None),
        "UI_Check_On": (checkbox(True), None),
        "UI_Check_Off": (checkbox(False), None),
        "UI_Badge": (badge("#f04a5a"), None),
        "UI_Badge_New": (badge_new(), None),
        "UI_Spinner": (spinner(), None),
        "UI_Bar_Back": (bar("#2a3048"), (20, 18, 20, 18)),
        "UI_Bar_HP": (bar("#f04a5a"), (20, 18, 20, 18)),
        "UI_Bar_Gold": (bar("#ffc82a"), (20, 18, 20, 18)),
    }
    for r in RARITY_NAMES:
        skin["UI_Frame_" + r.upper()] = (rarity_frame(r), (40, 40, 40, 40))
    borders = {"UI_Button_Blue": [50, 40, 50, 50], "UI_Button_Orange": [50, 40, 50, 50]}
    for name, (svg, border) in skin.items():
        write(os.path.join(sprites, name + ".svg"), svg)
        if border:
            borders[name] = list(border)
    write(os.path.join(base, "borders.json"), json.dumps(
        {"about": "9-slice borders of stretchable sprites: left, top, right, bottom, in the sprite's pixels",
         "borders": dict(sorted(borders.items()))}, indent=1) + "\n")
    # The same borders inside the pack, beside their sprites: one child per stretchable sprite, named after
    # it, its "Slice" component giving the border in sprite pixels.
    ui_skin = {
        "name": "UI_Skin",
        "children": [
            {"name": name, "sprite": name,
             "components": {"Slice": {"left": b[0], "top": b[1], "right": b[2], "bottom": b[3]}}}
            for name, b in sorted(borders.items())
        ],
    }
    write(os.path.join(base, "templates", "UI_Skin.json"), json.dumps(ui_skin, indent=1) + "\n")

    bonus = {
        "name": "BonusItem", "tag": "BonusItem", "scale": [1, 1], "sprite": "bonus_chest", "size": [150, 130],
        "components": {"BonusItem": {"speed": 1.0}},
        "children": [
            {"name": "Glow", "sprite": "UI/icon_star", "position": [0, 86], "size": [56, 56], "color": "ffffffe0"},
            {"name": "Mark", "sprite": "QuestionMark", "position": [0, 4], "size": [60, 60], "color": "ffffffd0"},
        ],
    }
    write(os.path.join(base, "templates", "BonusItem.json"), json.dumps(bonus, indent=1) + "\n")
