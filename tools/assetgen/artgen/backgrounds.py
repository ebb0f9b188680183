"""Stage backgrounds (pack "background"), 1080 x 1920, and the battle sky.

Each stage picture stands in front of the sky: its top is open (transparent) above the far scenery, so
the sky and its tinted low colour show through; the units stand on the ground line GROUND pixels below the
top; below it the ground runs to the bottom of the screen, darker where the interface covers it."""
import os
import random

from common import svg_doc, write, shade

W, H = 1080, 1920
GROUND = 330


def grad(gid, stops, vertical=True):
    coords = 'x1="0" y1="0" x2="0" y2="1"' if vertical else 'x1="0" y1="0" x2="1" y2="0"'
    return '<linearGradient id="%s" %s>%s</linearGradient>' % (gid, coords, "".join(
        '<stop offset="%g" stop-color="%s"%s/>' % (o, c, (' stop-opacity="%g"' % a) if a is not None else "")
        for o, c, a in stops))


def ridge(rng, y, amp, step, color, opacity=1.0, jag=False):
    """A filled silhouette whose top edge wanders around `y`, down to the ground line."""
    pts = []
    x = -40
    while x <= W + 40:
        pts.append((x, y - rng.uniform(0, amp)))
        x += step * rng.uniform(0.7, 1.3)
    d = "M-40 %d " % (GROUND + 40)
    if jag:
        d += " ".join("L%.0f %.0f" % p for p in pts)
    else:
        d += "L%.0f %.0f " % pts[0]
        for (x0, y0), (x1, y1) in zip(pts, pts[1:]):
            d += "Q%.0f %.0f %.0f %.0f " % (x0, y0, (x0 + x1) / 2, (y0 + y1) / 2)
    d += " L%d %d Z" % (W + 40, GROUND + 40)
    return '<path d="%s" fill="%s" fill-opacity="%g"/>' % (d, color, opacity)


def ground(top, bottom, line):
    return ('<rect y="%d" width="%d" height="%d" fill="url(#ground)"/>' % (GROUND, W, H - GROUND) +
            '<path d="M0 %d H%d" stroke="%s" stroke-width="8" stroke-opacity="0.45"/>' % (GROUND + 2, W, line))


def vignette():
    return '<rect y="%d" width="%d" height="%d" fill="url(#shade)"/>' % (GROUND + 500, W, H - GROUND - 500)


def tree(x, y, s, trunk, leaf):
    return ('<rect x="%.0f" y="%.0f" width="%.0f" height="%.0f" rx="6" fill="%s" stroke="%s" stroke-width="5"/>' % (
        x - 12 * s, y - 90 * s, 24 * s, 92 * s, trunk, shade(trunk, 0.5)) +
        "".join('<circle cx="%.0f" cy="%.0f" r="%.0f" fill="%s" stroke="%s" stroke-width="5"/>' % (
            x + dx * s, y + dy * s, r * s, leaf, shade(leaf, 0.55)) for dx, dy, r in ((-34, -110, 46), (34, -114, 44), (0, -150, 54))))


def rock(x, y, s, c):
    return '<path d="M%.0f %.0f C%.0f %.0f %.0f %.0f %.0f %.0f C%.0f %.0f %.0f %.0f %.0f %.0f Z" fill="%s" stroke="%s" stroke-width="5"/>' % (
        x - 50 * s, y, x - 46 * s, y - 40 * s, x - 10 * s, y - 56 * s, x + 18 * s, y - 46 * s,
        x + 46 * s, y - 36 * s, x + 56 * s, y - 14 * s, x + 52 * s, y, c, shade(c, 0.5))


# The band just below the ground line, behind the fighters: on a wide screen it is the top of what shows,
# so every stage keeps something of its place there.
MID = [(70, GROUND + 70, 1.0), (330, GROUND + 40, 0.7), (560, GROUND + 110, 0.9), (790, GROUND + 50, 0.75),
       (1020, GROUND + 90, 1.1), (200, GROUND + 230, 1.2), (900, GROUND + 260, 1.3)]


