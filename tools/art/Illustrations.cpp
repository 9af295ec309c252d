/*
 * Paints small pictures (gifts, animated expressions, chat faces, card symbols, icons) onto a
 * Canvas by stacking simple shapes from back to front. Shapes Canvas has no call for are given to
 * paint as a test that says whether a point lies inside. Positions are mostly fractions of the
 * canvas or of a given box, so pictures scale, while some rims and strokes have fixed widths. The
 * animated pictures derive the whole scene from the phase t, laid out for 0 to 1, and keep nothing
 * between calls, so frames can be drawn in any order.
 */
#include "Illustrations.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Palette.h"

namespace art {
namespace {

constexpr float kPi = 3.14159265f;
constexpr Rgba kOutline{60, 35, 25};

// Scales the three colour channels and leaves alpha alone. The clamp comes before the cast because
// converting a float outside 0 to 255 to a byte is undefined. Red 215 at 0.8 becomes 172.
Rgba shadeOf(Rgba c, float f) {
    auto d = [f](std::uint8_t v) { return static_cast<std::uint8_t>(std::clamp(v * f, 0.0f, 255.0f)); };
    return {d(c.r), d(c.g), d(c.b), c.a};
}
// Replaces the alpha with a fraction of 255, rounded down, so 0.5 gives 127. The clamp lets
// callers pass a fade that starts above 1, as drawKiss does with 1.1.
Rgba withAlpha(Rgba c, float a) { return {c.r, c.g, c.b, static_cast<std::uint8_t>(std::clamp(a, 0.0f, 1.0f) * 255)}; }

// An ellipse with a darker rim: the look every round part of the illustrations shares.
void blob(Canvas& c, float cx, float cy, float rx, float ry, Rgba fill, float rim = 1.5f) {
    // The dark ellipse has the full size and the fill is inset by rim, so the outline never widens
    // the shape. The 0.5 floor keeps the inner radii positive when a part is smaller than its rim.
    c.ellipse(cx, cy, rx, ry, shadeOf(fill, 0.55f));
    c.ellipse(cx, cy, std::max(0.5f, rx - rim), std::max(0.5f, ry - rim), fill);
}

// Projects the point onto the segment and clamps the position t to the two ends, so points past an
// end measure to that end. For (0,0) to (10,0) and the point (13,4), t is 1.3, clamped to 1, and
// the distance is 5. Here len is the squared length; when it is zero, t stays 0 and the result is
// the distance to the single point.
float segmentDistance(float x, float y, float x0, float y0, float x1, float y1) {
    const float dx = x1 - x0, dy = y1 - y0, len = dx * dx + dy * dy;
    const float t = len > 0 ? std::clamp(((x - x0) * dx + (y - y0) * dy) / len, 0.0f, 1.0f) : 0;
    return std::hypot(x0 + t * dx - x, y0 + t * dy - y);
}

}  // namespace

// Even-odd test: casts a ray towards larger x and flips the answer at each edge it crosses.
// Because one end must be above y and the other not, horizontal edges are skipped, which also
// keeps the division from seeing a zero, and a shared vertex is not counted twice. In a square
// from 0 to 10, the point (5,5) crosses just the right edge, so it is inside.
bool insidePolygon(float x, float y, const float* px, const float* py, int n) {
    bool in = false;
    // j trails i by one vertex and starts at the last, which closes the outline without repeating
    // the first point. With n of 0 the loop does not run and the answer is false.
    for (int i = 0, j = n - 1; i < n; j = i++)
        if ((py[i] > y) != (py[j] > y) && x < (px[j] - px[i]) * (y - py[i]) / (py[j] - py[i]) + px[i]) in = !in;
    return in;
}

// The lambda copies the two pointers, not the vertices, so the arrays must stay alive for as long
// as paint uses the test. The callers here pass local arrays.
void polygon(Canvas& c, const float* px, const float* py, int n, Rgba colour) {
    c.paint([=](float x, float y) { return insidePolygon(x, y, px, py, n); }, colour);
}

void line(Canvas& c, float x0, float y0, float x1, float y1, float width, Rgba colour) {
    // Half the width on either side of the segment gives the full stroke. Measuring by distance
    // also rounds the ends, which therefore reach width / 2 beyond the given points.
    c.paint([=](float x, float y) { return segmentDistance(x, y, x0, y0, x1, y1) <= width / 2; }, colour);
}

void heart(Canvas& c, float cx, float cy, float size, Rgba colour) {
    c.paint(
        [=](float x, float y) {
            // The classic heart curve, scaled to `size` across.
            const float u = (x - cx) / (size * 0.55f), v = -(y - cy) / (size * 0.55f) + 0.2f;
            // A point is inside when (u² + v² - 1)³ <= u²v³. v was negated because canvas y grows
            // downwards while the lobes lie at positive v. At the centre u is 0 and v is 0.2, so
            // the left side is about -0.88 and the point is filled.
            const float a = u * u + v * v - 1;
            return a * a * a - u * u * v * v * v <= 0;
        },
        colour);
}

// ---- gifts -----------------------------------------------------------------------------

void drawFlower(Canvas& c) {
    const float w = static_cast<float>(c.width()), h = static_cast<float>(c.height());
    // Stems under a paper cone, three blooms above it.
    for (float dx : {-0.14f, 0.0f, 0.14f}) line(c, w * (0.5f + dx), h * 0.38f, w * 0.5f, h * 0.8f, w * 0.05f, Rgba{50, 140, 60});
    c.ellipse(w * 0.3f, h * 0.55f, w * 0.1f, h * 0.05f, Rgba{70, 170, 70});
    c.ellipse(w * 0.7f, h * 0.55f, w * 0.1f, h * 0.05f, Rgba{70, 170, 70});
    // The cone goes on after the stems and leaves because it has to hide the point at 0.8h where
    // the three stems meet.
    const float conePx[] = {w * 0.26f, w * 0.74f, w * 0.56f, w * 0.44f};
    const float conePy[] = {h * 0.56f, h * 0.56f, h * 0.97f, h * 0.97f};
    polygon(c, conePx, conePy, 4, Rgba{250, 235, 190});
    line(c, w * 0.3f, h * 0.62f, w * 0.7f, h * 0.62f, 2, Rgba{220, 190, 130});
    c.roundRect(w * 0.42f, h * 0.7f, w * 0.16f, h * 0.08f, 3, Rgba{220, 40, 80});
    // The middle bloom comes last so that it lies over the two side ones where they overlap.
    const struct {
        float x, y, r;
        Rgba petal;
    } blooms[] = {{0.32f, 0.34f, 0.16f, {235, 60, 100}}, {0.68f, 0.34f, 0.16f, {240, 110, 150}}, {0.5f, 0.22f, 0.18f, {220, 30, 70}}};
    for (const auto& b : blooms) {
        const float bx = w * b.x, by = h * b.y, r = w * b.r;
        // Six petals stand 60 degrees apart. Each has radius r/2 and its centre r/2 out, so the
        // bloom reaches exactly r. On a canvas 100 wide the first bloom has r = 16, with petals of
        // radius 8 placed 8 from its centre.
        for (int k = 0; k < 6; ++k) {
            const float a = k * kPi / 3;
            blob(c, bx + r * 0.5f * std::cos(a), by + r * 0.5f * std::sin(a), r * 0.5f, r * 0.5f, b.petal, 1);
        }
        // The yellow centre is painted after the petals to cover the spot where they run together.
        c.circle(bx, by, r * 0.3f, Rgba{255, 210, 80});
    }
}

void drawEgg(Canvas& c) {
    const float w = static_cast<float>(c.width()), h = static_cast<float>(c.height());
    c.ellipse(w * 0.5f, h * 0.9f, w * 0.28f, h * 0.05f, Rgba{0, 0, 0, 60});
    c.paint(
        [=](float x, float y) {
            // Narrower at the top: the width shrinks with the height.
            const float v = (y - h * 0.52f) / (h * 0.4f);
            // Above the centre v is negative and the width shrinks by up to 18 percent; below it
            // min gives 0 and the full width stays. At v = -0.5 the factor is 1 - 0.09, so rx is
            // 0.273w instead of 0.3w.
            const float rx = w * 0.3f * (1 - 0.18f * std::min(0.0f, v) * -1);
            const float u = (x - w * 0.5f) / rx;
            return u * u + v * v <= 1;
        },
        Rgba{170, 140, 100});
    // The same outline with both radii smaller by 0.02 of the canvas leaves the darker egg showing
    // as a rim. The taper here must match the one above or the rim becomes uneven.
    c.paint(
        [=](float x, float y) {
            const float v = (y - h * 0.52f) / (h * 0.38f);
            const float rx = w * 0.28f * (1 - 0.18f * std::min(0.0f, v) * -1);
            const float u = (x - w * 0.5f) / rx;
            return u * u + v * v <= 1;
        },
        Rgba{250, 240, 220});
    // Both overlays are partly transparent, so the shell colour shows through the shading at the
    // lower right and the highlight at the upper left.
    c.ellipse(w * 0.56f, h * 0.6f, w * 0.17f, h * 0.24f, Rgba{230, 215, 185, 140});
    c.ellipse(w * 0.4f, h * 0.34f, w * 0.05f, h * 0.09f, Rgba{255, 255, 255, 220});
}

void drawCar(Canvas& c) {
    const float w = static_cast<float>(c.width()), h = static_cast<float>(c.height());
    const Rgba body{215, 35, 40};
    // Cabin, then the long low body, windows, lights and the two wheels.
    const float cabinPx[] = {w * 0.28f, w * 0.42f, w * 0.66f, w * 0.78f};
    const float cabinPy[] = {h * 0.56f, h * 0.36f, h * 0.36f, h * 0.56f};
    polygon(c, cabinPx, cabinPy, 4, shadeOf(body, 0.8f));
    const float glassPx[] = {w * 0.34f, w * 0.44f, w * 0.53f, w * 0.53f};
    const float glassPy[] = {h * 0.55f, h * 0.4f, h * 0.4f, h * 0.55f};
    polygon(c, glassPx, glassPy, 4, Rgba{150, 210, 245});
    // The gap between the two panes, from 0.53w to 0.56w, lets the cabin colour show as a pillar.
    const float glass2Px[] = {w * 0.56f, w * 0.56f, w * 0.645f, w * 0.72f};
    const float glass2Py[] = {h * 0.55f, h * 0.4f, h * 0.4f, h * 0.55f};
    polygon(c, glass2Px, glass2Py, 4, Rgba{150, 210, 245});
    // The body starts at 0.53h, above the lower edges of the cabin (0.56h) and the panes (0.55h),
    // so painting it later hides those edges.
    c.roundRect(w * 0.04f, h * 0.53f, w * 0.92f, h * 0.2f, h * 0.08f, shadeOf(body, 0.6f));
    c.roundRect(w * 0.05f, h * 0.54f, w * 0.9f, h * 0.17f, h * 0.07f, body);
    c.roundRect(w * 0.1f, h * 0.57f, w * 0.8f, h * 0.03f, 1, Rgba{255, 255, 255, 110});
    c.roundRect(w * 0.86f, h * 0.57f, w * 0.08f, h * 0.05f, 2, Rgba{255, 240, 150});
    c.roundRect(w * 0.05f, h * 0.58f, w * 0.05f, h * 0.05f, 2, Rgba{255, 120, 60});
    // The wheel centres sit on the lower edge of the body, 0.53h + 0.2h = 0.73h. The radii come
    // from the height alone, so the wheels stay round on a canvas that is not square.
    for (float x : {0.25f, 0.76f}) {
        c.circle(w * x, h * 0.73f, h * 0.12f, Rgba{30, 30, 35});
        c.circle(w * x, h * 0.73f, h * 0.06f, Rgba{190, 190, 200});
    }
}

void drawHouse(Canvas& c) {
    const float w = static_cast<float>(c.width()), h = static_cast<float>(c.height());
    // Painted before the roof, which must cover its foot. The roof edge passes the chimney's sides
    // at about 0.24h and 0.33h, both above its bottom at 0.36h.
    c.roundRect(w * 0.64f, h * 0.14f, w * 0.1f, h * 0.22f, 1, Rgba{140, 70, 50});  // chimney
    c.roundRect(w * 0.16f, h * 0.46f, w * 0.68f, h * 0.46f, 2, Rgba{200, 170, 120});
    c.roundRect(w * 0.18f, h * 0.47f, w * 0.64f, h * 0.43f, 2, Rgba{250, 230, 190});
    const float roofPx[] = {w * 0.06f, w * 0.5f, w * 0.94f};
    const float roofPy[] = {h * 0.5f, h * 0.12f, h * 0.5f};
    polygon(c, roofPx, roofPy, 3, Rgba{150, 30, 30});
    const float roofInPx[] = {w * 0.12f, w * 0.5f, w * 0.88f};
    const float roofInPy[] = {h * 0.47f, h * 0.17f, h * 0.47f};
    polygon(c, roofInPx, roofInPy, 3, Rgba{210, 60, 50});
    c.roundRect(w * 0.42f, h * 0.62f, w * 0.17f, h * 0.3f, 2, Rgba{130, 75, 40});
    // The added 0.5 keeps the knob visible on a small canvas, where 0.015w alone would be a
    // fraction of a pixel.
    c.circle(w * 0.55f, h * 0.78f, w * 0.015f + 0.5f, kGold);
    for (float x : {0.23f, 0.65f}) {
        c.roundRect(w * x, h * 0.58f, w * 0.13f, h * 0.13f, 1, Rgba{120, 90, 60});
        // The pane is inset by 1.5 on each side, hence the 3 taken off both sizes. This leaves a
        // positive width only when the canvas is at least 24 wide.
        c.roundRect(w * x + 1.5f, h * 0.58f + 1.5f, w * 0.13f - 3, h * 0.13f - 3, 1, Rgba{150, 210, 245});
    }
    c.roundRect(w * 0.3f, h * 0.35f, w * 0.14f, h * 0.1f, 1, Rgba{255, 230, 150});
}

void drawPlane(Canvas& c) {
    const float w = static_cast<float>(c.width()), h = static_cast<float>(c.height());
    // Side view, nose to the right: the far wing, the body, the near wing and the tail fin.
    const float farPx[] = {w * 0.42f, w * 0.58f, w * 0.66f, w * 0.55f};
    const float farPy[] = {h * 0.5f, h * 0.5f, h * 0.22f, h * 0.22f};
    // The far wing points up and is painted before the body, which covers its root; the near wing
    // points down and is painted after it. This order alone gives the depth.
    polygon(c, farPx, farPy, 4, Rgba{150, 160, 180});
    const float finPx[] = {w * 0.08f, w * 0.2f, w * 0.3f, w * 0.16f};
    const float finPy[] = {h * 0.22f, h * 0.22f, h * 0.5f, h * 0.5f};
    polygon(c, finPx, finPy, 4, Rgba{40, 100, 200});
    c.paint(
        [=](float x, float y) {
            const float u = (x - w * 0.5f) / (w * 0.45f), v = (y - h * 0.55f) / (h * 0.11f);
            // The nose half is a plain ellipse ending at u = 1. Behind the middle u² counts for
            // only 0.6, so the body tapers more slowly there and would close at about u = -1.29.
            return u * u * (u > 0 ? 1.0f : 0.6f) + v * v <= 1;
        },
        Rgba{110, 120, 140});
    // A slightly smaller copy of the body leaves the darker one visible as an outline, so the 0.6
    // factor has to be the same in both.
    c.paint(
        [=](float x, float y) {
            const float u = (x - w * 0.5f) / (w * 0.44f), v = (y - h * 0.55f) / (h * 0.095f);
            return u * u * (u > 0 ? 1.0f : 0.6f) + v * v <= 1;
        },
        Rgba{240, 242, 248});
    c.roundRect(w * 0.12f, h * 0.58f, w * 0.8f, h * 0.03f, 1, Rgba{40, 100, 200});
    for (int k = 0; k < 6; ++k) c.circle(w * (0.34f + 0.08f * k), h * 0.52f, w * 0.018f + 0.4f, Rgba{60, 130, 210});
    c.ellipse(w * 0.9f, h * 0.53f, w * 0.04f, h * 0.035f, Rgba{60, 130, 210});
    const float nearPx[] = {w * 0.4f, w * 0.6f, w * 0.5f, w * 0.3f};
    const float nearPy[] = {h * 0.6f, h * 0.6f, h * 0.9f, h * 0.9f};
    polygon(c, nearPx, nearPy, 4, Rgba{190, 200, 215});
    line(c, w * 0.32f, h * 0.89f, w * 0.5f, h * 0.89f, 2, Rgba{40, 100, 200});
}

// ---- expressions -------------------------------------------------------------------------

void drawKiss(Canvas& c, float t) {
    const float w = static_cast<float>(c.width()), h = static_cast<float>(c.height());
    // Two full beats fit into t from 0 to 1, swinging the size between 0.88 and 1.12. A whole
    // number of beats makes the last frame join the first.
    const float pulse = 1 + 0.12f * std::sin(t * kPi * 4);
    const float cx = w * 0.5f, cy = h * 0.62f, lw = w * 0.34f * pulse, lh = h * 0.16f * pulse;
    // Lips: two rounded halves with a dark parting line.
    c.paint(
        [=](float x, float y) {
            const float u = (x - cx) / lw, v = (y - cy) / lh;
            if (v < 0) {
                // The bump pushes the upper lip down around the middle to form the notch. At u = 0
                // the lip reaches up to v = -0.44, but at u = 0.3, where the bump has nearly gone,
                // to about -0.73.
                const float dip = 0.35f * std::exp(-u * u * 30);
                return u * u + (v - dip) * (v - dip) * 1.6f <= 1 && std::fabs(u) <= 1;
            }
            // The weight of 0.8 makes the lower lip fuller than a plain ellipse, reaching v = 1.12
            // at the middle.
            return u * u + v * v * 0.8f <= 1;
        },
        Rgba{200, 20, 50});
    c.ellipse(cx - lw * 0.35f, cy - lh * 0.45f, lw * 0.2f, lh * 0.18f, Rgba{255, 140, 160, 200});
    line(c, cx - lw * 0.85f, cy, cx + lw * 0.85f, cy, 1.6f, Rgba{110, 0, 20});
    // Hearts rising from the lips, larger and fainter as they go.
    for (int k = 0; k < 3; ++k) {
        // The hearts run a third of a cycle apart, and fmod sends each back to the lips when it
        // reaches the top. With t = 0.5 and k = 2 the sum is 1.17, so s is 0.17.
        const float s = std::fmod(t + k / 3.0f, 1.0f);
        const float hx = cx + (k - 1) * w * 0.24f + std::sin(s * kPi * 2 + k) * w * 0.04f;
        // The alpha starts at 1.1, so the clamp in withAlpha holds the heart fully opaque until s
        // is about 0.14. It then fades towards 0.4 while the size grows from 0.12w to 0.22w.
        heart(c, hx, cy - h * 0.2f - s * h * 0.38f, w * (0.12f + 0.1f * s), withAlpha(Rgba{240, 60, 110}, 1.1f - s * 0.7f));
    }
}

void drawDog(Canvas& c, float t) {
    const float w = static_cast<float>(c.width()), h = static_cast<float>(c.height());
    const float bob = std::sin(t * kPi * 4) * h * 0.03f, flap = std::sin(t * kPi * 4) * 0.12f;
    const Rgba fur{190, 130, 70}, ear{120, 70, 35};
    // The bob is part of cy, and the other parts are placed from cy, so the head moves as one
    // piece. A new part should be placed the same way.
    const float cx = w * 0.5f, cy = h * 0.52f + bob;
    // The ears are painted before the head so that it covers their inner edges.
    for (int side : {-1, 1}) {
        const float ex = cx + side * w * 0.32f, ey = cy - h * 0.12f;
        c.paint(
            [=](float x, float y) {
                // Multiplying by side mirrors the tilt, so both ears swing out and in together.
                // The next lines turn the offset into the ear's own axes, where a plain ellipse
                // test is enough.
                const float a = side * (0.35f + flap);
                const float dx = x - ex, dy = y - ey;
                const float u = (dx * std::cos(a) + dy * std::sin(a)) / (w * 0.12f);
                const float v = (-dx * std::sin(a) + dy * std::cos(a)) / (h * 0.26f);
                return u * u + v * v <= 1;
            },
            ear);
    }
    blob(c, cx, cy, w * 0.3f, h * 0.3f, fur);
    c.ellipse(cx, cy + h * 0.12f, w * 0.17f, h * 0.13f, Rgba{245, 225, 190});
    for (int side : {-1, 1}) {
        c.circle(cx + side * w * 0.12f, cy - h * 0.06f, w * 0.05f, kWhite);
        c.circle(cx + side * w * 0.12f, cy - h * 0.05f, w * 0.03f, kInk);
    }
    c.ellipse(cx, cy + h * 0.06f, w * 0.06f, h * 0.04f, kInk);
    // The tongue goes in and out.
    const float tongue = 0.06f + 0.06f * (0.5f + 0.5f * std::sin(t * kPi * 6));
    // The centre drops by half of tongue while the radius grows by all of it, so the tip moves
    // from 0.29h to 0.38h below the head's centre. The mouth line follows and crosses the tongue.
    c.ellipse(cx, cy + h * (0.2f + tongue / 2), w * 0.05f, h * tongue, Rgba{235, 90, 110});
    line(c, cx - w * 0.08f, cy + h * 0.17f, cx + w * 0.08f, cy + h * 0.17f, 1.4f, kOutline);
}

void drawPistol(Canvas& c, float t) {
    const float w = static_cast<float>(c.width()), h = static_cast<float>(c.height());
    // Fires on the third frame of ten: the flash, then the pistol kicks back and settles.
    const float fire = std::clamp(1 - std::fabs(t - 0.25f) * 6, 0.0f, 1.0f);
    // Both values are triangles clamped to 0 to 1. The flash peaks at t = 0.25 and is gone by
    // about 0.42; the kick peaks at 0.3 and settles at 0.55, so it outlasts the flash.
    const float kick = std::clamp(1 - std::fabs(t - 0.3f) * 4, 0.0f, 1.0f);
    // This offset goes into each coordinate of the pistol and the flash. A part added without it
    // would stay behind during the kick. The smoke leaves it out and drifts on its own.
    const float ox = -kick * w * 0.06f, oy = -kick * h * 0.04f;
    const Rgba steel{80, 85, 95}, dark{40, 42, 48};
    c.roundRect(w * 0.18f + ox, h * 0.3f + oy, w * 0.62f, h * 0.17f, 3, dark);
    c.roundRect(w * 0.19f + ox, h * 0.31f + oy, w * 0.6f, h * 0.13f, 3, steel);
    c.roundRect(w * 0.22f + ox, h * 0.33f + oy, w * 0.5f, h * 0.03f, 1, Rgba{150, 155, 165});
    const float gripPx[] = {w * 0.2f + ox, w * 0.38f + ox, w * 0.34f + ox, w * 0.14f + ox};
    const float gripPy[] = {h * 0.45f + oy, h * 0.45f + oy, h * 0.84f + oy, h * 0.84f + oy};
    polygon(c, gripPx, gripPy, 4, Rgba{110, 65, 35});
    // The trigger guard is a ring from 0.05w to 0.08w in radius, cut off above 0.46h so that it
    // does not show over the barrel.
    c.paint([=](float x, float y) {
        const float d = std::hypot(x - (w * 0.42f + ox), y - (h * 0.5f + oy));
        return d <= w * 0.08f && d >= w * 0.05f && y > h * 0.46f + oy;
    }, dark);
    // After the shot a puff of smoke rises from the muzzle and thins out.
    if (t > 0.3f) {
        // Rescales the time after the shot to 0 to 1. The puffs climb and grow from 0.04w to 0.09w
        // in radius while their alpha falls from 0.8 to 0.2.
        const float s = (t - 0.3f) / 0.7f;
        for (int k = 0; k < 3; ++k)
            c.circle(w * (0.84f + 0.03f * k), h * (0.3f - 0.22f * s - 0.06f * k), w * (0.04f + 0.05f * s),
                     withAlpha(Rgba{200, 200, 205}, 0.8f - 0.6f * s));
    }
    if (fire > 0) {
        const float fx = w * 0.88f + ox, fy = h * 0.38f + oy, r = w * 0.2f * fire;
        c.paint(
            [=](float x, float y) {
                const float dx = x - fx, dy = y - fy, d = std::hypot(dx, dy);
                // |cos 4θ| peaks eight times in a full turn, which gives a star with eight points.
                // Its edge runs between 0.55r in the notches and r at the tips.
                return d <= r * (0.55f + 0.45f * std::fabs(std::cos(std::atan2(dy, dx) * 4)));
            },
            Rgba{255, 170, 40});
        c.circle(fx, fy, r * 0.45f, Rgba{255, 245, 180});
    }
}

void drawBulletHole(Canvas& c, float t) {
    const float w = static_cast<float>(c.width()), h = static_cast<float>(c.height());
    // The cracks start at 0.3 of their growth and are complete at t = 0.7, just when the fade
    // begins.
    const float cx = w / 2, cy = h / 2, grow = std::min(1.0f, 0.3f + t);
    // Stays at 1 until t = 0.7 and then falls in a straight line to 0.2, so the hole is still
    // faintly visible at the end.
    const float fade = t < 0.7f ? 1.0f : 1 - (t - 0.7f) / 0.3f * 0.8f;
    for (int k = 0; k < 7; ++k) {
        const float a = k * 2 * kPi / 7 + 0.4f;
        // Odd cracks get three quarters of the length, which breaks up the regular star: at full
        // growth 0.315w against 0.42w. They are drawn before the discs, which cover the point
        // where they meet.
        const float reach = w * (0.2f + 0.22f * grow) * (k % 2 ? 0.75f : 1.0f);
        line(c, cx, cy, cx + reach * std::cos(a), cy + reach * std::sin(a), 1.6f, withAlpha(Rgba{50, 50, 55}, fade));
    }
    c.circle(cx, cy, w * 0.16f, withAlpha(Rgba{120, 120, 125}, fade));
    c.circle(cx, cy, w * 0.1f, withAlpha(Rgba{15, 15, 18}, fade));
    // The impact flash shrinks from 0.3w to nothing at t = 0.35. The condition also keeps the
    // radius from going negative after that.
    if (t < 0.35f) c.circle(cx, cy, w * 0.3f * (1 - t / 0.35f), Rgba{255, 200, 90, 150});
}

void drawEggSmash(Canvas& c, float t) {
    const float w = static_cast<float>(c.width()), h = static_cast<float>(c.height());
    // The fall and the broken egg are separate scenes, and the fall returns early so that nothing
    // of the second is painted under it.
    if (t < 0.45f) {
        // The egg drops in, turning, and hits the ground at the end of the fall.
        const float fall = t / 0.45f, cy = h * (0.3f + 0.32f * fall * fall);
        const float a = fall * 1.2f;
        // The darker layer is 1.1 times as large and comes first, leaving a rim around the shell.
        for (const auto& layer : {std::pair{1.1f, Rgba{170, 140, 100}}, std::pair{1.0f, Rgba{250, 240, 215}}}) {
            const float grow = layer.first;
            c.paint(
                [=](float x, float y) {
                    const float dx = x - w / 2, dy = y - cy;
                    const float u = (dx * std::cos(a) + dy * std::sin(a)) / (w * 0.2f * grow);
                    const float v = (-dx * std::sin(a) + dy * std::cos(a)) / (h * 0.26f * grow);
                    // In the egg's turned axes the factor of 1.25 shortens the v < 0 half to about
                    // 0.89 of its radius, so the two ends differ.
                    return u * u + v * v * (v < 0 ? 1.25f : 1.0f) <= 1;
                },
                layer.second);
        }
        c.ellipse(w / 2 - w * 0.06f, cy - h * 0.1f, w * 0.04f, h * 0.06f, Rgba{255, 255, 255, 220});
        return;
    }
    // Broken: the yolk spreads, shell halves lie beside it, drops fly out.
    const float s = (t - 0.45f) / 0.55f;
    // Rim, white and yolk are stacked in that order. The rim and the white spread by the same
    // amounts, which keeps the visible edge equally wide while the puddle grows.
    c.ellipse(w / 2, h * 0.72f, w * (0.24f + 0.2f * s), h * (0.095f + 0.06f * s), Rgba{200, 175, 130});
    c.ellipse(w / 2, h * 0.72f, w * (0.22f + 0.2f * s), h * (0.08f + 0.06f * s), Rgba{255, 250, 235});
    c.ellipse(w / 2, h * 0.7f, w * (0.1f + 0.05f * s), h * (0.06f + 0.03f * s), Rgba{250, 185, 30});
    for (int side : {-1, 1}) {
        const float sx = w / 2 + side * w * (0.22f + 0.12f * s);
        c.paint([=](float x, float y) {
            const float u = (x - sx) / (w * 0.1f), v = (y - h * 0.6f) / (h * 0.1f);
            // Keeps the lower part of the disc and cuts its top with a sawtooth. The remainder
            // repeats every 4 units and is shifted to -2 to 2, so the edge jumps around 0.6h like
            // cracked shell, at the same tooth size on any canvas.
            return u * u + v * v <= 1 && y > h * 0.6f - (std::fmod(std::fabs(x - sx), 4.0f) - 2);
        }, Rgba{215, 195, 160});
    }
    for (int k = 0; k < 5; ++k) {
        // The angles run from 1.1π to 1.9π, where the sine is negative. As y grows downwards, the
        // five drops all fly upwards in a fan.
        const float a = kPi * (1.1f + 0.2f * k);
        c.circle(w / 2 + std::cos(a) * w * 0.4f * s, h * 0.66f + std::sin(a) * h * 0.3f * s, w * 0.03f,
                 withAlpha(Rgba{250, 200, 60}, 1 - s * 0.5f));
    }
}

void drawPig(Canvas& c, float t) {
    const float w = static_cast<float>(c.width()), h = static_cast<float>(c.height());
    const float squash = 1 + 0.06f * std::sin(t * kPi * 4);
    const Rgba skin{250, 170, 185}, deep{220, 110, 135};
    const float cx = w / 2, cy = h * 0.54f;
    for (int side : {-1, 1}) {
        const float px[] = {cx + side * w * 0.12f, cx + side * w * 0.36f, cx + side * w * 0.32f};
        const float py[] = {cy - h * 0.24f, cy - h * 0.4f, cy - h * 0.12f};
        polygon(c, px, py, 3, deep);
    }
    // The width is multiplied by squash and the height divided by it, so the face keeps its area
    // as it wobbles. At 1.06 it is 6 percent wider and just under 6 percent lower.
    blob(c, cx, cy, w * 0.34f * squash, h * 0.3f / squash, skin);
    for (int side : {-1, 1}) {
        c.circle(cx + side * w * 0.13f, cy - h * 0.08f, w * 0.04f, kInk);
        c.ellipse(cx + side * w * 0.22f, cy + h * 0.08f, w * 0.06f, h * 0.03f, Rgba{255, 120, 140, 150});
    }
    blob(c, cx, cy + h * 0.08f, w * 0.14f * squash, h * 0.09f, deep, 1);
    c.ellipse(cx - w * 0.05f, cy + h * 0.08f, w * 0.025f, h * 0.035f, Rgba{140, 50, 70});
    c.ellipse(cx + w * 0.05f, cy + h * 0.08f, w * 0.025f, h * 0.035f, Rgba{140, 50, 70});
    // A card in its mouth, as the name says: a pig holding a card.
    const float tilt = std::sin(t * kPi * 2) * 0.15f;
    c.paint(
        [=](float x, float y) {
            const float dx = x - cx - w * 0.16f, dy = y - cy - h * 0.28f;
            const float u = dx * std::cos(tilt) + dy * std::sin(tilt), v = -dx * std::sin(tilt) + dy * std::cos(tilt);
            // The offset has been turned by the tilt, so the card is a plain box test with half
            // sizes 0.1w and 0.13h.
            return std::fabs(u) <= w * 0.1f && std::fabs(v) <= h * 0.13f;
        },
        kWhite);
    c.paint(
        [=](float x, float y) {
            const float dx = x - cx - w * 0.16f, dy = y - cy - h * 0.28f;
            // insideSuitShape expects coordinates from 0 to 1 with the middle at 0.5, so the
            // offset is divided by the symbol's size and moved by a half. Suit 3 is the heart.
            return insideSuitShape(3, dx / (w * 0.12f) + 0.5f, dy / (h * 0.12f) + 0.5f);
        },
        Rgba{200, 30, 40});
}

void drawEggSplash(Canvas& c, float t) {
    const float w = static_cast<float>(c.width()), h = static_cast<float>(c.height());
    // The splat begins at 0.35 of its size rather than at nothing, and its alpha drops only to
    // 0.55 by the end.
    const float s = 0.35f + 0.65f * t, fade = 1 - 0.45f * t;
    // White splat with lobes, the yolk in the middle, shell shards around.
    c.paint(
        [=](float x, float y) {
            const float dx = x - w / 2, dy = y - h / 2, a = std::atan2(dy, dx);
            // The sine gives seven lobes, with the edge between 0.6 and 1.0 of the current radius.
            // The multiplier must stay a whole number, or the outline would jump where atan2 wraps
            // from π to -π.
            return std::hypot(dx, dy) <= w * 0.36f * s * (0.8f + 0.2f * std::sin(a * 7));
        },
        withAlpha(Rgba{255, 252, 240}, fade));
    c.circle(w / 2, h / 2, w * 0.14f * (0.7f + 0.3f * s), withAlpha(Rgba{250, 180, 30}, fade));
    c.circle(w / 2 - w * 0.04f, h / 2 - h * 0.04f, w * 0.04f, withAlpha(Rgba{255, 230, 140}, fade));
    for (int k = 0; k < 6; ++k) {
        const float a = k * kPi / 3 + 0.3f, r = w * (0.2f + 0.24f * t);
        const float sx = w / 2 + r * std::cos(a), sy = h / 2 + r * std::sin(a);
        // The shards have a fixed size and do not scale with the canvas; only their distance from
        // the centre grows, from 0.2w to 0.44w.
        const float px[] = {sx - 4, sx + 4, sx + 1};
        const float py[] = {sy - 2, sy - 3, sy + 5};
        polygon(c, px, py, 3, withAlpha(Rgba{235, 220, 190}, fade));
    }
}

// ---- faces ------------------------------------------------------------------------------

void drawChatFace(Canvas& c, int index) {
    // Both directions are measured from the width alone, so the face expects a square canvas.
    const float s = static_cast<float>(c.width()), r = s / 2;
    enum Eyes { Dots, Happy, Wink, Hearts, Crosses, Big, Sleepy, Angry };
    enum Mouth { Smile, Grin, Open, Frown, Tongue, Flat, Wavy, Kiss };
    enum Extra { None, Blush, Tear, Sweat, Anger, Zzz, Shine };
    struct Look {
        Eyes eyes;
        Mouth mouth;
        Extra extra;
        Rgba skin;
    };
    const Rgba yellow{252, 205, 60}, orange{250, 170, 60}, red{240, 110, 80}, blue{150, 200, 240};
    // The order is the numbering callers see, counted from 1: index 9 is the red, angry face.
    // Inserting a row would shift the faces after it.
    static const Look kLooks[16] = {
        {Dots, Smile, None, yellow},     {Happy, Grin, Blush, yellow}, {Wink, Tongue, None, yellow},
        {Hearts, Smile, Blush, yellow},  {Dots, Frown, Tear, yellow},  {Crosses, Flat, None, yellow},
        {Big, Open, None, yellow},       {Sleepy, Flat, Zzz, yellow},  {Angry, Frown, Anger, red},
        {Happy, Open, Tear, yellow},     {Dots, Wavy, Sweat, blue},    {Dots, Kiss, Blush, yellow},
        {Big, Grin, Shine, orange},      {Happy, Smile, Blush, orange}, {Angry, Flat, None, orange},
        {Wink, Grin, Shine, yellow}};
    // Turns the number counted from 1 into a table position: 1 gives 0 and 16 gives 15, while 0
    // also gives 15 and 17 wraps to 0. The index must not be below -15, because the remainder
    // would then be negative.
    const Look& look = kLooks[(index - 1 + 16) % 16];
    blob(c, r, r, r - 1, r - 1, look.skin, 2);
    c.ellipse(r * 0.75f, r * 0.55f, r * 0.3f, r * 0.16f, Rgba{255, 255, 255, 70});
    const float ey = r * 0.82f, ex = r * 0.38f, er = s / 14;
    for (int side : {-1, 1}) {
        const float x = r + side * ex;
        switch (look.eyes) {
            case Dots: c.ellipse(x, ey, er, er * 1.3f, kInk); break;
            case Big:
                c.circle(x, ey, er * 2, kWhite);
                c.circle(x, ey + 1, er * 1.1f, kInk);
                break;
            case Happy:
                c.paint([=](float px, float py) {
                    // The ring's centre lies er below the eye line, and only the part above that
                    // centre is kept, giving an arch like a closed, smiling eye.
                    const float d = std::hypot(px - x, py - ey - er);
                    return d <= er * 1.6f && d >= er * 0.8f && py < ey + er;
                }, kInk);
                break;
            case Wink:
                // side is -1 for the eye on the left of the picture, which stays open while the
                // other becomes a stroke.
                if (side < 0) c.ellipse(x, ey, er, er * 1.3f, kInk);
                else line(c, x - er * 1.4f, ey, x + er * 1.4f, ey, 2, kInk);
                break;
            case Hearts: heart(c, x, ey, er * 3.2f, Rgba{220, 30, 60}); break;
            case Crosses:
                line(c, x - er, ey - er, x + er, ey + er, 2, kInk);
                line(c, x - er, ey + er, x + er, ey - er, 2, kInk);
                break;
            case Sleepy: line(c, x - er * 1.3f, ey + 1, x + er * 1.3f, ey + 1, 2, kInk); break;
            case Angry:
                c.ellipse(x, ey + 1, er, er * 1.1f, kInk);
                line(c, x - side * er * 1.8f, ey - er * 2.2f, x + side * er * 1.2f, ey - er * 1.1f, 2, kInk);
                break;
        }
    }
    const float my = r * 1.38f;
    const Rgba lip{150, 40, 40};
    switch (look.mouth) {
        case Smile:
            c.paint([=](float x, float y) {
                // The smile is the lower arc of a ring centred above the mouth line. The frown
                // mirrors it, with its centre below the line and the upper arc kept.
                const float d = std::hypot(x - r, y - my + r * 0.3f);
                return d <= r * 0.45f && d >= r * 0.36f && y > my - r * 0.1f;
            }, lip);
            break;
        case Grin:
            // The half disc starts at a flat upper edge, and the teeth are laid along that same
            // edge.
            c.paint([=](float x, float y) { return y >= my - r * 0.12f && std::hypot(x - r, y - my + r * 0.12f) <= r * 0.42f; }, lip);
            c.roundRect(r - r * 0.3f, my - r * 0.12f, r * 0.6f, r * 0.1f, 1, kWhite);
            break;
        case Open: c.ellipse(r, my, r * 0.18f, r * 0.22f, lip); break;
        case Frown:
            c.paint([=](float x, float y) {
                const float d = std::hypot(x - r, y - my - r * 0.3f);
                return d <= r * 0.4f && d >= r * 0.31f && y < my + r * 0.12f;
            }, lip);
            break;
        case Tongue:
            c.ellipse(r, my, r * 0.3f, r * 0.1f, lip);
            c.ellipse(r + r * 0.08f, my + r * 0.12f, r * 0.12f, r * 0.14f, Rgba{235, 90, 110});
            break;
        case Flat: line(c, r - r * 0.28f, my, r + r * 0.28f, my, 2.2f, lip); break;
        case Wavy:
            c.paint([=](float x, float y) {
                // Follows a sine curve with a stroke 1.2 to either side. Over the mouth's width
                // the angle runs from about -4.1 to 4.1, a little more than one wave.
                return std::fabs(x - r) <= r * 0.34f && std::fabs(y - my - std::sin((x - r) / r * 12) * r * 0.05f) <= 1.2f;
            }, lip);
            break;
        case Kiss:
            c.circle(r + r * 0.05f, my, r * 0.1f, lip);
            heart(c, r + r * 0.55f, my - r * 0.25f, r * 0.3f, Rgba{230, 40, 80});
            break;
    }
    switch (look.extra) {
        case None: break;
        case Blush:
            for (int side : {-1, 1}) c.ellipse(r + side * r * 0.58f, r * 1.15f, r * 0.15f, r * 0.08f, Rgba{255, 110, 110, 150});
            break;
        // r - ex is the middle of the left eye, so the tear hangs straight below it.
        case Tear: c.ellipse(r - ex, ey + r * 0.35f, r * 0.07f, r * 0.13f, Rgba{90, 170, 240}); break;
        case Sweat: c.ellipse(r + r * 0.72f, r * 0.5f, r * 0.08f, r * 0.14f, Rgba{90, 170, 240}); break;
        case Anger:
            for (int k = 0; k < 2; ++k) line(c, r * 1.45f, r * (0.3f + 0.12f * k), r * 1.75f, r * (0.3f + 0.12f * k), 2, Rgba{200, 20, 20});
            break;
        case Zzz: c.text("z", static_cast<int>(r * 0.5f), kInk, r * 1.6f, r * 0.35f, true); break;
        case Shine: c.circle(r * 1.6f, r * 0.4f, r * 0.1f, kWhite); break;
    }
}

// ---- cards --------------------------------------------------------------------------------

bool insideSuitShape(int suit, float u, float v) {
    auto disc = [&](float cx, float cy, float rr) { return (u - cx) * (u - cx) + (v - cy) * (v - cy) <= rr * rr; };
    // The foot shared by club and spade widens downwards, from a half width of 0.03 at v = 0.55 to
    // 0.23 at v = 0.98.
    auto stem = [&] { return v >= 0.55f && v <= 0.98f && std::fabs(u - 0.5f) <= (v - 0.55f) / 0.43f * 0.2f + 0.03f; };
    switch (suit) {
        case 1: return std::fabs(u - 0.5f) / 0.4f + std::fabs(v - 0.5f) / 0.5f <= 1;
        case 2:
            // The small fourth disc fills the gap between the three leaves.
            return disc(0.5f, 0.27f, 0.2f) || disc(0.27f, 0.57f, 0.2f) || disc(0.73f, 0.57f, 0.2f) || disc(0.5f, 0.5f, 0.12f) ||
                   stem();
        case 3:
            return disc(0.29f, 0.32f, 0.23f) || disc(0.71f, 0.32f, 0.23f) ||
                   (v >= 0.36f && v <= 0.95f && std::fabs(u - 0.5f) <= (0.95f - v) / 0.59f * 0.46f);
        case 4:
            // The spade turns the heart's idea over: a triangle widening from its tip at v = 0.04,
            // with the two discs rounding off its lower corners.
            return disc(0.29f, 0.6f, 0.21f) || disc(0.71f, 0.6f, 0.21f) ||
                   (v >= 0.04f && v <= 0.64f && std::fabs(u - 0.5f) <= (v - 0.04f) / 0.6f * 0.45f) || stem();
    }
    return false;
}

void drawSmallCard(Canvas& c, float x, float y, float w, float h, const char* rank, int suit) {
    // Red belongs to suits 1 and 3, the diamond and the heart, and must follow the numbering in
    // insideSuitShape.
    const Rgba ink = suit == 1 || suit == 3 ? Rgba{200, 30, 40} : kInk;
    c.roundRect(x, y, w, h, 3, Rgba{140, 140, 150});
    c.roundRect(x + 1, y + 1, w - 2, h - 2, 2.5f, kWhite);
    c.text(rank, static_cast<int>(h * 0.42f), ink, x + w / 2, y + h * 0.3f, true, w - 2);
    const float size = w * 0.5f;
    // Maps the point into the symbol's unit square, which is half the card wide, centred, and
    // starts at 0.52h. On a 40 by 60 card it covers 10 to 30 across and 31.2 to 51.2 down.
    c.paint([=](float px, float py) { return insideSuitShape(suit, (px - x - (w - size) / 2) / size, (py - y - h * 0.52f) / size); }, ink);
}

// ---- icons ----------------------------------------------------------------------------------

void drawQuestionIcon(Canvas& c, Rgba fill) {
    // Using the shorter side and the canvas centre keeps the icon round and whole on a canvas that
    // is not square.
    const float s = static_cast<float>(std::min(c.width(), c.height())), cx = c.width() / 2.0f, cy = c.height() / 2.0f;
    blob(c, cx, cy, s * 0.45f, s * 0.45f, fill, 2);
    c.text("?", static_cast<int>(s * 0.62f), kWhite, cx, cy, true);
}

void drawBellIcon(Canvas& c, Rgba fill) {
    const float s = static_cast<float>(std::min(c.width(), c.height())), cx = c.width() / 2.0f, cy = c.height() / 2.0f;
    blob(c, cx, cy, s * 0.45f, s * 0.45f, fill, 2);
    // A notice board: a sheet with lines and a pin.
    c.roundRect(cx - s * 0.22f, cy - s * 0.24f, s * 0.44f, s * 0.5f, 3, Rgba{250, 245, 230});
    for (int k = 0; k < 3; ++k) line(c, cx - s * 0.14f, cy - s * 0.08f + k * s * 0.11f, cx + s * 0.14f, cy - s * 0.08f + k * s * 0.11f, 2, Rgba{150, 120, 90});
    c.circle(cx, cy - s * 0.24f, s * 0.06f, Rgba{220, 50, 50});
}

void drawGearIcon(Canvas& c, Rgba fill) {
    const float s = static_cast<float>(std::min(c.width(), c.height())), cx = c.width() / 2.0f, cy = c.height() / 2.0f;
    blob(c, cx, cy, s * 0.45f, s * 0.45f, fill, 2);
    c.paint(
        [=](float x, float y) {
            const float dx = x - cx, dy = y - cy, d = std::hypot(dx, dy), a = std::atan2(dy, dx);
            // Eight teeth, each taking the first half of its step. a / 2π * 8 runs from -4 to 4,
            // so adding 8 keeps fmod's input positive, and the extra 0.25 centres a tooth on angle
            // 0.
            const float tooth = std::fmod(a / (2 * kPi) * 8 + 8.25f, 1.0f) < 0.5f ? s * 0.29f : s * 0.23f;
            // The inner limit leaves the middle unpainted, so the button colour shows through as
            // the hole.
            return d <= tooth && d >= s * 0.09f;
        },
        Rgba{245, 240, 230});
}

void drawCloseIcon(Canvas& c, Rgba fill) {
    const float s = static_cast<float>(std::min(c.width(), c.height())), cx = c.width() / 2.0f, cy = c.height() / 2.0f;
    blob(c, cx, cy, s * 0.47f, s * 0.47f, Rgba{250, 235, 200}, 1.5f);
    blob(c, cx, cy, s * 0.4f, s * 0.4f, fill, 1.5f);
    const float k = s * 0.16f;
    line(c, cx - k, cy - k, cx + k, cy + k, s * 0.1f, kWhite);
    line(c, cx - k, cy + k, cx + k, cy - k, s * 0.1f, kWhite);
}

void drawCoin(Canvas& c, float cx, float cy, float r) {
    c.circle(cx, cy, r, Rgba{170, 110, 10});
    c.circle(cx, cy, r * 0.88f, Rgba{250, 200, 50});
    c.circle(cx, cy, r * 0.62f, Rgba{230, 170, 30});
    c.text("金", static_cast<int>(r), Rgba{140, 80, 0}, cx, cy, true, r * 1.2f);
}

void drawGiftBox(Canvas& c, float x, float y, float w, float h, Rgba box, Rgba ribbon) {
    c.roundRect(x, y + h * 0.3f, w, h * 0.7f, 4, shadeOf(box, 0.6f));
    c.roundRect(x + 2, y + h * 0.3f + 2, w - 4, h * 0.7f - 4, 3, box);
    // The lid sticks out by 0.05w on each side and overlaps the top of the box, hiding the box's
    // upper edge.
    c.roundRect(x - w * 0.05f, y + h * 0.18f, w * 1.1f, h * 0.16f, 3, shadeOf(box, 0.85f));
    // The ribbon comes after the lid so that it runs unbroken from the lid's top at 0.18h to the
    // bottom of the box.
    c.roundRect(x + w * 0.43f, y + h * 0.18f, w * 0.14f, h * 0.82f, 1, ribbon);
    c.ellipse(x + w * 0.36f, y + h * 0.12f, w * 0.14f, h * 0.09f, ribbon);
    c.ellipse(x + w * 0.64f, y + h * 0.12f, w * 0.14f, h * 0.09f, ribbon);
}

void drawChest(Canvas& c, float x, float y, float w, float h) {
    c.roundRect(x, y + h * 0.35f, w, h * 0.65f, 5, Rgba{110, 55, 20});
    c.roundRect(x + 3, y + h * 0.35f + 3, w - 6, h * 0.65f - 6, 4, Rgba{160, 90, 40});
    c.roundRect(x, y, w, h * 0.38f, h * 0.15f, Rgba{110, 55, 20});
    c.roundRect(x + 3, y + 3, w - 6, h * 0.38f - 5, h * 0.13f, Rgba{185, 105, 45});
    // The gold band covers 0.33h to 0.40h and so hides the seam where the lid, ending at 0.38h,
    // overlaps the body, starting at 0.35h.
    c.roundRect(x, y + h * 0.33f, w, h * 0.07f, 1, kGold);
    c.roundRect(x + w * 0.42f, y + h * 0.3f, w * 0.16f, h * 0.22f, 2, kGold);
    c.circle(x + w * 0.5f, y + h * 0.42f, w * 0.025f + 0.5f, Rgba{90, 50, 10});
}

void drawSpinner(Canvas& c) {
    const float s = static_cast<float>(std::min(c.width(), c.height())), cx = c.width() / 2.0f, cy = c.height() / 2.0f;
    for (int k = 0; k < 12; ++k) {
        const float a = k * kPi / 6;
        // Dividing by 11 rather than 12 lets the last of the twelve spokes reach full alpha, while
        // the first has 0.2.
        const float alpha = 0.2f + 0.8f * static_cast<float>(k) / 11;
        line(c, cx + std::cos(a) * s * 0.22f, cy + std::sin(a) * s * 0.22f, cx + std::cos(a) * s * 0.44f,
             cy + std::sin(a) * s * 0.44f, s * 0.09f, withAlpha(Rgba{255, 215, 90}, alpha));
    }
}

void drawWifi(Canvas& c, int bars, Rgba colour) {
    const float w = static_cast<float>(c.width()), h = static_cast<float>(c.height());
    const float cx = w / 2, cy = h * 0.82f;
    for (int k = 0; k < 4; ++k) {
        const float r0 = h * (0.1f + 0.2f * k), r1 = r0 + h * 0.11f;
        // Marks at or beyond bars are drawn faintly instead of left out, so the symbol keeps its
        // shape. Zero or less leaves all four faint, and 4 or more lights them all.
        const Rgba ink = k < bars ? colour : Rgba{255, 255, 255, 60};
        c.paint([=](float x, float y) {
            const float d = std::hypot(x - cx, y - cy);
            if (k == 0) return d <= r1 * 0.8f;
            // Each arc is a ring limited to a wedge above the centre, about 48 degrees to either
            // side of upright. The outermost ends at 0.81h, just inside the canvas since cy is
            // 0.82h.
            return d >= r0 && d <= r1 && y < cy && std::fabs(x - cx) < (cy - y) * 1.1f;
        }, ink);
    }
}

void drawMailEnvelope(Canvas& c, float x, float y, float w, float h) {
    c.roundRect(x, y, w, h, 3, Rgba{200, 180, 150});
    c.roundRect(x + 1.5f, y + 1.5f, w - 3, h - 3, 2, Rgba{252, 246, 232});
    // The two strokes meet at the middle, 0.58h down, and form the flap.
    line(c, x + 2, y + 2, x + w / 2, y + h * 0.58f, 2, Rgba{200, 180, 150});
    line(c, x + w - 2, y + 2, x + w / 2, y + h * 0.58f, 2, Rgba{200, 180, 150});
}

}  // namespace art
