"""Shared pieces of the art generator: colours, SVG parts, skeleton rigs and their setup-pose portraits.

Skeleton space is y-up art pixels with the origin between the unit's feet (docs/skeleton-format.md);
part pictures are SVG boxes whose joint point (in the picture's own y-down pixels) sits on the bone.
"""
import json
import math
import os

OUTLINE = 3  # stroke width of every outline, in art pixels


def clamp(v, lo=0, hi=255):
    return max(lo, min(hi, v))


def rgb(hexcolor):
    h = hexcolor.lstrip("#")
    return int(h[0:2], 16), int(h[2:4], 16), int(h[4:6], 16)


def shade(hexcolor, factor):
    """Darker (factor < 1) or lighter (factor > 1, mixed towards white) version of a colour."""
    r, g, b = rgb(hexcolor)
    if factor <= 1:
        r, g, b = r * factor, g * factor, b * factor
    else:
        t = min(1.0, factor - 1)
        r, g, b = r + (255 - r) * t, g + (255 - g) * t, b + (255 - b) * t
    return "#%02x%02x%02x" % (clamp(round(r)), clamp(round(g)), clamp(round(b)))


def ink(hexcolor):
    """The outline colour that goes with a fill: the same hue, much darker."""
    return shade(hexcolor, 0.38)


def svg_doc(w, h, body):
    w, h = int(math.ceil(w)), int(math.ceil(h))
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">\n%s\n</svg>\n'
            % (w, h, w, h, body.strip()))


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    old = None
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            old = f.read()
    if old != text:
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)


class Part:
    """A picture of `w` x `h` art pixels whose joint (jx, jy), in the picture's y-down pixels, sits on
    its bone."""

    def __init__(self, w, h, body, jx=None, jy=None):
        self.w, self.h, self.body = int(math.ceil(w)), int(math.ceil(h)), body
        self.jx = w / 2 if jx is None else jx
        self.jy = h / 2 if jy is None else jy

    def svg(self):
        return svg_doc(self.w, self.h, self.body)


# ---------------------------------------------------------------------------------------------------
# 2D affine maths (y-up), the same composition the engine uses for bones.

def mat_mul(m, n):
    a, b, c, d, e, f = m
    a2, b2, c2, d2, e2, f2 = n
    return (a * a2 + c * b2, b * a2 + d * b2, a * c2 + c * d2, b * c2 + d * d2,
            a * e2 + c * f2 + e, b * e2 + d * f2 + f)


def trs(x, y, deg, sx=1.0, sy=1.0):
    r = math.radians(deg)
    cs, sn = math.cos(r), math.sin(r)
    return (cs * sx, sn * sx, -sn * sy, cs * sy, x, y)


# ---------------------------------------------------------------------------------------------------
# Rigs

def key(t, **values):
    k = {"time": round(t, 4)}
    for name, v in values.items():
        k[name] = round(v, 3) if isinstance(v, float) else v
    return k


def keys(kind, points, curve="smooth"):
    """[(t, value...)] to engine keys; `kind` is rotate (angle), translate (x, y) or scale (x, y)."""
    out = []
    for i, p in enumerate(points):
        if kind == "rotate":
            k = key(p[0], angle=float(p[1]))
        else:
            k = key(p[0], x=float(p[1]), y=float(p[2]))
        if i + 1 < len(points) and curve != "linear":
            k["curve"] = curve
        out.append(k)
    return out