def bush(x, y, s, leaf):
    return "".join('<circle cx="%.0f" cy="%.0f" r="%.0f" fill="%s" stroke="%s" stroke-width="5"/>' % (
        x + dx * s, y + dy * s, r * s, c, shade(leaf, 0.5)) for dx, dy, r, c in (
        (-40, -26, 34, leaf), (40, -24, 32, leaf), (0, -46, 42, shade(leaf, 1.12)), (-8, -18, 30, leaf)))


def fence(x, y, s):
    out = "".join('<rect x="%.0f" y="%.0f" width="%.0f" height="%.0f" rx="4" fill="#b07a42" stroke="#5a3a1a" stroke-width="5"/>' % (
        x + dx * s - 8 * s, y - 80 * s, 16 * s, 82 * s) for dx in (-70, 0, 70))
    out += "".join('<rect x="%.0f" y="%.0f" width="%.0f" height="%.0f" rx="4" fill="#c8925a" stroke="#5a3a1a" stroke-width="5"/>' % (
        x - 90 * s, y - yy * s, 180 * s, 14 * s) for yy in (66, 36))
    return out


def spike(x, y, s, fill, tip=None):
    out = '<path d="M%.0f %.0f L%.0f %.0f L%.0f %.0f Z" fill="%s" stroke="%s" stroke-width="5" stroke-linejoin="round"/>' % (
        x - 30 * s, y, x + 4 * s, y - 130 * s, x + 34 * s, y, fill, shade(fill, 0.45))
    if tip:
        out += '<path d="M%.0f %.0f L%.0f %.0f L%.0f %.0f Z" fill="%s"/>' % (x - 6 * s, y - 70 * s, x + 4 * s, y - 126 * s, x + 12 * s, y - 70 * s, tip)
    return out


def dead_tree(x, y, s):
    d = "M%.0f %.0f L%.0f %.0f M%.0f %.0f L%.0f %.0f M%.0f %.0f L%.0f %.0f M%.0f %.0f L%.0f %.0f" % (
        x, y, x + 6 * s, y - 200 * s, x + 4 * s, y - 120 * s, x - 50 * s, y - 170 * s,
        x + 6 * s, y - 160 * s, x + 60 * s, y - 220 * s, x - 30 * s, y - 152 * s, x - 44 * s, y - 196 * s)
    return ('<path d="%s" fill="none" stroke="#1e2a1a" stroke-width="%.0f" stroke-linecap="round"/>' % (d, 22 * s) +
            '<path d="%s" fill="none" stroke="#4a3a2a" stroke-width="%.0f" stroke-linecap="round"/>' % (d, 12 * s))


def lava_pool(x, y, s):
    return ('<ellipse cx="%.0f" cy="%.0f" rx="%.0f" ry="%.0f" fill="#ff6a1a" stroke="#2a1418" stroke-width="6"/>' % (x, y - 14 * s, 80 * s, 24 * s) +
            '<ellipse cx="%.0f" cy="%.0f" rx="%.0f" ry="%.0f" fill="#ffe14a"/>' % (x - 10 * s, y - 18 * s, 44 * s, 10 * s))


def column_stump(x, y, s):
    return ('<rect x="%.0f" y="%.0f" width="%.0f" height="%.0f" fill="#e8d2a8" stroke="#9a7a4a" stroke-width="5"/>' % (x - 30 * s, y - 90 * s, 60 * s, 90 * s) +
            '<path d="M%.0f %.0f l%.0f -%.0f l%.0f %.0f l%.0f -%.0f l%.0f %.0f Z" fill="#f4e2bc" stroke="#9a7a4a" stroke-width="5"/>' % (
                x - 30 * s, y - 90 * s, 20 * s, 18 * s, 14 * s, 10 * s, 14 * s, 16 * s, 12 * s, 8 * s))


