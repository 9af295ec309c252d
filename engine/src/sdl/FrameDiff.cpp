#include "sdl/FrameDiff.h"

#include <algorithm>
#include <limits>

namespace engine::sdl {

namespace {

// How far ahead the alignment looks for the next equal command after a difference: far
// enough for a few particles born or gone, short enough to stay cheap on a changed run.
constexpr std::size_t kLookAhead = 32;

bool sameRect(const SDL_Rect& a, const SDL_Rect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }

bool sameTransform(const AffineTransform& a, const AffineTransform& b) {
    return a.a == b.a && a.b == b.b && a.c == b.c && a.d == b.d && a.tx == b.tx && a.ty == b.ty;
}

long long area(const SDL_Rect& r) { return static_cast<long long>(r.w) * r.h; }

SDL_Rect unite(const SDL_Rect& a, const SDL_Rect& b) {
    SDL_Rect u;
    SDL_UnionRect(&a, &b, &u);
    return u;
}

// What merging two areas costs in pixels drawn again that neither needed.
long long mergeCost(const SDL_Rect& a, const SDL_Rect& b) { return area(unite(a, b)) - area(a) - area(b); }

// The parts of `a` outside `cut`: up to four bands (above, below, left and right of it).
void subtract(const SDL_Rect& a, const SDL_Rect& cut, std::vector<SDL_Rect>& out) {
    SDL_Rect both;
    if (!SDL_IntersectRect(&a, &cut, &both)) {
        out.push_back(a);
        return;
    }
    const SDL_Rect parts[4] = {
        {a.x, a.y, a.w, both.y - a.y},
        {a.x, both.y + both.h, a.w, a.y + a.h - (both.y + both.h)},
        {a.x, both.y, both.x - a.x, both.h},
        {both.x + both.w, both.y, a.x + a.w - (both.x + both.w), both.h},
    };
    for (const SDL_Rect& part : parts)
        if (part.w > 0 && part.h > 0) out.push_back(part);
}

// How many times the turned images of `turned` (their bounds) are turned for `areas`: the
// software renderer turns a whole image again for every area it reaches into.
long long turns(const std::vector<SDL_Rect>& areas, const std::vector<SDL_Rect>& turned) {
    long long n = 0;
    for (const SDL_Rect& t : turned)
        for (const SDL_Rect& a : areas) n += SDL_HasIntersection(&t, &a) ? 1 : 0;
    return n;
}

// Where two areas overlap and one of them, cut around the other, reaches fewer turned images
// (a scrolling strip across a spinning ring, whose area is its own), it is cut: the ring is
// then turned once, not once per area. Other areas stay as they are.
std::vector<SDL_Rect> cutAroundTurned(std::vector<SDL_Rect> areas, const std::vector<DrawCommand>& drawn) {
    std::vector<SDL_Rect> turned;
    for (const DrawCommand& c : drawn)
        if (c.toWorld.b != 0 || c.toWorld.c != 0) turned.push_back(c.bounds);
    if (turned.empty() || areas.size() < 2) return areas;
    constexpr std::size_t kMostAreas = 24;
    for (bool cut = true; cut && areas.size() < kMostAreas;) {
        cut = false;
        for (std::size_t i = 0; i < areas.size() && !cut; ++i)
            for (std::size_t j = 0; j < areas.size() && !cut; ++j) {
                if (i == j || !SDL_HasIntersection(&areas[i], &areas[j])) continue;
                std::vector<SDL_Rect> pieces;
                subtract(areas[j], areas[i], pieces);
                if (turns(pieces, turned) >= turns({areas[j]}, turned)) continue;
                areas.erase(areas.begin() + static_cast<std::ptrdiff_t>(j));
                areas.insert(areas.end(), pieces.begin(), pieces.end());
                cut = true;
            }
    }
    return areas;
}

}  // namespace

bool DrawCommand::sameAs(const DrawCommand& o) const {
    return kind == o.kind && texture == o.texture && sameTransform(toWorld, o.toWorld) && quad == o.quad &&
           tint == o.tint && source == o.source && flipX == o.flipX && flipY == o.flipY && clipped == o.clipped &&
           (!clipped || sameRect(clip, o.clip));
}

std::vector<SDL_Rect> mergeAreas(std::vector<SDL_Rect> areas, int maxAreas) {
    std::erase_if(areas, [](const SDL_Rect& r) { return r.w <= 0 || r.h <= 0; });
    // Areas that overlap or nearly touch are drawn as one: a small strip drawn twice is
    // dearer than the strip between them.
    constexpr long long kSlack = 32 * 32;
    for (bool merged = true; merged;) {
        merged = false;
        for (std::size_t i = 0; i < areas.size() && !merged; ++i)
            for (std::size_t j = i + 1; j < areas.size(); ++j)
                if (mergeCost(areas[i], areas[j]) <= kSlack) {
                    areas[i] = unite(areas[i], areas[j]);
                    areas.erase(areas.begin() + static_cast<std::ptrdiff_t>(j));
                    merged = true;
                    break;
                }
    }
    while (areas.size() > static_cast<std::size_t>(std::max(1, maxAreas))) {
        std::size_t bi = 0, bj = 1;
        long long best = std::numeric_limits<long long>::max();
        for (std::size_t i = 0; i < areas.size(); ++i)
            for (std::size_t j = i + 1; j < areas.size(); ++j)
                if (long long c = mergeCost(areas[i], areas[j]); c < best) best = c, bi = i, bj = j;
        areas[bi] = unite(areas[bi], areas[bj]);
        areas.erase(areas.begin() + static_cast<std::ptrdiff_t>(bj));
    }
    return areas;
}

std::vector<SDL_Rect> changedAreas(const std::vector<DrawCommand>& before, const std::vector<DrawCommand>& after,
                                   int maxAreas) {
    std::size_t i = 0, j = 0, ie = before.size(), je = after.size();
    while (i < ie && j < je && before[i].sameAs(after[j])) ++i, ++j;
    while (ie > i && je > j && before[ie - 1].sameAs(after[je - 1])) --ie, --je;

    std::vector<SDL_Rect> areas;
    auto unmatched = [&](const std::vector<DrawCommand>& list, std::size_t from, std::size_t to) {
        for (std::size_t k = from; k < to; ++k) areas.push_back(list[k].bounds);
    };
    // A greedy alignment: any matching of equal commands that keeps their order is sound;
    // a poorer one only draws more.
    while (i < ie && j < je) {
        if (before[i].sameAs(after[j])) {
            ++i, ++j;
            continue;
        }
        bool found = false;
        for (std::size_t k = 1; k <= kLookAhead && !found; ++k) {
            if (j + k < je && before[i].sameAs(after[j + k])) {
                unmatched(after, j, j + k);  // drawn only now
                j += k;
                found = true;
            } else if (i + k < ie && before[i + k].sameAs(after[j])) {
                unmatched(before, i, i + k);  // no longer drawn
                i += k;
                found = true;
            }
        }
        if (!found) {
            areas.push_back(before[i++].bounds);
            areas.push_back(after[j++].bounds);
        }
    }
    unmatched(before, i, ie);
    unmatched(after, j, je);
    return cutAroundTurned(mergeAreas(std::move(areas), maxAreas), after);
}

}  // namespace engine::sdl
