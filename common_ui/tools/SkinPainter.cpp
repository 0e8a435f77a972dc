// Draws the skin's images at build time from a list: one line per image,
//   <file> <width> <height> <layout> <glyph> [light] [caption=<rows>]
// layout n, h, p or d draws one state; s3 and s4 stack normal, hover, pressed (and disabled)
// slices from top to bottom. "light" marks an image shown on a white or light ground: its glyphs
// are drawn dark, since the usual light strokes (white on hover) vanish there. "caption=<rows>"
// keeps the bottom rows of each slice empty for a caption that the button draws itself there; the
// glyph is centred in the rows above, so the two never overlap. Every picture is
// vector drawing in code, so the tree carries no binary images. Usage: pendula_skin_painter <list>
// <output folder>
#include <cmath>
#include <cstdio>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>

namespace {

// The colours for one state of an image. DrawGlyph takes its colours from here, apart from a few
// glyphs that carry fixed ones and so look alike in every state.
struct Palette {
    QColor face;    // button face
    QColor line;    // glyph strokes
    QColor accent;  // checked marks, progress
    QColor ground;  // panels and boxes: top of their gradient
    QColor groundBottom;
};

// The look of one state: normal, hover, pressed, disabled. Glyphs on a dark ground are drawn
// light; on a light ground dark, the hover one in the accent blue.
Palette StatePalette(char state, bool lightGround)
{
    // face, line and accent per state
    static const QColor kDarkGround[4][3] = {
        {QColor(8, 70, 94), QColor(220, 226, 230), QColor(48, 180, 240)},
        {QColor(22, 96, 124), QColor(255, 255, 255), QColor(64, 200, 255)},
        {QColor(0, 62, 86), QColor(200, 230, 240), QColor(30, 160, 220)},
        {QColor(70, 76, 80), QColor(130, 134, 138), QColor(110, 116, 120)},
    };
    // Indexed like kDarkGround. On a light ground only the strokes and the two ground colours
    // change; face and accent stay those of the dark table.
    static const QColor kLightLines[4] = {QColor(85, 91, 94), QColor(22, 120, 160),
                                          QColor(0, 62, 86), QColor(190, 194, 198)};
    // Any letter but h, p and d gives index 0, so "n" and an unknown layout letter are both drawn
    // in the normal look.
    const int index = state == 'h' ? 1 : state == 'p' ? 2 : state == 'd' ? 3 : 0;
    const QColor* c = kDarkGround[index];
    if (lightGround)
        return {c[0], kLightLines[index], c[2], QColor(250, 251, 252), QColor(226, 230, 233)};
    return {c[0], c[1], c[2], QColor(0, 28, 39), QColor(0, 40, 55)};
}

// Changes its own copy, so the palette colour passed in keeps its opacity.
QColor Alpha(QColor color, int alpha)
{
    color.setAlpha(alpha);
    return color;
}

// Sets the painter up for outlines. The setting stays until the next Stroke or Fill, so a branch
// that mixes lines and solid shapes has to call them in turn. Without a brush, ellipses and
// rectangles stay hollow.
void Stroke(QPainter& p, const Palette& c, qreal width)
{
    p.setPen(QPen(c.line, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
}

// The counterpart for solid shapes. With no pen set, a drawLine that follows would paint nothing;
// call Stroke again before drawing lines.
void Fill(QPainter& p, const QColor& color)
{
    p.setPen(Qt::NoPen);
    p.setBrush(color);
}

// Uses the pen and brush that are current, so the callers call Fill first.
void Triangle(QPainter& p, QPointF a, QPointF b, QPointF c)
{
    QPainterPath path(a);
    path.lineTo(b);
    path.lineTo(c);
    path.closeSubpath();
    p.drawPath(path);
}

// Bounds n cells each way with n + 1 lines: n = 2 on a width of 30 draws verticals at 0, 15 and
// 30. n is a divisor here and must be at least 1.
void Grid(QPainter& p, const QRectF& r, int n, const Palette& c)
{
    Stroke(p, c, 1.2);
    for (int i = 0; i <= n; ++i) {
        p.drawLine(QPointF(r.left() + r.width() * i / n, r.top()),
                   QPointF(r.left() + r.width() * i / n, r.bottom()));
        p.drawLine(QPointF(r.left(), r.top() + r.height() * i / n),
                   QPointF(r.right(), r.top() + r.height() * i / n));
    }
}

// The body takes the left 45 % of `r`: a narrow box that widens into a cone of full height. The
// space to its right holds a cross when `waves` is 0, otherwise that many sound arcs.
void Speaker(QPainter& p, const QRectF& r, const Palette& c, int waves)
{
    Fill(p, c.line);
    QPainterPath body(QPointF(r.left(), r.center().y() - r.height() * 0.15));
    body.lineTo(r.left() + r.width() * 0.2, r.center().y() - r.height() * 0.15);
    body.lineTo(r.left() + r.width() * 0.45, r.top());
    body.lineTo(r.left() + r.width() * 0.45, r.bottom());
    body.lineTo(r.left() + r.width() * 0.2, r.center().y() + r.height() * 0.15);
    body.lineTo(r.left(), r.center().y() + r.height() * 0.15);
    body.closeSubpath();
    p.drawPath(body);
    Stroke(p, c, 1.3);
    if (waves == 0) {
        p.drawLine(QPointF(r.left() + r.width() * 0.6, r.top() + r.height() * 0.3),
                   QPointF(r.right(), r.bottom() - r.height() * 0.3));
        p.drawLine(QPointF(r.right(), r.top() + r.height() * 0.3),
                   QPointF(r.left() + r.width() * 0.6, r.bottom() - r.height() * 0.3));
    }
    for (int i = 1; i <= waves; ++i) {
        // The arcs share the middle of the cone's mouth as centre, and each radius grows by a
        // quarter of the height: 6 and 12 for a height of 24. Qt counts angles in sixteenths of a
        // degree from three o'clock, so each arc runs from -50 to +50 degrees and faces right.
        const qreal s = r.height() * 0.25 * i;
        p.drawArc(QRectF(r.left() + r.width() * 0.45 - s, r.center().y() - s, 2 * s, 2 * s),
                  -50 * 16, 100 * 16);
    }
}

// Draws `glyph` into `r` (one state slice) in the colours of `c`.
void DrawGlyph(QPainter& p, const QString& glyph, const QRectF& slice, const Palette& c)
{
    // Glyphs are sized by the shorter side so that they keep their shape in wide slices. A slice
    // of 40 x 20 gives m = 20 and a centred square `r` of 12 x 12 whose left top is (14, 4).
    const qreal m = std::min(slice.width(), slice.height());
    const QRectF r =
        QRectF(slice.center().x() - m * 0.3, slice.center().y() - m * 0.3, m * 0.6, m * 0.6);
    // The stroke grows with the picture but never falls below 1.2, the value for sides under 16.8
    // pixels; m = 28 gives 2.
    const qreal w = std::max(1.2, m / 14.0);
    // Backgrounds fill the whole slice instead of `r`. In a combined entry they must be named
    // first, since later parts are painted over them.
    if (glyph == "button" || glyph == "panel" || glyph == "input" || glyph == "tip" ||
        glyph == "mask") {
        const bool button = glyph == "button";
        QLinearGradient g(slice.topLeft(), slice.bottomLeft());
        // Only the button shades from a lightened face colour; the others run from ground to
        // groundBottom. A mask is partly transparent at 160 of 255, so what lies below it shows
        // through.
        g.setColorAt(0,
                     button ? c.face.lighter(130) : Alpha(c.ground, glyph == "mask" ? 160 : 255));
        g.setColorAt(1, button ? c.face : Alpha(c.groundBottom, glyph == "mask" ? 160 : 255));
        p.setPen(QPen(glyph == "input" ? c.line.darker(160) : c.face.lighter(150), 1));
        p.setBrush(g);
        // A one-pixel pen is centred on the path. The half-pixel inset puts it on whole pixels and
        // keeps it from being cut at the picture's edge or running into the next state's slice.
        p.drawRoundedRect(slice.adjusted(0.5, 0.5, -0.5, -0.5), button ? 3 : 2, button ? 3 : 2);
    } else if (glyph == "close") {
        Stroke(p, c, w);
        p.drawLine(r.topLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomLeft());
    } else if (glyph == "minimize") {
        Stroke(p, c, w);
        p.drawLine(QPointF(r.left(), r.bottom()), r.bottomRight());
    } else if (glyph == "maximize" || glyph == "fullscreen") {
        Stroke(p, c, w);
        p.drawRect(r);
    } else if (glyph == "restore" || glyph == "exitfull") {
        Stroke(p, c, w);
        // The front window is the lower left 70 %, and the polyline adds just the part of the rear
        // one that sticks out. With `r` 20 x 20 the front spans (0, 6) to (14, 20), and the line
        // runs (6, 6), (6, 0), (20, 0), (20, 14), (14, 14).
        p.drawRect(r.adjusted(0, r.height() * 0.3, -r.width() * 0.3, 0));
        p.drawPolyline(
            QPolygonF({QPointF(r.left() + r.width() * 0.3, r.top() + r.height() * 0.3),
                       QPointF(r.left() + r.width() * 0.3, r.top()), r.topRight(),
                       QPointF(r.right(), r.bottom() - r.height() * 0.3),
                       QPointF(r.right() - r.width() * 0.3, r.bottom() - r.height() * 0.3)}));
    } else if (glyph == "menu" || glyph == "list") {
        Stroke(p, c, w);
        // Lines at the top, middle and bottom. The real-valued height is multiplied first, so i /
        // 2 is not cut to a whole number.
        for (int i = 0; i < 3; ++i)
            p.drawLine(QPointF(r.left(), r.top() + r.height() * i / 2),
                       QPointF(r.right(), r.top() + r.height() * i / 2));
    } else if (glyph == "play" || glyph == "reverse") {
        Fill(p, c.line);
        if (glyph == "play")
            Triangle(p, r.topLeft(), r.bottomLeft(), QPointF(r.right(), r.center().y()));
        else
            Triangle(p, r.topRight(), r.bottomRight(), QPointF(r.left(), r.center().y()));
    } else if (glyph == "pause") {
        Fill(p, c.line);
        // Two bars of 35 % leave a gap of 30 % between them.
        p.drawRect(QRectF(r.left(), r.top(), r.width() * 0.35, r.height()));
        p.drawRect(QRectF(r.right() - r.width() * 0.35, r.top(), r.width() * 0.35, r.height()));
    } else if (glyph == "stop") {
        Fill(p, c.line);
        p.drawRect(
            r.adjusted(r.width() * 0.1, r.height() * 0.1, -r.width() * 0.1, -r.height() * 0.1));
    } else if (glyph == "next" || glyph == "prev") {
        Fill(p, c.line);
        const bool next = glyph == "next";
        const qreal bar = r.width() * 0.18;
        // The triangle gives up one and a half bar widths, which leaves half a bar as the gap. For
        // a width of 100 the bar is 18 wide: the "next" triangle ends at 73 and the bar starts at
        // 82.
        const QRectF t = next ? r.adjusted(0, 0, -bar * 1.5, 0) : r.adjusted(bar * 1.5, 0, 0, 0);
        if (next) {
            Triangle(p, t.topLeft(), t.bottomLeft(), QPointF(t.right(), t.center().y()));
            p.drawRect(QRectF(r.right() - bar, r.top(), bar, r.height()));
        } else {
            Triangle(p, t.topRight(), t.bottomRight(), QPointF(t.left(), t.center().y()));
            p.drawRect(QRectF(r.left(), r.top(), bar, r.height()));
        }
    } else if (glyph == "fast" || glyph == "slow") {
        Fill(p, c.line);
        const bool fast = glyph == "fast";
        // Two triangles in the halves of `r`, the tip of one touching the base of the other.
        const QRectF a(r.left(), r.top(), r.width() / 2, r.height());
        const QRectF b(r.center().x(), r.top(), r.width() / 2, r.height());
        for (const QRectF& t : {a, b}) {
            if (fast)
                Triangle(p, t.topLeft(), t.bottomLeft(), QPointF(t.right(), t.center().y()));
            else
                Triangle(p, t.topRight(), t.bottomRight(), QPointF(t.left(), t.center().y()));
        }
    } else if (glyph == "capture" || glyph == "concapture" || glyph == "camera") {
        Stroke(p, c, w);
        // The body fills the lower 80 % of `r`, so its middle lies 10 % below the centre of `r`,
        // where the lens goes. Both lens radii come from the width to keep it round.
        p.drawRoundedRect(r.adjusted(0, r.height() * 0.2, 0, 0), 2, 2);
        p.drawEllipse(QPointF(r.center().x(), r.center().y() + r.height() * 0.1), r.width() * 0.2,
                      r.width() * 0.2);
        // A short dash above the body tells this glyph from the single capture.
        if (glyph == "concapture")
            p.drawLine(QPointF(r.left(), r.top()), QPointF(r.left() + r.width() * 0.4, r.top()));
    } else if (glyph == "mute" || glyph == "sound" || glyph == "loud") {
        Speaker(p, r, c, glyph == "mute" ? 0 : (glyph == "sound" ? 1 : 2));
    } else if (glyph.startsWith("top")) {
        Stroke(p, c, w);
        p.drawLine(r.topLeft(), r.topRight());
        // The digit after "top" picks the level; without a number toInt gives 0. Level 0 has a dim
        // triangle, higher ones a triangle in the stroke colour, and level 2 also gets a base
        // line.
        const int level = glyph.mid(3).toInt();
        Fill(p, level == 0 ? c.face.lighter(160) : c.line);
        Triangle(p, QPointF(r.center().x(), r.top() + r.height() * 0.2),
                 QPointF(r.left() + r.width() * 0.15, r.bottom()),
                 QPointF(r.right() - r.width() * 0.15, r.bottom()));
        if (level == 2) {
            // Fill has removed the pen, so it has to be set again before this line.
            Stroke(p, c, w);
            p.drawLine(r.bottomLeft(), r.bottomRight());
        }
    } else if (glyph.startsWith("mode")) {
        Stroke(p, c, w);
        // The number after "mode" is the count of bars, spread evenly over the circle's width: for
        // 3 they stand at 1/4, 2/4 and 3/4.
        const int mode = glyph.mid(4).toInt();
        p.drawEllipse(r);
        for (int i = 0; i < mode; ++i)
            p.drawLine(
                QPointF(r.left() + r.width() * (i + 1) / (mode + 1), r.top() + r.height() * 0.3),
                QPointF(r.left() + r.width() * (i + 1) / (mode + 1),
                        r.bottom() - r.height() * 0.3));
    } else if (glyph == "zoom" || glyph == "search" || glyph == "zoomin" || glyph == "zoomout" ||
               glyph == "cursorzoom") {
        Stroke(p, c, w);
        const QRectF lens(r.left(), r.top(), r.width() * 0.7, r.height() * 0.7);
        p.drawEllipse(lens);
        // The corner of the lens's box lies outside the circle. A circle meets that diagonal about
        // 14.6 % in from the corner, so pulling the start in by 15 % lets the handle begin on the
        // rim.
        p.drawLine(lens.bottomRight() - QPointF(lens.width() * 0.15, lens.height() * 0.15),
                   r.bottomRight());
        // Every glyph here but "search" gets the minus. The next test adds the upright for
        // "zoomin" and "zoom", which makes a plus, so "zoomout" and "cursorzoom" keep the minus.
        if (glyph != "search")
            p.drawLine(QPointF(lens.left() + lens.width() * 0.25, lens.center().y()),
                       QPointF(lens.right() - lens.width() * 0.25, lens.center().y()));
        if (glyph == "zoomin" || glyph == "zoom")
            p.drawLine(QPointF(lens.center().x(), lens.top() + lens.height() * 0.25),
                       QPointF(lens.center().x(), lens.bottom() - lens.height() * 0.25));
    } else if (glyph == "fisheye" || glyph == "velund" || glyph == "auto") {
        Stroke(p, c, w);
        p.drawEllipse(r);
        // The inner ring is 40 % of the outer. "fisheye" and "auto" end up as the same picture;
        // "velund" gets a line across.
        p.drawEllipse(
            r.adjusted(r.width() * 0.3, r.height() * 0.3, -r.width() * 0.3, -r.height() * 0.3));
        if (glyph == "velund")
            p.drawLine(QPointF(r.left(), r.center().y()), QPointF(r.right(), r.center().y()));
    } else if (glyph.startsWith("grid")) {
        // The number counts cells, not columns: "grid9" gives a 3 x 3 grid. Rounding keeps an
        // inexact root from dropping to the next lower size; a count that is no square goes to the
        // nearest side, so 6 becomes 2 x 2.
        const int n = glyph.mid(4).toInt();
        Grid(p, r, static_cast<int>(std::lround(std::sqrt(static_cast<double>(n)))), c);
    } else if (glyph == "layout") {
        Grid(p, r, 2, c);
    } else if (glyph == "tools" || glyph == "settings") {
        Stroke(p, c, w);
        p.drawEllipse(
            r.adjusted(r.width() * 0.2, r.height() * 0.2, -r.width() * 0.2, -r.height() * 0.2));
        // Eight teeth, 45 degrees apart, from the ring's rim at 30 % of the width out to 50 %; for
        // a width of 20 they run from 6 to 10 pixels off the centre.
        for (int i = 0; i < 8; ++i) {
            const qreal a = i * M_PI / 4;
            p.drawLine(r.center() + QPointF(std::cos(a), std::sin(a)) * r.width() * 0.3,
                       r.center() + QPointF(std::cos(a), std::sin(a)) * r.width() * 0.5);
        }
    } else if (glyph == "open" || glyph == "folder") {
        Stroke(p, c, w);
        // The folder outline with its tab at the upper left; drawPolygon closes it along the
        // bottom.
        p.drawPolygon(QPolygonF({r.bottomLeft(), QPointF(r.left(), r.top() + r.height() * 0.15),
                                 QPointF(r.left() + r.width() * 0.4, r.top() + r.height() * 0.15),
                                 QPointF(r.left() + r.width() * 0.5, r.top() + r.height() * 0.3),
                                 QPointF(r.right(), r.top() + r.height() * 0.3), r.bottomRight()}));
    } else if (glyph == "add" || glyph == "delete" || glyph == "remove") {
        Stroke(p, c, w);
        // The minus alone is "delete", a second stroke makes "add", and a circle one pixel outside
        // `r` makes "remove".
        p.drawLine(QPointF(r.left(), r.center().y()), QPointF(r.right(), r.center().y()));
        if (glyph == "add")
            p.drawLine(QPointF(r.center().x(), r.top()), QPointF(r.center().x(), r.bottom()));
        if (glyph == "remove")
            p.drawEllipse(r.adjusted(-1, -1, 1, 1));
    } else if (glyph == "sync") {
        Stroke(p, c, w);
        // Two arcs of 150 degrees, from 30 to 180 and from 210 to 360, leave gaps of 30 degrees on
        // the right and the left.
        p.drawArc(r, 30 * 16, 150 * 16);
        p.drawArc(r, 210 * 16, 150 * 16);
    } else if (glyph == "language") {
        Stroke(p, c, w);
        p.drawEllipse(r);
        // The narrow ellipse, 40 % of the width, and the line below are the globe's meridian and
        // equator.
        p.drawEllipse(r.adjusted(r.width() * 0.3, 0, -r.width() * 0.3, 0));
        p.drawLine(QPointF(r.left(), r.center().y()), QPointF(r.right(), r.center().y()));
    } else if (glyph == "cut" || glyph == "merge" || glyph == "convert" || glyph == "stream" ||
               glyph == "keyboard") {
        Stroke(p, c, w);
        // These five glyphs share the rounded frame and differ in what is drawn inside; the last
        // branch is "keyboard".
        p.drawRoundedRect(r, 3, 3);
        if (glyph == "cut") {
            p.drawLine(r.topLeft(), r.bottomRight());
        } else if (glyph == "merge") {
            p.drawLine(QPointF(r.left(), r.top() + r.height() * 0.25), r.center());
            p.drawLine(QPointF(r.left(), r.bottom() - r.height() * 0.25), r.center());
            p.drawLine(r.center(), QPointF(r.right(), r.center().y()));
        } else if (glyph == "convert") {
            // Three quarters of a circle, open at the lower right.
            p.drawArc(
                r.adjusted(r.width() * 0.2, r.height() * 0.2, -r.width() * 0.2, -r.height() * 0.2),
                0, 270 * 16);
        } else if (glyph == "stream") {
            // Each arc's box is centred on the lower left corner of the frame, and only the
            // quarter from 0 to 90 degrees is drawn. The waves therefore stay inside the frame,
            // with radii of 25, 50 and 75 %.
            for (int i = 1; i <= 3; ++i)
                p.drawArc(
                    QRectF(r.left() - r.width() * 0.25 * i, r.bottom() - r.height() * 0.25 * i,
                           r.width() * 0.5 * i, r.height() * 0.5 * i),
                    0, 90 * 16);
        } else {
            // Strokes one pixel long with round caps look like dots, here three keys in a row.
            for (int i = 1; i < 4; ++i)
                p.drawLine(QPointF(r.left() + r.width() * i / 4, r.center().y()),
                           QPointF(r.left() + r.width() * i / 4 + 1, r.center().y()));
        }
    } else if (glyph == "check" || glyph == "check_on" || glyph == "radio" || glyph == "radio_on") {
        const bool radio = glyph.startsWith("radio");
        // The box fills the slice but for one pixel, unlike the glyphs that are laid out in `r`,
        // since the picture is the whole indicator.
        const QRectF box = slice.adjusted(1, 1, -1, -1);
        p.setPen(QPen(c.line.darker(130), 1));
        p.setBrush(c.ground);
        if (radio)
            p.drawEllipse(box);
        else
            p.drawRect(box);
        if (glyph.endsWith("_on")) {
            if (radio) {
                Fill(p, c.accent);
                // Taking 28 % off each side leaves a dot of 44 % of the circle.
                p.drawEllipse(box.adjusted(box.width() * 0.28, box.height() * 0.28,
                                           -box.width() * 0.28, -box.height() * 0.28));
            } else {
                // The ground brush set for the box is still active, but drawPolyline never fills.
                // A slice of 16 pixels has a box of 14 and a mark 2 wide.
                p.setPen(QPen(c.accent, std::max(1.5, box.width() / 7)));
                p.drawPolyline(QPolygonF(
                    {QPointF(box.left() + box.width() * 0.2, box.center().y()),
                     QPointF(box.left() + box.width() * 0.42, box.bottom() - box.height() * 0.22),
                     QPointF(box.right() - box.width() * 0.18, box.top() + box.height() * 0.22)}));
            }
        }
    } else if (glyph == "tick") {
        // The colour is fixed, so neither the state nor "light" changes this mark.
        p.setPen(QPen(QColor(57, 72, 88), std::max(1.5, slice.height() / 6)));
        p.drawPolyline(QPolygonF({QPointF(slice.left() + slice.width() * 0.25, slice.center().y()),
                                  QPointF(slice.center().x() - 1, slice.bottom() - 2),
                                  QPointF(slice.right() - slice.width() * 0.2, slice.top() + 2)}));
    } else if (glyph == "dropdown" || glyph == "up" || glyph == "down" || glyph == "arrowup" ||
               glyph == "arrowdown" || glyph == "arrowleft" || glyph == "arrowright") {
        Fill(p, c.line);
        // "up" and "down" use a fixed 7 x 4 arrow whatever the slice's size; the others scale with
        // `r`. "dropdown", "down" and "arrowdown" reach the last branch below and point down.
        const QRectF a = (glyph == "up" || glyph == "down")
                             ? QRectF(slice.center().x() - 3.5, slice.center().y() - 2, 7, 4)
                             : r;
        if (glyph == "up" || glyph == "arrowup")
            Triangle(p, a.bottomLeft(), a.bottomRight(), QPointF(a.center().x(), a.top()));
        else if (glyph == "arrowleft")
            Triangle(p, a.topRight(), a.bottomRight(), QPointF(a.left(), a.center().y()));
        else if (glyph == "arrowright")
            Triangle(p, a.topLeft(), a.bottomLeft(), QPointF(a.right(), a.center().y()));
        else
            Triangle(p, a.topLeft(), a.topRight(), QPointF(a.center().x(), a.bottom()));
    } else if (glyph == "pointerleft" || glyph == "pointerright") {
        // A rule across the panel with a notch pointing up at the left or the right button
        // above it.
        p.setPen(QPen(QColor(214, 214, 214), 1));
        // The rule comes first so that the notch covers it along its base.
        p.drawLine(QPointF(slice.left(), slice.bottom() - 0.5),
                   QPointF(slice.right(), slice.bottom() - 0.5));
        // In a slice of 100 x 10 the left notch has its tip at x = 28 and its base from 21 to 35.
        const qreal x = slice.left() + slice.width() * (glyph == "pointerleft" ? 0.28 : 0.72);
        const qreal half = slice.height() * 0.7;
        Fill(p, c.face);
        Triangle(p, QPointF(x - half, slice.bottom()), QPointF(x + half, slice.bottom()),
                 QPointF(x, slice.top() + 1));
    } else if (glyph == "prompt") {
        // A blue disc with a white "i" made of a dot and a bar. For a side of 100 the dot is
        // centred at 27 with radius 7, and the bar runs from 40 to 78.
        Fill(p, QColor(33, 150, 214));
        p.drawEllipse(slice.adjusted(1, 1, -1, -1));
        Fill(p, Qt::white);
        p.drawEllipse(QPointF(slice.center().x(), slice.top() + slice.height() * 0.27), m * 0.07,
                      m * 0.07);
        p.drawRoundedRect(QRectF(slice.center().x() - m * 0.06, slice.top() + slice.height() * 0.4,
                                 m * 0.12, slice.height() * 0.38),
                          1, 1);
    } else if (glyph == "thumb" || glyph == "frame" || glyph == "lock" || glyph == "key" ||
               glyph == "drag" || glyph == "dragmany" || glyph == "hint") {
        // "key" is laid over a picture: only a small open padlock in its corner is painted.
        const bool key = glyph == "key";
        const QRectF lock = key ? QRectF(slice.left() + 4, slice.top() + 6, slice.width() * 0.3,
                                         slice.height() * 0.4)
                                : r;
        if (!key) {
            p.setPen(QPen(QColor(60, 90, 104), 1));
            // "frame" has no filling, so a picture under it stays visible; the others get a dark
            // plate.
            p.setBrush(glyph == "frame" ? QBrush(Qt::NoBrush) : QBrush(QColor(10, 38, 50)));
            p.drawRect(slice.adjusted(0.5, 0.5, -0.5, -0.5));
        }
        // A second sheet set in from the top left, for several items. It relies on the pen and
        // brush set just above.
        if (glyph == "dragmany")
            p.drawRect(slice.adjusted(4.5, 4.5, -0.5, -0.5));
        if (glyph == "thumb" || glyph == "drag" || glyph == "dragmany" || glyph == "hint") {
            Fill(p, QColor(60, 90, 104));
            Triangle(p, QPointF(r.left() + r.width() * 0.25, r.top()),
                     QPointF(r.left() + r.width() * 0.25, r.bottom()),
                     QPointF(r.right() - r.width() * 0.1, r.center().y()));
        } else if (glyph == "lock" || glyph == "key") {
            p.setPen(QPen(QColor(230, 180, 40), key ? 2 : w));
            p.setBrush(Qt::NoBrush);
            // An open shackle: the file can be decrypted.
            const qreal lift = key ? lock.height() * 0.25 : 0;
            // The upper half of an ellipse. For "key" it is raised by a quarter of the lock's
            // height: 10 pixels for a lock 40 high.
            p.drawArc(QRectF(lock.center().x() - lock.width() * 0.25, lock.top() - lift,
                             lock.width() * 0.5, lock.height() * 0.6),
                      0, 180 * 16);
            Fill(p, QColor(230, 180, 40));
            p.drawRect(QRectF(lock.left() + lock.width() * 0.15, lock.center().y(),
                              lock.width() * 0.7, lock.height() * 0.5));
        }
    } else {
        // A misspelt glyph is reported but does not stop the run: the image is still written, with
        // an empty square in its place.
        std::fprintf(stderr, "unknown glyph %s\n", qPrintable(glyph));
        Stroke(p, c, w);
        p.drawRect(r);
    }
}

// One entry of the list. ParseLine fills the first five members by position, so their order must
// match the order of the fields in a line.
struct ImageLine {
    QString file;
    int width = 0;
    int height = 0;
    QString layout;
    QString glyph;
    bool lightGround = false;
    // Counted per slice, not for the whole picture.
    int captionRows = 0;
};

// Reads one line of the list; false when a field is missing or unknown.
bool ParseLine(const QString& line, ImageLine* out)
{
    // Repeated spaces count as one separator, but a tab does not separate, and a file name cannot
    // contain a space.
    const QStringList f = line.split(' ', Qt::SkipEmptyParts);
    if (f.size() < 5)
        return false;
    *out = {f[0], f[1].toInt(), f[2].toInt(), f[3], f[4]};
    // The options may come in any order. An unknown word or a caption that is no number refuses
    // the line. Layout and glyph are not checked here.
    for (int i = 5; i < f.size(); ++i) {
        bool ok = true;
        if (f[i] == "light")
            out->lightGround = true;
        else if (f[i].startsWith("caption="))
            out->captionRows = f[i].mid(8).toInt(&ok);
        else
            ok = false;
        if (!ok)
            return false;
    }
    // toInt gives 0 for text that is no number, so a malformed width or height is refused here
    // too.
    return out->width > 0 && out->height > 0 && out->captionRows >= 0;
}

// Paints one slice per state from top to bottom and saves the picture as PNG. False means that the
// caption leaves no room or that the file could not be written.
bool DrawImage(const ImageLine& entry, const QString& outputFolder)
{
    const QString& layout = entry.layout;
    // A layout other than s3 and s4 is read by its first letter as a single state.
    const QString states = layout == "s3" ? "nhp" : layout == "s4" ? "nhpd" : layout.left(1);
    // Whole-number division: a height of 100 in three states gives slices of 33 and leaves the
    // last row transparent. If the height is smaller than the number of states the slice is 0,
    // which the next test refuses even without a caption.
    const int sliceHeight = entry.height / static_cast<int>(states.size());
    if (entry.captionRows >= sliceHeight) {
        std::fprintf(stderr, "%s: the caption takes the whole picture\n", qPrintable(entry.file));
        return false;
    }
    QImage image(entry.width, entry.height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so the parts left unpainted, such as caption rows, need
    // this.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < states.size(); ++i) {
        // The step is the full slice and only the drawing area is shortened. For a height of 120,
        // s4 and caption=10 the slices start at 0, 30, 60 and 90, each is drawn 20 high, and its
        // last 10 rows stay empty.
        const QRectF slice(0, i * sliceHeight, entry.width, sliceHeight - entry.captionRows);
        const Palette palette = StatePalette(states[i].toLatin1(), entry.lightGround);
        if (entry.glyph.contains('+')) {  // "button+play": a glyph on a button face
            // Parts are drawn from left to right, each over the one before.
            for (const QString& part : entry.glyph.split('+'))
                DrawGlyph(painter, part, slice, palette);
        } else {
            DrawGlyph(painter, entry.glyph, slice, palette);
        }
    }
    // The painter has to finish with the image before it is saved.
    painter.end();
    const QString path = outputFolder + "/" + entry.file;
    // The file field may name subfolders, which are created as needed.
    QDir().mkpath(QFileInfo(path).absolutePath());
    return image.save(path, "PNG");
}

}  // namespace

// Returns 2 for wrong arguments and 1 for an unreadable list, a bad line or an image that failed.
// It stops at the first such failure; images already written stay.
int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <image list> <output folder>\n", argv[0]);
        return 2;
    }
    QFile list(QString::fromLocal8Bit(argv[1]));
    if (!list.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    const QString output = QString::fromLocal8Bit(argv[2]);
    QTextStream in(&list);
    int lineNumber = 0;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        // Counted before blank and "#" lines are skipped, so the number in a message matches the
        // line in the list.
        ++lineNumber;
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        ImageLine image;
        if (!ParseLine(line, &image)) {
            std::fprintf(stderr,
                         "%s:%d: expected <file> <width> <height> <layout> <glyph> [light] "
                         "[caption=<rows>]\n",
                         argv[1], lineNumber);
            return 1;
        }
        if (!DrawImage(image, output)) {
            std::fprintf(stderr, "cannot draw %s\n", qPrintable(image.file));
            return 1;
        }
    }
    return 0;
}