def dune(x, y, s):
    return '<path d="M%.0f %.0f Q%.0f %.0f %.0f %.0f Z" fill="#e8b870" stroke="#b07a3a" stroke-width="5"/>' % (
        x - 140 * s, y, x, y - 90 * s, x + 140 * s, y)


def midground(stage):
    """Props of the band behind the fighters, by stage number."""
    out = ""
    for i, (x, y, s) in enumerate(MID):
        if stage == 1:
            out += fence(x, y, s) if i in (1, 3) else bush(x, y, s, "#4fa83a" if i % 2 else "#5cb844")
        elif stage == 2:
            out += spike(x - 30 * s, y, s, "#4a4060") + spike(x + 26 * s, y, s * 0.7, "#5a5074", "#8ae8ff" if i % 2 == 0 else None)
        elif stage == 3:
            out += dune(x, y, s) if i % 2 == 0 else column_stump(x, y, s)
        elif stage == 4:
            out += dead_tree(x, y, s) if i in (0, 4, 6) else bush(x, y, s * 0.8, "#3f6a3a")
        else:
            out += lava_pool(x, y, s) if i % 2 else spike(x, y, s, "#3a2024", "#ff6a1a")
    return out


def scatter(rng, n, y0, y1, draw):
    out = ""
    for _ in range(n):
        y = rng.uniform(y0, y1)
        out += draw(rng.uniform(0, W), y, 0.6 + (y - GROUND) / (H - GROUND) * 1.2)
    return out


def stage1(rng):  # sunny meadow at the foot of the tower
    defs = grad("ground", [(0, "#7ccf55", None), (0.35, "#5aa83e", None), (1, "#2f6a26", None)]) + \
        grad("shade", [(0, "#000000", 0), (1, "#000000", 0.35)])
    out = ridge(rng, 250, 90, 160, "#a8d8e8", 0.8) + ridge(rng, 330, 70, 120, "#7fb89a")
    out += ridge(rng, 390, 40, 90, "#5f9f6a")
    # the tower on the horizon
    out += '<rect x="760" y="60" width="110" height="340" fill="#b8c4d8" stroke="#6a7890" stroke-width="5"/>'
    out += '<path d="M750 64 L750 30 L780 30 L780 46 L800 46 L800 30 L830 30 L830 46 L850 46 L850 30 L880 30 L880 64 Z" fill="#c8d2e4" stroke="#6a7890" stroke-width="5"/>'
    out += "".join('<rect x="802" y="%d" width="26" height="34" rx="13" fill="#4a5670"/>' % y for y in (110, 200, 290))
    out += tree(120, GROUND + 10, 0.9, "#7a4a22", "#4fa83a") + tree(980, GROUND + 20, 1.1, "#7a4a22", "#3f9a32")
    out += ground("#7ccf55", "#2f6a26", "#2a5a1a")
    out += '<path d="M380 %d C420 900 300 1300 420 1920 L700 1920 C600 1300 720 900 640 %d Z" fill="#d8c08a" stroke="#a88a50" stroke-width="6"/>' % (GROUND, GROUND)
    out += scatter(rng, 26, GROUND + 60, H - 100, lambda x, y, s: '<path d="M%.0f %.0f l%.0f -%.0f l%.0f %.0f l%.0f -%.0f l%.0f %.0f" fill="none" stroke="#2f7a2a" stroke-width="5" stroke-linecap="round"/>' % (
        x, y, 8 * s, 22 * s, 8 * s, 22 * s, 8 * s, 26 * s, 8 * s, 26 * s))
    out += scatter(rng, 14, GROUND + 80, H - 300, lambda x, y, s: "".join('<circle cx="%.0f" cy="%.0f" r="%.0f" fill="%s"/>' % (
        x + dx * s, y, 7 * s, c) for dx, c in ((0, "#ffffff"), (18, "#ffd24a"), (-16, "#ff8ab0"))))
    out += rock(260, GROUND + 30, 0.9, "#9aa0a8") + rock(850, GROUND + 60, 1.2, "#8a9098")
    return defs, out


