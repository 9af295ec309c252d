#pragma once
// Looking at a drawn screen the way a player does: walks the visible node tree of a running
// scene (after its layout and first frames) and reports what a player would see as wrong,
// each with the node's path and the boxes involved:
//  - TextOutside:   a text running past the panel or window picture it sits on, or off the
//                   800 x 480 design screen;
//  - TextOverlap:   two texts, or a text and a button, overlapping;
//  - TouchCovered:  a button or other touchable widget whose touches another touchable node
//                   above it would take;
//  - TouchThrough:  a tap on a modal layer (popup, dialog, panel, chat) that reaches a handler
//                   under it;
//  - MissingPicture: a sprite drawn as the labelled box of a picture the art set lacks;
//  - UnevenScale:   a picture stretched more one way than the other;
//  - LowContrast:   a text whose colour stands out too little from the pixels behind it
//                   (below 4.5:1, or 3:1 for text of 24 points and more), read from the frame.
// Only what is drawn on top counts: with a modal given, the nodes drawn before it (dimmed
// behind it) are looked at for TouchThrough only.

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/Geometry.h"
#include "engine/Node.h"
#include "support/PngImage.h"

namespace test_support {

struct InspectorReport {
    enum class Kind { TextOutside, TextOverlap, TouchCovered, TouchThrough, MissingPicture, UnevenScale, LowContrast };
    Kind kind;
    std::string path;   // the node the report is about
    engine::Rect box;   // its box in design points
    std::string other;  // the node or area it runs into ("" when none)
    engine::Rect otherBox;
    std::string detail;
};

const char* kindName(InspectorReport::Kind kind);
std::string describe(const InspectorReport& report);

struct InspectorOptions {
    // The modal layer on top, whose taps must not reach what lies under it (nullptr: none).
    const engine::Node* modal = nullptr;
    // Picture paths whose labelled boxes are not reported.
    std::set<std::string> toleratedMissingPictures;
    // Pictures drawn at a stretch on purpose (bars, lines, fills), by path.
    std::set<std::string> stretchablePictures;
    // Draws the scene again as it stands (none: contrast is read from `frame` alone). With it, a
    // text that a picture drawn later overlaps is read from what it adds to the frame: drawn
    // again without it and in another colour, the pixels that change are what shows of it.
    // Nothing showing is a hidden text, not a faint one.
    std::function<PngImage()> redraw;
};

// `frame`: the rendered frame of the scene (800 x 480); when not loaded, contrast is not checked.
std::vector<InspectorReport> inspectScreen(engine::Node& scene, const PngImage& frame,
                                           const InspectorOptions& options = {});

// Contrast ratio of two colours by their relative luminance (1 to 21).
double contrastRatio(engine::Color3B a, engine::Color3B b);

}  // namespace test_support
