"""The application icon: a legendary blade driven point-first through a stone floor, light breaking out of
the cracks, the tower behind it under a night sky. One 1024 x 1024 SVG; the build rasterises the launcher
sizes from it (tools/assetgen/CMakeLists.txt)."""
import math
import os

from common import svg_doc, write

INK = "#1c1830"
W = 1024


def _sky():
    return (
        '<defs>'
        '<linearGradient id="sky" x1="0" y1="0" x2="0" y2="1">'
        '<stop offset="0" stop-color="#2a2466"/><stop offset="0.62" stop-color="#5a3c8e"/>'
        '<stop offset="1" stop-color="#ff9a5a"/></linearGradient>'
        '<radialGradient id="glow" cx="0.5" cy="0.5" r="0.5">'
        '<stop offset="0" stop-color="#fff6c8" stop-opacity="1"/>'
        '<stop offset="0.45" stop-color="#ffc84a" stop-opacity="0.75"/>'
        '<stop offset="1" stop-color="#ff8a2a" stop-opacity="0"/></radialGradient>'
        '<linearGradient id="blade" x1="0" y1="0" x2="1" y2="0">'
        '<stop offset="0" stop-color="#ffffff"/><stop offset="0.5" stop-color="#fff2c8"/>'
        '<stop offset="1" stop-color="#e8c878"/></linearGradient>'
        '<clipPath id="card"><rect x="0" y="0" width="1024" height="1024" rx="184"/></clipPath>'
        '</defs>'
        '<rect x="0" y="0" width="1024" height="1024" rx="184" fill="url(#sky)"/>'
    )


def _stars():
    spots = [(120, 130, 7), (260, 90, 5), (860, 120, 8), (760, 220, 5), (930, 300, 6), (90, 300, 5),
             (400, 60, 4), (640, 80, 6), (180, 420, 4), (880, 430, 4)]
    return "".join('<circle cx="%d" cy="%d" r="%d" fill="#fff6d8" fill-opacity="0.9"/>' % s for s in spots)


def _tower():
    # The tower stands behind, darker, so the blade reads first.
    body = ('<rect x="612" y="170" width="210" height="560" rx="10" fill="#463e7a" stroke="%s" stroke-width="14"'
            ' stroke-linejoin="round"/>' % INK)
    top = ('<path d="M592 190 L592 112 L640 112 L640 150 L684 150 L684 112 L750 112 L750 150 L794 150 L794 112'
           ' L842 112 L842 190 Z" fill="#5a5294" stroke="%s" stroke-width="14" stroke-linejoin="round"/>' % INK)
    windows = "".join('<rect x="%d" y="%d" width="44" height="62" rx="22" fill="#ffd84a" stroke="%s"'
                      ' stroke-width="9"/>' % (x, y, INK) for x, y in ((695, 250), (650, 400), (740, 400)))
    bricks = "".join('<path d="M%d %d l60 0" stroke="#2f2960" stroke-width="8" stroke-linecap="round"/>' % (x, y)
                     for x, y in ((640, 340), (730, 520), (650, 600), (740, 300)))
    return body + top + windows + bricks


def _hills():
    return ('<path d="M0 700 C160 640 300 660 420 700 C560 650 760 640 1024 690 L1024 1024 L0 1024 Z"'
            ' fill="#2c2458"/>')


def _floor():
    # The slab seen from a little above: a top face and a front face, split by the cracks.
    top = ('<path d="M60 700 L964 700 L1024 800 L0 800 Z" fill="#8a92b8" stroke="%s" stroke-width="16"'
           ' stroke-linejoin="round"/>' % INK)
    front = ('<path d="M0 800 L1024 800 L1024 1024 L0 1024 Z" fill="#5e6690" stroke="%s" stroke-width="16"'
             ' stroke-linejoin="round"/>' % INK)
    tiles = "".join('<path d="M%d 800 L%d 1024" stroke="%s" stroke-width="10"/>' % (x, x + 10, INK)
                    for x in (170, 360, 664, 854))
    tiles += ('<path d="M0 905 L1024 905" stroke="%s" stroke-width="10"/>' % INK)
    return top + front + tiles