def stage2(rng):  # the dark cave beneath: stalactites, crystals, a black sky
    defs = grad("ground", [(0, "#4a4058", None), (0.4, "#2e2838", None), (1, "#15121c", None)]) + \
        grad("shade", [(0, "#000000", 0), (1, "#000000", 0.45)])
    out = ridge(rng, 120, 80, 120, "#2a2434", 1.0, jag=True)
    out += ridge(rng, 300, 80, 90, "#3a3248", 1.0, jag=True)
    # stalactites hanging from the open top
    for x in range(30, W, 110):
        h = rng.uniform(80, 220)
        out += '<path d="M%d 0 L%d 0 L%.0f %.0f Z" fill="#3a3248" stroke="#1a1624" stroke-width="5"/>' % (x - 40, x + 40, x + rng.uniform(-10, 10), h)
    out += ridge(rng, 380, 50, 70, "#453c56", 1.0, jag=True)
    out += ground("#4a4058", "#15121c", "#0e0c14")
    crystal = lambda x, y, s: "".join('<path d="M%.0f %.0f L%.0f %.0f L%.0f %.0f L%.0f %.0f Z" fill="%s" stroke="#1a3a5a" stroke-width="4"/>' % (
        x + dx * s, y, x + dx * s - 12 * s, y - 30 * s, x + dx * s, y - h * s, x + dx * s + 12 * s, y - 30 * s, c)
        for dx, h, c in ((-20, 70, "#5ad8ff"), (0, 100, "#8ae8ff"), (22, 60, "#4ab0f0")))
    out += crystal(140, GROUND + 20, 1.2) + crystal(930, GROUND + 30, 1.4)
    out += scatter(rng, 10, GROUND + 120, H - 200, crystal)
    out += scatter(rng, 12, GROUND + 60, H - 100, lambda x, y, s: rock(x, y, s * 0.7, "#3a3448"))
    out += "".join('<circle cx="%.0f" cy="%.0f" r="%.1f" fill="#8ae8ff" fill-opacity="0.6"/>' % (
        rng.uniform(0, W), rng.uniform(GROUND + 40, H - 200), rng.uniform(2, 5)) for _ in range(40))
    return defs, out


def stage3(rng):  # sun-baked desert ruins
    defs = grad("ground", [(0, "#f0c880", None), (0.4, "#d8a45a", None), (1, "#9a6a34", None)]) + \
        grad("shade", [(0, "#000000", 0), (1, "#000000", 0.3)])
    out = ridge(rng, 300, 60, 200, "#e8c898", 0.85) + ridge(rng, 370, 40, 150, "#dcb27a")
    # pyramid and broken columns on the horizon
    out += '<path d="M560 390 L720 170 L880 390 Z" fill="#e0b070" stroke="#9a6a34" stroke-width="6"/><path d="M720 170 L880 390 L760 390 Z" fill="#c8945a"/>'
    for x, h in ((120, 240), (230, 160), (330, 200)):
        out += '<rect x="%d" y="%d" width="56" height="%d" fill="#e8d2a8" stroke="#9a7a4a" stroke-width="5"/>' % (x, GROUND - h, h)
        out += '<rect x="%d" y="%d" width="76" height="22" fill="#d8bc8a" stroke="#9a7a4a" stroke-width="5"/>' % (x - 10, GROUND - h - 20)
        out += "".join('<path d="M%d %d V%d" stroke="#b89a6a" stroke-width="4"/>' % (x + dx, GROUND - h + 10, GROUND - 6) for dx in (16, 28, 40))
    out += ground("#f0c880", "#9a6a34", "#8a5a24")
    out += scatter(rng, 16, GROUND + 80, H - 150, lambda x, y, s: '<path d="M%.0f %.0f Q%.0f %.0f %.0f %.0f" fill="none" stroke="#c8944a" stroke-width="%.0f" stroke-linecap="round"/>' % (
        x - 60 * s, y, x, y - 18 * s, x + 60 * s, y, 6 * s))
    out += rock(960, GROUND + 40, 1.0, "#c8a070")
    out += '<path d="M860 %d l30 -120 l30 120 Z M880 %d h20 v40 h-20 Z" fill="#4a8a3a" stroke="#2a5a1a" stroke-width="5"/>' % (GROUND + 60, GROUND + 60)
    out += scatter(rng, 8, GROUND + 200, H - 300, lambda x, y, s: '<rect x="%.0f" y="%.0f" width="%.0f" height="%.0f" fill="#e0c494" stroke="#9a7a4a" stroke-width="4" transform="rotate(%.0f %.0f %.0f)"/>' % (
        x, y - 30 * s, 80 * s, 30 * s, rng.uniform(-20, 20), x, y))
    return defs, out


