/*
 * Builds closures that paint the set's panels, buttons, pills and discs. A call only captures its
 * colours, sizes and label by value; nothing is drawn until the returned Draw receives a canvas,
 * whose size it reads then. Rimmed shapes go back to front: the rim colour at full size, then the
 * inset fill that leaves only the rim showing, then any sheen or caption.
 */
#include "Shapes.h"

#include <algorithm>

namespace art {

Draw panel(Rgba fill, float radius) {
    return [=](Canvas& c) {
        const int w = c.width(), h = c.height();
        c.roundRect(0, 0, w, h, radius, fill);
    };
}

Draw framed(float radius, float edge, Rgba rim, Rgba fill) {
    return [=](Canvas& c) {
        const int w = c.width(), h = c.height();
        c.roundRect(0, 0, w, h, radius, rim);
        // Taking edge off the radius keeps both corners concentric: radius 14 and edge 5 give 9.
        c.roundRect(edge, edge, w - 2 * edge, h - 2 * edge, radius - edge, fill);
    };
}

Draw button(Rgba fill, const std::string& label, int state) {
    return [=](Canvas& c) {
        const int w = c.width(), h = c.height();
        // The rim derives from this face, so it follows the state: a pressed channel of 200
        // becomes 150, its rim 90.
        const Rgba face = state == 2 ? darker(fill, 0.75f) : state == 3 ? kSteel : fill;
        c.roundRect(0, 0, w, h, 10, darker(face, 0.6f));
        c.roundRect(2, 2, w - 4, h - 4, 8, face);
        c.roundRect(5, 3, w - 10, std::max(3.0f, h * 0.2f), 4, Rgba{255, 255, 255, 40});
        c.text(label, static_cast<int>(h * 0.5f), state == 3 ? Rgba{210, 210, 210} : kWhite, w / 2.0f, h / 2.0f, true,
                w - 12);
    };
}

Draw plain(Rgba fill) {
    return [=](Canvas& c) {
        const int w = c.width(), h = c.height();
        c.roundRect(0, 0, w, h, 10, darker(fill, 0.6f));
        c.roundRect(2, 2, w - 4, h - 4, 8, fill);
        c.roundRect(5, 3, w - 10, std::max(3.0f, h * 0.2f), 4, Rgba{255, 255, 255, 40});
    };
}

Draw shinyFace(Rgba fill) {
    return [=](Canvas& c) {
        const int w = c.width(), h = c.height();
        c.roundRect(0, 0, w, h, 12, darker(fill, 0.6f));
        c.roundRect(3, 3, w - 6, h - 6, 10, fill);
        // Ends at mid-height: on 54 pixels, 5 + 22 = 27.
        c.roundRect(6, 5, w - 12, (h - 10) / 2.0f, 8, Rgba{255, 255, 255, 60});
    };
}

Draw bar(Rgba fill) {
    return [=](Canvas& c) {
        const int w = c.width(), h = c.height();
        c.roundRect(0, 0, w, h, h / 2.0f, fill);
        c.roundRect(2, 2, w - 4, h / 2.0f - 2, h / 4.0f, Rgba{255, 255, 255, 70});
    };
}

Draw badge(Rgba fill, const std::string& label, Rgba ink) {
    return [=](Canvas& c) {
        const int w = c.width(), h = c.height();
        c.roundRect(0, 0, w, h, h / 2.0f, darker(fill, 0.6f));
        // The radius stays half the inset height, so the ends remain semicircles.
        c.roundRect(1.5f, 1.5f, w - 3, h - 3, h / 2.0f - 1.5f, fill);
        c.text(label, static_cast<int>(h * 0.62f), ink, w / 2.0f, h / 2.0f, true, w - h * 0.5f);
    };
}

Draw disc(Rgba fill, const std::string& label, Rgba ink) {
    return [=](Canvas& c) {
        // Only the width is read, so the canvas must be square for the disc to sit centred.
        const int size = c.width();
        c.circle(size / 2.0f, size / 2.0f, size / 2.0f - 0.5f, darker(fill, 0.6f));
        c.circle(size / 2.0f, size / 2.0f, size / 2.0f - 2.5f, fill);
        if (!label.empty()) c.text(label, static_cast<int>(size * 0.55f), ink, size / 2.0f, size / 2.0f, true, size * 0.8f);
    };
}

}  // namespace art