def _crack(x, y, angle, length, width, squash=1.0):
    """A jagged wedge from (x, y) along `angle` (degrees, y-down), `width` wide at its root."""
    a = math.radians(angle)
    ux, uy = math.cos(a), math.sin(a) * squash
    nx, ny = -uy, ux
    steps = 5
    left, right = [], []
    for k in range(steps + 1):
        t = k / steps
        jog = (0.12 if k % 2 else -0.1) * length / steps * (0 if k in (0, steps) else 1)
        px, py = x + ux * length * t + nx * jog, y + uy * length * t + ny * jog
        half = width * (1 - t) / 2
        left.append((px + nx * half, py + ny * half))
        right.append((px - nx * half, py - ny * half))
    pts = left + right[::-1]
    return "M" + " L".join("%.0f %.0f" % p for p in pts) + " Z"


def _cracks():
    # Light breaks out of the hole the blade made and out of the cracks running from it.
    cx, cy = 512, 752
    out = '<ellipse cx="%d" cy="%d" rx="380" ry="250" fill="url(#glow)"/>' % (cx, cy - 30)
    for angle, length, width, squash in ((180, 330, 110, 0.45), (150, 220, 80, 0.6), (104, 250, 90, 1.0),
                                         (72, 240, 80, 1.0), (28, 220, 80, 0.6), (0, 340, 110, 0.45)):
        d = _crack(cx, cy, angle, length, width, squash)
        out += ('<path d="%s" fill="#ffd24a" stroke="%s" stroke-width="14" stroke-linejoin="round"/>' % (d, INK))
        out += ('<path d="%s" fill="#fffbe0"/>' % _crack(cx, cy, angle, length * 0.8, width * 0.35, squash))
    out += ('<ellipse cx="%d" cy="%d" rx="112" ry="38" fill="#ffe68a" stroke="%s" stroke-width="16"/>'
            '<ellipse cx="%d" cy="%d" rx="72" ry="20" fill="#fffbe0"/>' % (cx, cy, INK, cx, cy))
    return out


def _debris():
    chunks = [(300, 640, 46, -18), (730, 610, 40, 24), (220, 560, 28, 40), (800, 520, 26, -30), (380, 520, 20, 12)]
    out = ""
    for x, y, s, rot in chunks:
        out += ('<g transform="translate(%d %d) rotate(%d)"><path d="M%d %d L%d %d L%d %d L%d %d Z" fill="#8a92b8"'
                ' stroke="%s" stroke-width="10" stroke-linejoin="round"/></g>'
                % (x, y, rot, -s, -s * 0.6, s * 0.8, -s, s, s * 0.5, -s * 0.4, s, INK))
    return out


def _sword():
    # Point down, sunk into the floor: the blade ends where it meets the glowing hole; a golden guard, a red
    # grip, a pommel gem.
    blade = ('<path d="M446 250 L578 250 L560 746 C536 758 488 758 464 746 Z" fill="url(#blade)" stroke="%s"'
             ' stroke-width="18" stroke-linejoin="round"/>' % INK)
    shine = ('<path d="M512 262 L512 744" stroke="#d8b060" stroke-width="8" stroke-linecap="round"/>'
             '<path d="M478 282 L488 728" stroke="#ffffff" stroke-width="14" stroke-linecap="round"'
             ' stroke-opacity="0.85"/>')
    runes = "".join('<circle cx="540" cy="%d" r="12" fill="#ff5a2a" stroke="%s" stroke-width="6"/>' % (y, INK)
                    for y in (330, 430, 530))
    guard = ('<path d="M330 212 C380 240 440 250 512 250 C584 250 644 240 694 212 L706 262 C640 296 584 300 512 300'
             ' C440 300 384 296 318 262 Z" fill="#ffc02a" stroke="%s" stroke-width="18" stroke-linejoin="round"/>'
             % INK)
    grip = ('<rect x="482" y="90" width="60" height="130" rx="14" fill="#b8242e" stroke="%s" stroke-width="18"/>'
            % INK)
    wraps = "".join('<path d="M488 %d L536 %d" stroke="#7a1420" stroke-width="9" stroke-linecap="round"/>' % (y, y - 14)
                    for y in (130, 165, 200))
    pommel = ('<circle cx="512" cy="78" r="42" fill="#ffc02a" stroke="%s" stroke-width="18"/>'
              '<circle cx="512" cy="78" r="18" fill="#5ae0ff" stroke="%s" stroke-width="7"/>' % (INK, INK))
    return blade + shine + runes + grip + wraps + guard + pommel