def stage4(rng):  # a misty swamp forest
    defs = grad("ground", [(0, "#6a8a4a", None), (0.4, "#4a6a3a", None), (1, "#243a20", None)]) + \
        grad("shade", [(0, "#000000", 0), (1, "#000000", 0.4)])
    out = ""
    for x in range(-20, W + 60, 90):  # far dark trees
        h = rng.uniform(200, 340)
        out += '<path d="M%.0f %d L%.0f %.0f L%.0f %d Z" fill="#3a5a4a" fill-opacity="0.7"/>' % (x - 50, GROUND, x, GROUND - h, x + 50, GROUND)
    out += ridge(rng, 390, 30, 80, "#4a6a4a")
    out += ground("#6a8a4a", "#243a20", "#1a2a14")
    # pools of swamp water and reeds
    for cx, cy, rx in ((300, 760, 260), (820, 1150, 220), (260, 1500, 200)):
        out += '<ellipse cx="%d" cy="%d" rx="%d" ry="%d" fill="#3a6a6a" stroke="#1e3a3a" stroke-width="6"/>' % (cx, cy, rx, rx * 0.32)
        out += '<ellipse cx="%d" cy="%d" rx="%d" ry="%d" fill="#ffffff" fill-opacity="0.15"/>' % (cx - rx * 0.3, cy - rx * 0.08, rx * 0.4, rx * 0.08)
    out += scatter(rng, 30, GROUND + 40, H - 80, lambda x, y, s: '<path d="M%.0f %.0f q-6 -%.0f -2 -%.0f M%.0f %.0f q4 -%.0f 10 -%.0f" fill="none" stroke="#2a4a20" stroke-width="5" stroke-linecap="round"/><ellipse cx="%.0f" cy="%.0f" rx="%.0f" ry="%.0f" fill="#8a5a2a"/>' % (
        x, y, 40 * s, 70 * s, x + 10, y, 40 * s, 60 * s, x - 4, y - 64 * s, 5 * s, 12 * s))
    out += tree(90, GROUND + 20, 1.1, "#4a3a2a", "#2f5a32") + tree(1000, GROUND + 30, 1.2, "#4a3a2a", "#36643a")
    out += "".join('<circle cx="%.0f" cy="%.0f" r="%.1f" fill="#d8ff8a" fill-opacity="0.7"/>' % (
        rng.uniform(0, W), rng.uniform(120, GROUND + 500), rng.uniform(3, 6)) for _ in range(30))  # fireflies
    out += '<rect y="%d" width="%d" height="160" fill="#e0f0e0" fill-opacity="0.18"/>' % (GROUND - 80, W)  # mist
    return defs, out


