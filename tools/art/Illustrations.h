#pragma once
// Small illustrations of the art set: things drawn as what they show (gifts, expressions and
// their frames, faces, menu icons), each a function of its canvas. `t` runs 0..1 over an
// animation's frames, so frame k of n is drawn at t = (k - 1) / (n - 1).

#include "Canvas.h"

namespace art {

// Shapes the illustrations share (pixel coordinates, y down).
bool insidePolygon(float x, float y, const float* px, const float* py, int n);
void polygon(Canvas& c, const float* px, const float* py, int n, Rgba colour);
void line(Canvas& c, float x0, float y0, float x1, float y1, float width, Rgba colour);
void heart(Canvas& c, float cx, float cy, float size, Rgba colour);

// Gifts, drawn to fill the canvas.
void drawFlower(Canvas& c);
void drawEgg(Canvas& c);
void drawCar(Canvas& c);
void drawHouse(Canvas& c);
void drawPlane(Canvas& c);

// Paid expressions: the picker's icon is frame 0 (t = 0) of each.
void drawKiss(Canvas& c, float t);
void drawDog(Canvas& c, float t);
void drawPistol(Canvas& c, float t);
void drawBulletHole(Canvas& c, float t);
void drawEggSmash(Canvas& c, float t);
void drawPig(Canvas& c, float t);
void drawEggSplash(Canvas& c, float t);

// Chat face `index` 1..16: each its own eyes, mouth and extra.
void drawChatFace(Canvas& c, int index);

// A small playing card: rank text and a suit (1 diamonds, 2 clubs, 3 hearts, 4 spades).
void drawSmallCard(Canvas& c, float x, float y, float w, float h, const char* rank, int suit);
bool insideSuitShape(int suit, float u, float v);

// Icons.
void drawQuestionIcon(Canvas& c, Rgba fill);
void drawBellIcon(Canvas& c, Rgba fill);
void drawGearIcon(Canvas& c, Rgba fill);
void drawCloseIcon(Canvas& c, Rgba fill);
void drawCoin(Canvas& c, float cx, float cy, float r);
void drawGiftBox(Canvas& c, float x, float y, float w, float h, Rgba box, Rgba ribbon);
void drawChest(Canvas& c, float x, float y, float w, float h);
void drawSpinner(Canvas& c);
void drawWifi(Canvas& c, int bars, Rgba colour);
void drawMailEnvelope(Canvas& c, float x, float y, float w, float h);

}  // namespace art
