/*
 * Small value types for points, sizes, rectangles, colours and 2D transforms, compared member by
 * member with no tolerance. Rect derives its far edges from origin and size, and its tests build
 * on those edges. AffineTransform carries points through apply, and applyToRect sends a
 * rectangle's corners through it to get a new Rect.
 */
#pragma once
// Plain value types shared by the whole platform layer. Coordinates are design points
// with the origin at the bottom left and y going up.

#include <cmath>
#include <cstdint>

namespace engine {

struct Vec2 {
    float x = 0, y = 0;
    Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
    Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    Vec2 operator*(float s) const { return {x * s, y * s}; }
    bool operator==(const Vec2&) const = default;
    float length() const { return std::sqrt(x * x + y * y); }
};

struct Size {
    float width = 0, height = 0;
    Size() = default;
    constexpr Size(float w, float h) : width(w), height(h) {}
    bool operator==(const Size&) const = default;
};

struct Rect {
    Vec2 origin;
    Size size;
    Rect() = default;
    constexpr Rect(float x, float y, float w, float h) : origin(x, y), size(w, h) {}
    float minX() const { return origin.x; }
    float minY() const { return origin.y; }
    float maxX() const { return origin.x + size.width; }
    float maxY() const { return origin.y + size.height; }
    // Edges count as inside, so a point on the border shared by two adjacent rectangles is in
    // both.
    bool contains(Vec2 p) const { return p.x >= minX() && p.x <= maxX() && p.y >= minY() && p.y <= maxY(); }
    bool intersects(const Rect& o) const {
        // Negates the four ways to be apart; touching counts, so x spans 0..10 and 10..20
        // intersect.
        return !(maxX() < o.minX() || o.maxX() < minX() || maxY() < o.minY() || o.maxY() < minY());
    }
    bool operator==(const Rect&) const = default;
};

struct Color3B {
    std::uint8_t r = 255, g = 255, b = 255;
    bool operator==(const Color3B&) const = default;
};

struct Color4B {
    std::uint8_t r = 255, g = 255, b = 255, a = 255;
    bool operator==(const Color4B&) const = default;
};

// 2D affine transform: x' = a*x + c*y + tx, y' = b*x + d*y + ty.
struct AffineTransform {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // this after other: first other, then this
    AffineTransform operator*(const AffineTransform& o) const {
        // The other's offset passes through this matrix before tx is added: scale 2 with tx 10,
        // times a move by 3, gives tx 16; swapped, 13.
        return {a * o.a + c * o.b, b * o.a + d * o.b, a * o.c + c * o.d, b * o.c + d * o.d,
                a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
    }
    // The axis-aligned box around the transformed rectangle.
    Rect applyToRect(const Rect& r) const {
        // All four corners are needed because rotation can make any of them extreme: a quarter
        // turn (b = 1, c = -1) takes (0, 0, 4, 2) to (-2, 0, 2, 4).
        const Vec2 corners[4] = {apply({r.minX(), r.minY()}), apply({r.maxX(), r.minY()}),
                                 apply({r.minX(), r.maxY()}), apply({r.maxX(), r.maxY()})};
        // Seeded from a real corner, since starting at 0 would stretch the box to the origin.
        float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
        for (const Vec2& c : corners) {
            minX = std::fmin(minX, c.x);
            maxX = std::fmax(maxX, c.x);
            minY = std::fmin(minY, c.y);
            maxY = std::fmax(maxY, c.y);
        }
        return {minX, minY, maxX - minX, maxY - minY};
    }
    AffineTransform inverse() const {
        float det = a * d - b * c;
        // A singular matrix yields the identity, so callers get no failure signal.
        if (det == 0) return {};
        float ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
        return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
    }
};

}  // namespace engine
