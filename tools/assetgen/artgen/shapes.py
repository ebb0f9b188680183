"""SVG drawing helpers in the flat cartoon style: flat fills, one dark outline of the fill's own hue."""
from common import OUTLINE, ink, shade


def _style(fill, stroke=None, width=OUTLINE, extra=""):
    stroke = ink(fill) if stroke is None else stroke
    if stroke == "none":
        return 'fill="%s"%s' % (fill, extra)
    return 'fill="%s" stroke="%s" stroke-width="%g" stroke-linejoin="round"%s' % (fill, stroke, width, extra)


def rect(x, y, w, h, fill, rx=0, stroke=None, width=OUTLINE, extra=""):
    return '<rect x="%g" y="%g" width="%g" height="%g" rx="%g" %s/>' % (x, y, w, h, rx, _style(fill, stroke, width, extra))


def circle(cx, cy, r, fill, stroke=None, width=OUTLINE, extra=""):
    return '<circle cx="%g" cy="%g" r="%g" %s/>' % (cx, cy, r, _style(fill, stroke, width, extra))


def ellipse(cx, cy, rx, ry, fill, stroke=None, width=OUTLINE, extra=""):
    return '<ellipse cx="%g" cy="%g" rx="%g" ry="%g" %s/>' % (cx, cy, rx, ry, _style(fill, stroke, width, extra))


def path(d, fill, stroke=None, width=OUTLINE, extra=""):
    return '<path d="%s" %s/>' % (d, _style(fill, stroke, width, extra))


def line(d, color, width=OUTLINE, cap="round", opacity=None):
    op = ' stroke-opacity="%g"' % opacity if opacity is not None else ""
    return '<path d="%s" fill="none" stroke="%s" stroke-width="%g" stroke-linecap="%s" stroke-linejoin="round"%s/>' % (
        d, color, width, cap, op)


def shine(d, width=5, opacity=0.45):
    """A soft white highlight stroke."""
    return line(d, "#ffffff", width, opacity=opacity)


def eye(cx, cy, r, white=True, pupil="#1d1d24", glow=None):
    if glow:
        return (circle(cx, cy, r * 1.7, glow, stroke="none", extra=' fill-opacity="0.35"') +
                circle(cx, cy, r, glow, stroke="none") + circle(cx, cy, r * 0.45, "#ffffff", stroke="none"))
    out = ""
    if white:
        out += circle(cx, cy, r, "#ffffff", stroke="#1d1d24", width=2)
        out += circle(cx + r * 0.3, cy, r * 0.5, pupil, stroke="none")
    else:
        out += circle(cx, cy, r, pupil, stroke="none")
    out += circle(cx + r * 0.45, cy - r * 0.35, max(1.2, r * 0.22), "#ffffff", stroke="none")
    return out


def gem(cx, cy, r, fill):
    d = "M%g %g L%g %g L%g %g L%g %g Z" % (cx, cy - r, cx + r * 0.8, cy, cx, cy + r, cx - r * 0.8, cy)
    return path(d, fill, width=2) + line("M%g %g L%g %g" % (cx - r * 0.3, cy - r * 0.4, cx, cy - r * 0.7), "#ffffff", 1.5, opacity=0.7)


def crown(x, y, w, h, fill="#ffd24a", jewel="#e0304a"):
    """A crown whose base line runs from (x, y+h) to (x+w, y+h)."""
    d = "M%g %g L%g %g L%g %g L%g %g L%g %g L%g %g L%g %g Z" % (
        x, y + h, x, y + h * 0.25, x + w * 0.25, y + h * 0.6, x + w * 0.5, y, x + w * 0.75, y + h * 0.6,
        x + w, y + h * 0.25, x + w, y + h)
    return path(d, fill, stroke=shade(fill, 0.45)) + gem(x + w * 0.5, y + h * 0.68, h * 0.18, jewel) + \
        circle(x, y + h * 0.25, h * 0.1, jewel, width=1.5) + circle(x + w, y + h * 0.25, h * 0.1, jewel, width=1.5)


def flame(cx, by, w, h, outer="#ff7a1a", inner="#ffe14a"):
    """A flame standing on (cx, by)."""
    d = "M%g %g C%g %g %g %g %g %g C%g %g %g %g %g %g C%g %g %g %g %g %g Z" % (
        cx, by, cx - w * 0.6, by, cx - w * 0.55, by - h * 0.5, cx - w * 0.1, by - h,
        cx, by - h * 0.6, cx + w * 0.35, by - h * 0.7, cx + w * 0.25, by - h * 0.45,
        cx + w * 0.6, by - h * 0.3, cx + w * 0.5, by, cx, by)
    di = "M%g %g C%g %g %g %g %g %g C%g %g %g %g %g %g Z" % (
        cx, by - 2, cx - w * 0.3, by - 2, cx - w * 0.3, by - h * 0.35, cx, by - h * 0.6,
        cx + w * 0.3, by - h * 0.35, cx + w * 0.3, by - 2, cx, by - 2)
    return path(d, outer, stroke=shade(outer, 0.55), width=2) + path(di, inner, stroke="none")