class Rig:
    def __init__(self, name, scale=0.01):
        self.name, self.scale = name, scale
        self.bones, self.slots, self.skin = [], [], {}
        self.parts = {}  # region name -> Part
        self.animations = {}
        self._bone_index = {}

    def bone(self, name, parent=None, x=0.0, y=0.0, rotation=0.0):
        b = {"name": name}
        if parent:
            assert parent in self._bone_index, parent
            b["parent"] = parent
        if x:
            b["x"] = round(x, 2)
        if y:
            b["y"] = round(y, 2)
        if rotation:
            b["rotation"] = round(rotation, 2)
        self._bone_index[name] = len(self.bones)
        self.bones.append(b)
        return name

    def slot(self, name, bone, region, part, rotation=0.0, color=None, attachment=None, visible=True):
        """A slot showing `part` with its joint on `bone`. `attachment` names the skin entry (default:
        the region's name); `visible` False leaves the slot empty in the setup pose."""
        assert bone in self._bone_index, bone
        if region in self.parts:
            assert self.parts[region] is part, region
        self.parts[region] = part
        att_name = attachment or region
        s = {"name": name, "bone": bone}
        if visible:
            s["attachment"] = att_name
        if color:
            s["color"] = color
        self.slots.append(s)
        self.add_attachment(name, att_name, region, part, rotation)

    def add_attachment(self, slot, att_name, region, part, rotation=0.0):
        self.parts[region] = part
        # Centre of the picture relative to its joint, in y-up pixels, rotated with the attachment.
        cx, cy = part.w / 2 - part.jx, part.jy - part.h / 2
        r = math.radians(rotation)
        x = cx * math.cos(r) - cy * math.sin(r)
        y = cx * math.sin(r) + cy * math.cos(r)
        a = {}
        if region != att_name:
            a["region"] = region
        if abs(x) > 0.01:
            a["x"] = round(x, 2)
        if abs(y) > 0.01:
            a["y"] = round(y, 2)
        if rotation:
            a["rotation"] = round(rotation, 2)
        self.skin.setdefault(slot, {})[att_name] = a

    def anim(self, name, duration, bones=None, slots=None):
        a = {"duration": duration}
        if bones:
            a["bones"] = bones
        if slots:
            a["slots"] = slots
        self.animations[name] = a

    def slot_names(self):
        return [s["name"] for s in self.slots]

    def to_json(self):
        doc = {
            "skeleton": {"name": self.name, "atlas": self.name, "scale": self.scale},
            "bones": self.bones,
            "slots": self.slots,
            "skins": {"default": self.skin},
            "animations": self.animations,
        }
        return json.dumps(doc, indent=1, ensure_ascii=False) + "\n"

    # Setup pose as one SVG: the unit's portrait.
    def world(self):
        worlds = {}
        for b in self.bones:
            local = trs(b.get("x", 0), b.get("y", 0), b.get("rotation", 0), b.get("scaleX", 1), b.get("scaleY", 1))
            parent = b.get("parent")
            worlds[b["name"]] = mat_mul(worlds[parent], local) if parent else local
        return worlds

    def placed_parts(self):
        worlds = self.world()
        for s in self.slots:
            if "attachment" not in s:
                continue
            att = self.skin[s["name"]][s["attachment"]]
            region = att.get("region", s["attachment"])
            part = self.parts[region]
            m = mat_mul(worlds[s["bone"]], trs(att.get("x", 0), att.get("y", 0), att.get("rotation", 0)))
            # picture pixels (y down) -> attachment space (y up, centred)
            m = mat_mul(m, (1, 0, 0, -1, -part.w / 2, part.h / 2))
            yield s, part, m

    def bounds(self):
        xs, ys = [], []
        for _, part, m in self.placed_parts():
            for px, py in ((0, 0), (part.w, 0), (0, part.h), (part.w, part.h)):
                xs.append(m[0] * px + m[2] * py + m[4])
                ys.append(m[1] * px + m[3] * py + m[5])
        return min(xs), min(ys), max(xs), max(ys)

    def portrait(self, size=256, backdrop=None):
        x0, y0, x1, y1 = self.bounds()
        pad = 14
        fit = (size - 2 * pad) / max(x1 - x0, y1 - y0)
        fit = min(fit, 2.2)
        cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
        out = []
        if backdrop:
            out.append(backdrop)
        # ground shadow under the feet
        out.append('<ellipse cx="%.1f" cy="%.1f" rx="%.1f" ry="%.1f" fill="#000" fill-opacity="0.22"/>'
                   % (size / 2 + (0 - cx) * fit, size / 2 + (cy - 0) * fit, (x1 - x0) * fit * 0.36,
                      max(6, (x1 - x0) * fit * 0.06)))
        for s, part, m in self.placed_parts():
            # skeleton (y up) -> portrait pixels (y down), centred
            screen = (fit, 0, 0, -fit, size / 2 - cx * fit, size / 2 + cy * fit)
            t = mat_mul(screen, m)
            color = s.get("color")
            body = part.body
            if color:
                body = '<g opacity="1">%s</g>' % body
            out.append('<g transform="matrix(%.4f %.4f %.4f %.4f %.2f %.2f)">%s</g>' % (t + (body,)))
        return svg_doc(size, size, "\n".join(out))