def stage5(rng):  # the dragon's peak: a volcano under a red sky
    defs = grad("ground", [(0, "#6a3a3a", None), (0.4, "#4a2628", None), (1, "#1e1014", None)]) + \
        grad("shade", [(0, "#000000", 0), (1, "#000000", 0.45)]) + \
        grad("lava", [(0, "#ffe14a", None), (1, "#ff4a1a", None)])
    out = '<path d="M380 %d L520 150 L560 170 L600 140 L760 %d Z" fill="#4a2a30" stroke="#2a1418" stroke-width="6"/>' % (GROUND, GROUND)
    out += '<path d="M520 150 C540 220 530 300 500 %d L540 %d C560 300 580 220 560 170 Z" fill="url(#lava)"/>' % (GROUND, GROUND)
    out += '<ellipse cx="560" cy="110" rx="90" ry="40" fill="#3a2024" fill-opacity="0.5"/><ellipse cx="600" cy="60" rx="120" ry="50" fill="#3a2024" fill-opacity="0.35"/>'
    out += ridge(rng, 330, 90, 110, "#5a3238", 1.0, jag=True) + ridge(rng, 395, 40, 80, "#6a3a40", 1.0, jag=True)
    out += ground("#6a3a3a", "#1e1014", "#140a0c")
    # lava cracks in the ground
    for _ in range(7):
        x, y = rng.uniform(60, W - 60), rng.uniform(GROUND + 120, H - 200)
        d = "M%.0f %.0f" % (x, y)
        for _ in range(4):
            x += rng.uniform(-90, 90)
            y += rng.uniform(20, 70)
            d += " L%.0f %.0f" % (x, y)
        out += '<path d="%s" fill="none" stroke="#ff6a1a" stroke-width="14" stroke-linecap="round" stroke-linejoin="round"/>' % d
        out += '<path d="%s" fill="none" stroke="#ffe14a" stroke-width="5" stroke-linecap="round" stroke-linejoin="round"/>' % d
    out += scatter(rng, 10, GROUND + 60, H - 120, lambda x, y, s: rock(x, y, s * 0.8, "#4a2a30"))
    out += "".join('<path d="M%.0f %.0f l-6 -12 h12 Z" fill="#f0e6c8" stroke="#8a7a5a" stroke-width="3"/>' % (
        rng.uniform(0, W), rng.uniform(GROUND + 60, H - 300)) for _ in range(8))  # bones
    out += "".join('<circle cx="%.0f" cy="%.0f" r="%.1f" fill="#ffb04a" fill-opacity="0.8"/>' % (
        rng.uniform(0, W), rng.uniform(60, GROUND + 300), rng.uniform(2, 5)) for _ in range(40))  # embers
    return defs, out


def sky():
    """The battle sky: white at the top to light grey low down, with soft clouds. The battle multiplies
    its low colour by the stage's tint."""
    w, h = 270, 480
    defs = grad("sky", [(0, "#ffffff", None), (1, "#e8e8e8", None)])
    out = '<rect width="%d" height="%d" fill="url(#sky)"/>' % (w, h)
    for cx, cy, s in ((60, 70, 1.0), (200, 130, 0.8), (120, 210, 0.6)):
        out += "".join('<ellipse cx="%.0f" cy="%.0f" rx="%.0f" ry="%.0f" fill="#ffffff" fill-opacity="0.9"/>' % (
            cx + dx * s, cy + dy * s, rx * s, ry * s) for dx, dy, rx, ry in ((0, 0, 40, 16), (-26, 6, 24, 12), (26, 6, 26, 12), (0, -10, 22, 14)))
    return svg_doc(w, h, "<defs>%s</defs>%s" % (defs, out))


def generate(assets):
    out_dir = os.path.join(assets, "art", "background", "backgrounds")
    for i, make in enumerate((stage1, stage2, stage3, stage4, stage5), start=1):
        defs, body = make(random.Random(1000 + i))
        write(os.path.join(out_dir, "stage%d.svg" % i),
              svg_doc(W, H, "<defs>%s</defs>%s%s%s" % (defs, body, midground(i), vignette())))
    write(os.path.join(out_dir, "sky.svg"), sky())
