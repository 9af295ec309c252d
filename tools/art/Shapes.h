#pragma once
// The art set's one set of shapes for panels, buttons, tabs and pills. Each returns how the
// shape is drawn on a canvas, filling the canvas (its size is the picture's).

#include <functional>
#include <string>

#include "Canvas.h"
#include "Palette.h"

namespace art {

using Draw = std::function<void(Canvas&)>;

// A plain rounded panel.
Draw panel(Rgba fill, float radius);
// A panel in a rim of `edge` pixels.
Draw framed(float radius, float edge, Rgba rim, Rgba fill);
// A push button: normal (1), pressed (2, darker) or disabled (3, grey); an empty label leaves
// the face for the screen's own caption.
Draw button(Rgba fill, const std::string& label, int state = 1);
// A caption-less button face (a tab or a screen-titled button).
Draw plain(Rgba fill);
// The start-up dialogs' button face: a thicker rim and a brighter sheen.
Draw shinyFace(Rgba fill);
// A loading bar and its ground: a pill with a sheen.
Draw bar(Rgba fill);
// A pill with a label.
Draw badge(Rgba fill, const std::string& label, Rgba ink = kWhite);
// A round button or mark with a label.
Draw disc(Rgba fill, const std::string& label, Rgba ink);

}  // namespace art