def _sparkles():
    out = ""
    for x, y, s in ((300, 360, 34), (740, 360, 26), (360, 190, 20), (690, 620, 22)):
        out += ('<path d="M%d %d Q%d %d %d %d Q%d %d %d %d Q%d %d %d %d Q%d %d %d %d Z" fill="#fff6c8"/>'
                % (x, y - s, x, y, x + s, y, x, y, x, y + s, x, y, x - s, y, x, y, x, y - s))
    return out


def icon_svg():
    body = (_sky() + '<g clip-path="url(#card)">' + _stars() + _tower() + _hills() + _floor() + _cracks() +
            _debris() + '<g transform="rotate(-6 512 752)">' + _sword() + '</g>' + _sparkles() + '</g>'
            '<rect x="8" y="8" width="1008" height="1008" rx="178" fill="none" stroke="%s" stroke-width="16"/>'
            % INK)
    return svg_doc(W, W, body)


def logo_svg():
    """The title wordmark for the start screen (items pack "UI_Logo", 1000 x 490): FLOOR over BREAKER in
    heavy gold letters with the ink outline, the icon's blade driven down between the words, light out of
    the crack it makes. Drawn with the game's font (Noto Sans CJK, bold)."""
    w, h = 1000, 490
    defs = ('<defs><linearGradient id="gold" x1="0" y1="0" x2="0" y2="1">'
            '<stop offset="0" stop-color="#fff3b0"/><stop offset="0.55" stop-color="#ffc02a"/>'
            '<stop offset="1" stop-color="#e07a10"/></linearGradient>'
            '<radialGradient id="glow" cx="0.5" cy="0.5" r="0.5">'
            '<stop offset="0" stop-color="#fff6c8" stop-opacity="0.95"/>'
            '<stop offset="1" stop-color="#ff8a2a" stop-opacity="0"/></radialGradient>'
            '<linearGradient id="blade" x1="0" y1="0" x2="1" y2="0">'
            '<stop offset="0" stop-color="#ffffff"/><stop offset="1" stop-color="#e8c878"/></linearGradient></defs>')
    glow = '<ellipse cx="500" cy="230" rx="440" ry="150" fill="url(#glow)"/>'
    font = ('font-family="Noto Sans CJK JP" font-weight="bold" text-anchor="middle" fill="url(#gold)"'
            ' stroke="%s" stroke-width="18" stroke-linejoin="round" paint-order="stroke"' % INK)
    words = ('<text x="500" y="190" font-size="190" letter-spacing="6" %s>FLOOR</text>' % font +
             '<text x="500" y="400" font-size="176" letter-spacing="2" %s>BREAKER</text>' % font)
    # The crack between the words, and the blade standing in it.
    crack = ('<path d="M150 232 L330 222 L380 238 L470 226 L530 240 L620 224 L700 236 L860 228" fill="none"'
             ' stroke="%s" stroke-width="26" stroke-linecap="round" stroke-linejoin="round"/>'
             '<path d="M150 232 L330 222 L380 238 L470 226 L530 240 L620 224 L700 236 L860 228" fill="none"'
             ' stroke="#ffe68a" stroke-width="10" stroke-linecap="round" stroke-linejoin="round"/>' % INK)
    sword = ('<g transform="translate(500 0) rotate(-8 0 232)">'
             '<path d="M-22 40 L22 40 L16 232 L-16 232 Z" fill="url(#blade)" stroke="%s" stroke-width="9"'
             ' stroke-linejoin="round"/>'
             '<path d="M-70 34 C-40 44 40 44 70 34 L74 52 C40 62 -40 62 -74 52 Z" fill="#ffc02a" stroke="%s"'
             ' stroke-width="9" stroke-linejoin="round"/>'
             '<rect x="-12" y="-14" width="24" height="52" rx="6" fill="#b8242e" stroke="%s" stroke-width="9"/>'
             '<circle cx="0" cy="-20" r="16" fill="#ffc02a" stroke="%s" stroke-width="9"/>'
             '<circle cx="0" cy="-20" r="6" fill="#5ae0ff"/></g>' % (INK, INK, INK, INK))
    return svg_doc(w, h, defs + '<g transform="translate(0 50)">' + glow + crack + words + sword + '</g>')


def generate(assets):
    write(os.path.join(assets, "art", "icon", "app_icon.svg"), icon_svg())
    write(os.path.join(assets, "art", "items", "sprites", "UI_Logo.svg"), logo_svg())
