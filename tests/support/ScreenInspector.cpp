#include "support/ScreenInspector.h"

#include <cxxabi.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <typeinfo>

#include "engine/Button.h"
#include "engine/CheckBox.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Label.h"
#include "engine/Renderer.h"
#include "engine/ScrollView.h"
#include "engine/Sprite.h"
#include "engine/TouchDispatcher.h"
#include "engine/Widget.h"

namespace test_support {
namespace {

using engine::Color3B;
using engine::Node;
using engine::Rect;
using engine::Vec2;
using Kind = InspectorReport::Kind;

constexpr Rect kScreen{0, 0, 800, 480};

std::optional<Rect> intersection(const Rect& a, const Rect& b) {
    const float x0 = std::max(a.minX(), b.minX()), y0 = std::max(a.minY(), b.minY());
    const float x1 = std::min(a.maxX(), b.maxX()), y1 = std::min(a.maxY(), b.maxY());
    if (x1 <= x0 || y1 <= y0) return std::nullopt;
    return Rect{x0, y0, x1 - x0, y1 - y0};
}

bool inside(const Rect& inner, const Rect& outer, float slackX, float slackY) {
    return inner.minX() >= outer.minX() - slackX && inner.maxX() <= outer.maxX() + slackX &&
           inner.minY() >= outer.minY() - slackY && inner.maxY() <= outer.maxY() + slackY;
}

float area(const Rect& r) { return r.size.width * r.size.height; }

std::string typeName(const Node& node) {
    const char* mangled = typeid(node).name();
    int status = 0;
    char* plain = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string out = status == 0 && plain ? plain : mangled;
    std::free(plain);
    const auto colon = out.rfind("::");
    return colon == std::string::npos ? out : out.substr(colon + 2);
}

std::string step(const Node& node) {
    std::string s = typeName(node);
    if (!node.name().empty()) s += "'" + node.name() + "'";
    if (node.tag() != Node::kInvalidTag) s += "#" + std::to_string(node.tag());
    if (auto* label = dynamic_cast<const engine::Label*>(&node)) {
        std::string text = label->string();
        if (text.size() > 60) {
            std::size_t cut = 60;
            while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
            text = text.substr(0, cut) + "…";
        }
        s += "\"" + text + "\"";
    }
    if (auto* atlas = dynamic_cast<const engine::LabelAtlas*>(&node)) s += "\"" + atlas->string() + "\"";
    if (auto* sprite = dynamic_cast<const engine::Sprite*>(&node); sprite && !sprite->source().empty())
        s += "(" + sprite->source() + ")";
    return s;
}

std::string pathOf(const Node& node) {
    std::vector<const Node*> chain;
    for (const Node* n = &node; n; n = n->parent()) chain.push_back(n);
    std::string out;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (!out.empty()) out += " / ";
        out += step(**it);
    }
    return out;
}

std::string boxText(const Rect& r) {
    std::ostringstream s;
    s << "[" << std::lround(r.minX()) << "," << std::lround(r.minY()) << " " << std::lround(r.size.width) << "x"
      << std::lround(r.size.height) << "]";
    return s.str();
}

// One visible node as drawn: its place in the draw order, its world box, the clip its
// ancestors put on it.
struct Drawn {
    Node* node = nullptr;
    int order = 0;
    Rect box;
    std::optional<Rect> clip;
    bool underModal = false;
    bool inModal = false;
    bool hidden = false;  // nothing of it shows: clipped away or off the screen
};

struct Walk {
    std::vector<Drawn> nodes;
    const Node* modal = nullptr;
    int modalFirst = -1;
    bool inModal = false;

    static std::optional<Rect> meet(const std::optional<Rect>& a, const std::optional<Rect>& b) {
        if (!a) return b;
        if (!b) return a;
        auto r = intersection(*a, *b);
        return r ? *r : Rect{a->minX(), a->minY(), 0, 0};
    }

    void visit(Node& node, const std::optional<Rect>& clip) {
        if (!node.isVisible()) return;
        const bool wasInModal = inModal;
        if (&node == modal) inModal = true;
        const std::optional<Rect> inner = meet(clip, node.touchClipRect());
        const auto& children = node.children();
        std::size_t i = 0;
        for (; i < children.size() && children[i]->localZOrder() < 0; ++i) visit(*children[i], inner);
        Drawn d;
        d.node = &node;
        d.order = static_cast<int>(nodes.size());
        const engine::Size s = node.contentSize();
        d.box = node.nodeToWorldTransform().applyToRect({0, 0, s.width, s.height});
        d.clip = clip;
        d.inModal = inModal;
        if (inModal && modalFirst < 0) modalFirst = d.order;
        nodes.push_back(d);
        for (; i < children.size(); ++i) visit(*children[i], inner);
        inModal = wasInModal;
    }
};

bool hasAncestor(const Node& node, const Node& ancestor) {
    for (const Node* n = node.parent(); n; n = n->parent())
        if (n == &ancestor) return true;
    return false;
}

bool related(const Node& a, const Node& b) { return &a == &b || hasAncestor(a, b) || hasAncestor(b, a); }

// Faded out (or nearly): not something a player reads.
bool faint(const Node& node) { return node.displayedOpacity() < 40; }

// The box of the drawn text of a label in its own space: the measured text aligned in the
// content box as the label draws it.
Rect localTextBox(const engine::Label& label) {
    const engine::Size box = label.contentSize();
    engine::Size px = box;
    if (auto* r = engine::Director::instance().renderer()) {
        // Line breaks at the end draw nothing.
        std::string text = label.string();
        while (!text.empty() && text.back() == '\n') text.pop_back();
        engine::TextStyle free = label.style();
        free.dimensions = {};
        const float oneLine = r->text().measure(text, free).width;
        free.dimensions = {label.style().dimensions.width, 0};
        px = r->text().measure(text, free);
        if (free.dimensions.width > 0) px.width = std::min(px.width, oneLine);
    }
    using HA = engine::Label::HAlign;
    using VA = engine::Label::VAlign;
    const auto& st = label.style();
    float x = 0, y = box.height - px.height;
    if (st.hAlign == HA::Center) x = (box.width - px.width) / 2;
    if (st.hAlign == HA::Right) x = box.width - px.width;
    if (st.vAlign == VA::Center) y = (box.height - px.height) / 2;
    if (st.vAlign == VA::Bottom) y = 0;
    return {x, y, px.width, px.height};
}

// The upright bounds on screen of the drawn text of a label.
Rect textBox(const engine::Label& label) { return label.nodeToWorldTransform().applyToRect(localTextBox(label)); }

using Quad = std::array<engine::Vec2, 4>;

// The drawn text of a turned label (the prizes of a turning wheel) as the tilted box it is on
// screen; nothing for an upright one, whose upright bounds are exact.
std::optional<Quad> tiltedTextQuad(const Node& node) {
    const auto* label = dynamic_cast<const engine::Label*>(&node);
    if (!label) return std::nullopt;
    const auto m = label->nodeToWorldTransform();
    if (std::abs(m.b) < 1e-3f && std::abs(m.c) < 1e-3f) return std::nullopt;
    const Rect r = localTextBox(*label);
    return Quad{m.apply({r.minX(), r.minY()}), m.apply({r.maxX(), r.minY()}), m.apply({r.maxX(), r.maxY()}),
                m.apply({r.minX(), r.maxY()})};
}

Quad quadOf(const Rect& r) {
    return Quad{engine::Vec2{r.minX(), r.minY()}, engine::Vec2{r.maxX(), r.minY()}, engine::Vec2{r.maxX(), r.maxY()},
                engine::Vec2{r.minX(), r.maxY()}};
}

// Whether two convex boxes overlap by more than `margin` points along every axis that could
// part them (their edge normals).
bool quadsOverlap(const Quad& p, const Quad& q, float margin) {
    for (const Quad* shape : {&p, &q})
        for (int i = 0; i < 2; ++i) {
            const engine::Vec2 edge{(*shape)[i + 1].x - (*shape)[i].x, (*shape)[i + 1].y - (*shape)[i].y};
            const float length = std::hypot(edge.x, edge.y);
            if (length <= 0) continue;
            const engine::Vec2 axis{-edge.y / length, edge.x / length};
            auto span = [&axis](const Quad& quad) {
                float lo = std::numeric_limits<float>::max(), hi = -lo;
                for (const auto& v : quad) {
                    const float at = v.x * axis.x + v.y * axis.y;
                    lo = std::min(lo, at);
                    hi = std::max(hi, at);
                }
                return std::pair{lo, hi};
            };
            const auto [p0, p1] = span(p);
            const auto [q0, q1] = span(q);
            if (std::min(p1, q1) - std::max(p0, q0) <= margin) return false;
        }
    return true;
}

float worldScaleX(const Node& n) {
    const auto t = n.nodeToWorldTransform();
    return std::hypot(t.a, t.b);
}
float worldScaleY(const Node& n) {
    const auto t = n.nodeToWorldTransform();
    return std::hypot(t.c, t.d);
}

struct Text {
    const Drawn* drawn;
    Rect box;
    float points;
    Color3B colour;
    bool typeset;  // a label of a font (its colour is known), not digits cut from a picture
};

bool isPicture(const Node& n) {
    return dynamic_cast<const engine::Sprite*>(&n) || dynamic_cast<const engine::LayerColor*>(&n);
}

double luminance(Color3B c) {
    auto channel = [](std::uint8_t v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
}

int distance(Color3B a, Color3B b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }

// The pixels of a box of design points, from the top left of the frame: [x0, x1) x [y0, y1).
struct PixelBox {
    int x0, x1, y0, y1;
};

PixelBox pixelsOf(const PngImage& frame, const Rect& box) {
    return {std::max(0, static_cast<int>(std::floor(box.minX()))),
            std::min(frame.width, static_cast<int>(std::ceil(box.maxX()))),
            std::max(0, static_cast<int>(std::floor(480 - box.maxY()))),
            std::min(frame.height, static_cast<int>(std::ceil(480 - box.minY())))};
}

Color3B rgb(engine::Color4B p) { return {p.r, p.g, p.b}; }

// The colour behind a text: the commonest colour of the box's pixels other than the text's own
// (all of them when the text is not among them).
// Pixels are counted in 4-bit bins; when no bin holds a fifth of the box, each bin counts with its
// neighbours (one step in each channel), so a ground whose shades straddle bin edges (a gradient,
// a dithered felt) is still one colour.
std::optional<Color3B> groundOf(const std::vector<Color3B>& pixels, std::optional<Color3B> text) {
    std::map<int, std::pair<int, Color3B>> counts;  // 4-bit channels -> count, a sample
    const int total = static_cast<int>(pixels.size());
    for (const Color3B& c : pixels) {
        if (text && distance(c, *text) < 30) continue;
        auto& slot = counts[(c.r >> 4) << 8 | (c.g >> 4) << 4 | (c.b >> 4)];
        if (slot.first++ == 0) slot.second = c;
    }
    if (counts.empty() || total == 0) return total ? text : std::nullopt;
    auto best = std::max_element(counts.begin(), counts.end(),
                                 [](const auto& a, const auto& b) { return a.second.first < b.second.first; });
    if (best->second.first * 5 >= total) return best->second.second;
    // No single bin holds the ground: take each bin with its neighbours, and the fullest bin of the
    // fullest neighbourhood for its colour.
    auto around = [&counts](int key, auto&& each) {
        const int r = key >> 8, g = (key >> 4) & 15, b = key & 15;
        for (int dr = -1; dr <= 1; ++dr)
            for (int dg = -1; dg <= 1; ++dg)
                for (int db = -1; db <= 1; ++db) {
                    const int nr = r + dr, ng = g + dg, nb = b + db;
                    if (nr < 0 || ng < 0 || nb < 0 || nr > 15 || ng > 15 || nb > 15) continue;
                    if (auto it = counts.find(nr << 8 | ng << 4 | nb); it != counts.end()) each(it->second);
                }
    };
    int bestCount = 0, bestKey = 0;
    for (const auto& entry : counts) {
        int n = 0;
        around(entry.first, [&n](const auto& slot) { n += slot.first; });
        if (n > bestCount) bestCount = n, bestKey = entry.first;
    }
    // Glyph edges alone (the whole box is the text's colour): the text has no backdrop of its own.
    if (text && bestCount * 5 < total) return text;
    std::pair<int, Color3B> fullest{0, {}};
    around(bestKey, [&fullest](const auto& slot) {
        if (slot.first > fullest.first) fullest = slot;
    });
    return fullest.second;
}

std::optional<Color3B> backdropOf(const PngImage& frame, const Rect& box, Color3B text) {
    const PixelBox b = pixelsOf(frame, box);
    std::vector<Color3B> pixels;
    for (int y = b.y0; y < b.y1; ++y)
        for (int x = b.x0; x < b.x1; ++x) pixels.push_back(rgb(frame.at(x, y)));
    return groundOf(pixels, text);
}

class Inspector {
public:
    Inspector(Node& scene, const PngImage& frame, const InspectorOptions& options)
        : frame_(frame), options_(options) {
        walk_.modal = options.modal;
        walk_.visit(scene, std::nullopt);
        for (auto& d : walk_.nodes) {
            d.underModal = walk_.modalFirst >= 0 && d.order < walk_.modalFirst && !d.inModal;
            auto shown = intersection(d.box, kScreen);
            if (shown && d.clip) shown = intersection(*shown, *d.clip);
            // Zero-sized containers still carry what they hold: only sized nodes can be hidden.
            d.hidden = d.box.size.width > 0 && d.box.size.height > 0 && !shown;
        }
        for (auto& d : walk_.nodes) {
            if (d.underModal || faint(*d.node)) continue;
            if (d.clip && !intersection(*d.clip, d.box)) continue;
            if (auto* label = dynamic_cast<engine::Label*>(d.node); label && !label->string().empty()) {
                // A line of underscores underlines the text it is laid under: one compound label.
                if (label->string().find_first_not_of('_') == std::string::npos) continue;
                Rect box = textBox(*label);
                if (d.clip)
                    if (auto r = intersection(*d.clip, box)) box = *r;
                texts_.push_back({&d, box, label->style().size * worldScaleY(*label), label->displayedColor(), true});
            } else if (auto* atlas = dynamic_cast<engine::LabelAtlas*>(d.node); atlas && !atlas->string().empty()) {
                // Digits cut from a picture: placed like text, coloured by their picture.
                Rect box = d.box;
                if (d.clip)
                    if (auto r = intersection(*d.clip, box)) box = *r;
                texts_.push_back({&d, box, d.box.size.height, {}, false});
            }
        }
    }

    std::vector<InspectorReport> run() {
        textsOutside();
        textsOverlapping();
        touchablesCovered();
        controlsOverlapping();
        coveredByPanels();
        if (options_.modal) tapsThroughModal();
        pictures();
        picturesOutOfRows();
        listsAcrossRules();
        rowsPastTheirList();
        if (frame_.loaded()) contrast();
        return std::move(reports_);
    }

private:
    void report(Kind kind, const Node& node, const Rect& box, std::string other, const Rect& otherBox,
                std::string detail) {
        reports_.push_back({kind, pathOf(node), box, std::move(other), otherBox, std::move(detail)});
    }

    // The picture a text sits on: the topmost picture drawn before it that holds the text's
    // centre and is larger than the text.
    const Drawn* backingOf(const Drawn& item, const Rect& box) const {
        const Vec2 c{box.minX() + box.size.width / 2, box.minY() + box.size.height / 2};
        for (int i = item.order - 1; i >= 0; --i) {
            const Drawn& d = walk_.nodes[static_cast<std::size_t>(i)];
            if (d.underModal || d.hidden || faint(*d.node) || !isPicture(*d.node)) continue;
            if (related(*d.node, *item.node) && hasAncestor(*d.node, *item.node)) continue;  // its own image
            const auto t = d.node->nodeToWorldTransform();
            if (std::fabs(t.b) > 1e-3f || std::fabs(t.c) > 1e-3f) continue;  // turned: a light or a mark, no panel
            if (!d.box.contains(c) || area(d.box) < 1.2f * area(box)) continue;
            if (d.box.size.height < box.size.height * 0.8f) continue;
            return &d;
        }
        return nullptr;
    }

    void textsOutside() {
        for (const Text& t : texts_) {
            const float slackY = 1 + 0.15f * t.points;
            if (!inside(t.box, kScreen, 1, slackY)) {
                report(Kind::TextOutside, *t.drawn->node, t.box, "design screen", kScreen, "text off the screen");
                continue;
            }
            if (auto* label = dynamic_cast<engine::Label*>(t.drawn->node)) {
                // A box of fixed height that the lines overflow: the renderer cuts them.
                const float fixed = label->style().dimensions.height * worldScaleY(*label);
                const Rect full = textBox(*label);
                if (fixed > 0 && full.size.height > fixed + slackY) {
                    report(Kind::TextOutside, *t.drawn->node, full, "its own box", t.drawn->box, "text cut by its box");
                    continue;
                }
            }
            const Drawn* back = backingOf(*t.drawn, t.box);
            if (t.drawn->clip) {
                // Cut by its scroll area, as meant; but within its row's frame.
                auto* label = dynamic_cast<engine::Label*>(t.drawn->node);
                const Rect full = label ? textBox(*label) : t.drawn->box;
                if (back && dynamic_cast<engine::Scale9Sprite*>(back->node) && sameClip(back->clip, t.drawn->clip) &&
                    !inside(full, back->box, 2, slackY))
                    report(Kind::TextOutside, *t.drawn->node, full, pathOf(*back->node), back->box,
                           "text runs past its row");
                continue;
            }
            if (back && !inside(t.box, back->box, 2, slackY))
                report(Kind::TextOutside, *t.drawn->node, t.box, pathOf(*back->node), back->box,
                       "text runs past its background");
        }
        // A button carries its caption: one sticking out of its panel takes the caption along.
        for (const Drawn& d : walk_.nodes) {
            if (d.underModal || d.hidden || d.clip || faint(*d.node) || !isControl(*d.node)) continue;
            if (!inside(d.box, kScreen, 1, 1)) {
                report(Kind::TextOutside, *d.node, d.box, "design screen", kScreen, "button off the screen");
                continue;
            }
            // Small round buttons (closing) sit on a panel's corner on purpose.
            if (std::max(d.box.size.width, d.box.size.height) <= 64) continue;
            // Its panel: the 9-slice it is laid out on (an ancestor), else the one under its centre.
            const Drawn* back = nullptr;
            for (const Node* up = d.node->parent(); up && !back; up = up->parent())
                if (dynamic_cast<const engine::Scale9Sprite*>(up))
                    for (const Drawn& p : walk_.nodes)
                        if (p.node == up) back = &p;
            if (!back) back = backingOf(d, d.box);
            if (back && dynamic_cast<engine::Scale9Sprite*>(back->node) && !inside(d.box, back->box, 2, 2))
                report(Kind::TextOutside, *d.node, d.box, pathOf(*back->node), back->box,
                       "button runs past its background");
        }
    }

    void textsOverlapping() {
        for (std::size_t i = 0; i < texts_.size(); ++i)
            for (std::size_t j = i + 1; j < texts_.size(); ++j) {
                const Text& a = texts_[i];
                const Text& b = texts_[j];
                auto r = intersection(a.box, b.box);
                if (!r) continue;
                const float minH = std::min(a.box.size.height, b.box.size.height);
                if (r->size.width <= 2 || r->size.height <= std::max(2.0f, 0.25f * minH)) continue;
                // Turned texts: their upright bounds meet more often than the texts do.
                const auto tiltedA = tiltedTextQuad(*a.drawn->node), tiltedB = tiltedTextQuad(*b.drawn->node);
                if ((tiltedA || tiltedB) &&
                    !quadsOverlap(tiltedA ? *tiltedA : quadOf(a.box), tiltedB ? *tiltedB : quadOf(b.box), 2))
                    continue;
                report(Kind::TextOverlap, *a.drawn->node, a.box, pathOf(*b.drawn->node), b.box, "texts overlap");
            }
        for (const Text& t : texts_)
            for (const Drawn& d : walk_.nodes) {
                if (d.underModal || d.hidden || !isButton(*d.node) || related(*d.node, *t.drawn->node)) continue;
                Rect buttonBox = d.box;
                if (d.clip)
                    if (auto c = intersection(*d.clip, d.box)) buttonBox = *c;
                auto r = intersection(t.box, buttonBox);
                if (!r || r->size.width <= 2 || r->size.height <= 2) continue;
                // A caption laid over its button sits inside it.
                if (inside(t.box, buttonBox, 2, 1 + 0.15f * t.points)) continue;
                report(Kind::TextOverlap, *t.drawn->node, t.box, pathOf(*d.node), buttonBox, "text and button overlap");
            }
    }

    static bool isControl(const Node& n) {
        return dynamic_cast<const engine::Button*>(&n) || dynamic_cast<const engine::CheckBox*>(&n);
    }

    static bool isButton(const Node& n) {
        auto* w = dynamic_cast<const engine::Widget*>(&n);
        return w && w->isEnabled() && (dynamic_cast<const engine::Button*>(&n) || dynamic_cast<const engine::CheckBox*>(&n)) &&
               !faint(n);
    }

    // What takes a touch that begins at `point`: the listeners the dispatcher would offer it to,
    // topmost first, up to the first that claims and swallows. Widgets claim when enabled;
    // other listeners are taken to claim.
    std::vector<const Drawn*> offeredAt(Vec2 point) const {
        std::vector<const Drawn*> out;
        for (auto it = walk_.nodes.rbegin(); it != walk_.nodes.rend(); ++it) {
            Node& node = *it->node;
            if (!node.isTouchEnabled() || node.touchListeners().empty() || !node.isRunning()) continue;
            if (it->clip && !it->clip->contains(point)) continue;
            bool swallowed = false;
            for (const auto& l : node.touchListeners()) {
                if (!l->enabled) continue;
                if (l->hitTest && !node.hitTest(point)) continue;
                bool claims = true;
                if (auto* w = dynamic_cast<engine::Widget*>(&node)) claims = w->isEnabled();
                if (!claims) continue;
                out.push_back(&*it);
                if (l->swallow) swallowed = true;
                break;
            }
            if (swallowed) break;
        }
        return out;
    }

    static bool fullScreenCatcher(const Drawn& d) {
        for (const auto& l : d.node->touchListeners())
            if (!l->hitTest) return true;
        return d.box.size.width >= 790 && d.box.size.height >= 470;
    }

    void touchablesCovered() {
        // A disabled control takes no touches, but one drawn over it still hides it.
        for (const Drawn& d : walk_.nodes) {
            if (d.underModal || d.hidden || faint(*d.node) || !isControl(*d.node)) continue;
            if (static_cast<engine::Widget*>(d.node)->isEnabled()) continue;
            const Vec2 c{d.box.minX() + d.box.size.width / 2, d.box.minY() + d.box.size.height / 2};
            for (std::size_t i = static_cast<std::size_t>(d.order) + 1; i < walk_.nodes.size(); ++i) {
                const Drawn& above = walk_.nodes[i];
                auto* w = dynamic_cast<engine::Widget*>(above.node);
                if (!w || !w->isEnabled() || above.hidden || faint(*above.node) || related(*above.node, *d.node)) continue;
                if (fullScreenCatcher(above) || !above.box.contains(c)) continue;
                report(Kind::TouchCovered, *d.node, d.box, pathOf(*above.node), above.box,
                       "a control is drawn over it");
                break;
            }
        }
        for (const Drawn& d : walk_.nodes) {
            auto* w = dynamic_cast<engine::Widget*>(d.node);
            if (!w || d.underModal || d.hidden || !w->isEnabled() || faint(*d.node) || d.node->touchListeners().empty()) continue;
            const Vec2 c{d.box.minX() + d.box.size.width / 2, d.box.minY() + d.box.size.height / 2};
            if (!kScreen.contains(c) || (d.clip && !d.clip->contains(c))) continue;
            for (const Drawn* taker : offeredAt(c)) {
                if (related(*taker->node, *d.node)) break;
                if (fullScreenCatcher(*taker)) break;
                bool swallows = false;
                for (const auto& l : taker->node->touchListeners()) swallows |= l->swallow;
                if (!swallows) continue;
                report(Kind::TouchCovered, *d.node, d.box, pathOf(*taker->node), taker->box,
                       "its touches go to a node above it");
                break;
            }
        }
    }

    // A panel that carries text of its own (a hint bubble, a bar): drawn over part of a text or a
    // control of something else, it hides what lies under it.
    static bool carriesText(const Node& node) {
        for (const auto& child : node.children()) {
            if (!child->isVisible()) continue;
            if (auto* label = dynamic_cast<const engine::Label*>(child.get()); label && !label->string().empty())
                return true;
            if (carriesText(*child)) return true;
        }
        return false;
    }

    static Rect shownBox(const Drawn& d) {
        if (d.clip)
            if (auto r = intersection(*d.clip, d.box)) return *r;
        return d.box;
    }

    void coveredByPanels() {
        std::vector<const Drawn*> panels;
        for (const Drawn& d : walk_.nodes) {
            if (d.underModal || d.hidden || faint(*d.node) || !isPicture(*d.node)) continue;
            if (d.box.size.width >= 790 && d.box.size.height >= 470) continue;  // a backdrop or a dimmer
            if (carriesText(*d.node)) panels.push_back(&d);
        }
        // Notices and toasts pass over a screen from the overlays on purpose: only a panel of the
        // screen's own layer counts.
        auto layerOf = [](const Node& n) {
            const Node* at = &n;
            while (at->parent() && at->parent()->parent()) at = at->parent();
            return at;
        };
        auto coverOf = [&panels, &layerOf](const Drawn& under, const Rect& box) -> const Drawn* {
            for (const Drawn* p : panels) {
                if (p->order <= under.order || related(*p->node, *under.node)) continue;
                if (layerOf(*p->node) != layerOf(*under.node)) continue;
                auto r = intersection(box, shownBox(*p));
                if (!r || r->size.width <= 2 || r->size.height <= 2) continue;
                if (area(*r) >= 0.1f * area(box)) return p;
            }
            return nullptr;
        };
        for (const Text& t : texts_)
            if (const Drawn* p = coverOf(*t.drawn, t.box))
                report(Kind::TextOverlap, *t.drawn->node, t.box, pathOf(*p->node), p->box, "a panel is drawn over the text");
        // What takes taps: controls, and nodes that hit-test their own touches (a news bar).
        auto tappable = [](const Drawn& d) {
            if (isControl(*d.node)) return true;
            if (!d.node->isTouchEnabled() || fullScreenCatcher(d)) return false;
            for (const auto& l : d.node->touchListeners())
                if (l->enabled && l->hitTest) return true;
            return false;
        };
        for (const Drawn& d : walk_.nodes) {
            if (d.underModal || d.hidden || faint(*d.node) || !tappable(d)) continue;
            if (const Drawn* p = coverOf(d, shownBox(d)))
                report(Kind::TouchCovered, *d.node, d.box, pathOf(*p->node), p->box, "a panel is drawn over it");
        }
    }

    static bool sameClip(const std::optional<Rect>& a, const std::optional<Rect>& b) {
        if (!a || !b) return !a && !b;
        return a->origin.x == b->origin.x && a->origin.y == b->origin.y && a->size == b->size;
    }

    // A picture on a row of a list stands inside the row's frame.
    void picturesOutOfRows() {
        for (const Drawn& d : walk_.nodes) {
            if (d.underModal || d.hidden || !d.clip || faint(*d.node) || isControl(*d.node)) continue;
            auto* sprite = dynamic_cast<engine::Sprite*>(d.node);
            if (!sprite || dynamic_cast<engine::Scale9Sprite*>(sprite)) continue;
            bool onControl = false;
            for (const Node* up = d.node->parent(); up && !onControl; up = up->parent()) onControl = isControl(*up);
            if (onControl) continue;  // a button's own picture goes where the button goes
            const Drawn* row = backingOf(d, d.box);
            if (!row || !dynamic_cast<engine::Scale9Sprite*>(row->node) || !sameClip(row->clip, d.clip)) continue;
            if (row->node->parent() && isControl(*row->node->parent())) continue;  // a button, not a row
            if (!inside(d.box, row->box, 2, 2))
                report(Kind::TextOutside, *d.node, d.box, pathOf(*row->node), row->box, "picture runs past its row");
        }
    }

    // Two controls side by side whose boxes run into each other by more than 4 points: the edge
    // of one is drawn over the other. One laid inside another (a button on a row that is a
    // button) is not reported.
    void controlsOverlapping() {
        std::vector<std::pair<const Drawn*, Rect>> controls;
        for (const Drawn& d : walk_.nodes)
            if (!d.underModal && !d.hidden && isButton(*d.node)) controls.push_back({&d, shownBox(d)});
        for (std::size_t i = 0; i < controls.size(); ++i)
            for (std::size_t j = i + 1; j < controls.size(); ++j) {
                const auto& [a, boxA] = controls[i];
                const auto& [b, boxB] = controls[j];
                if (related(*a->node, *b->node)) continue;
                auto r = intersection(boxA, boxB);
                if (!r || r->size.width <= 4 || r->size.height <= 4) continue;
                if (inside(boxA, boxB, 0, 0) || inside(boxB, boxA, 0, 0)) continue;
                // A small badge button (a settings mark) sits on a larger one's corner on purpose.
                auto badge = [](const Rect& x) { return x.size.width <= 32 && x.size.height <= 32; };
                if (badge(boxA) != badge(boxB)) continue;
                report(Kind::TouchCovered, *a->node, boxA, pathOf(*b->node), boxB, "controls overlap");
            }
    }

    void tapsThroughModal() {
        if (walk_.modalFirst < 0) {
            reports_.push_back({Kind::TouchThrough, "modal", {}, "", {}, "the modal layer is not on screen"});
            return;
        }
        constexpr int kCols = 20, kRows = 12;
        std::map<const Node*, std::pair<int, Vec2>> reached;
        for (int row = 0; row < kRows; ++row)
            for (int col = 0; col < kCols; ++col) {
                const Vec2 p{(col + 0.5f) * 800 / kCols, (row + 0.5f) * 480 / kRows};
                for (const Drawn* d : offeredAt(p))
                    if (d->underModal) {
                        auto& slot = reached[d->node];
                        if (slot.first++ == 0) slot.second = p;
                        break;
                    }
            }
        for (const auto& entry : reached) {
            const Node* node = entry.first;
            const auto& hit = entry.second;
            std::ostringstream s;
            s << hit.first << " of " << kCols * kRows << " taps over the modal reach it, first at (" << hit.second.x
              << "," << hit.second.y << ")";
            const Drawn& d = *std::find_if(walk_.nodes.begin(), walk_.nodes.end(),
                                            [&](const Drawn& x) { return x.node == node; });
            report(Kind::TouchThrough, *node, d.box, pathOf(*options_.modal), {}, s.str());
        }
    }

    void pictures() {
        for (const Drawn& d : walk_.nodes) {
            auto* sprite = dynamic_cast<engine::Sprite*>(d.node);
            if (!sprite || d.underModal || d.hidden || faint(*d.node)) continue;
            if (sprite->isMissingImage()) {
                if (!options_.toleratedMissingPictures.count(sprite->source()))
                    report(Kind::MissingPicture, *d.node, d.box, "", {}, "no picture " + sprite->source());
                continue;
            }
            if (options_.stretchablePictures.count(sprite->source())) continue;
            // Drawn from: the whole picture (stretched to the content size), or a frame of an atlas
            // (drawn at its own size, so only the node's scale can stretch it).
            engine::Size image;
            bool wholePicture = false;
            const auto frame = sprite->spriteFrame();
            const auto texture = sprite->texture();
            if (texture) image = texture->pixelSize();
            if (frame && (sprite->source().empty() || sprite->source()[0] == '#' ||
                          (frame->rect.size.width > 0 && !(frame->rect.size == image)))) {
                image = frame->originalSize;
            } else {
                wholePicture = true;
            }
            if (auto* nine = dynamic_cast<engine::Scale9Sprite*>(sprite)) {
                // Corners that reach past the picture: the stretched middle is cut from the wrong part.
                const Rect caps = nine->capInsets();
                if (caps.size.width > 0 && caps.size.height > 0 && image.width > 0 &&
                    (caps.maxX() > image.width || caps.maxY() > image.height)) {
                    std::ostringstream s;
                    s << "9-slice middle " << boxText(caps) << " outside its " << image.width << "x" << image.height
                      << " picture";
                    report(Kind::UnevenScale, *d.node, d.box, "", {}, s.str());
                } else if (auto moved = movedEdge(*nine, image)) {
                    report(Kind::UnevenScale, *d.node, d.box, "", {}, *moved);
                }
                continue;
            }
            const engine::Size size = sprite->contentSize();
            // Lines and bars (a few pixels across) are stretched along their length on purpose.
            if (image.width < 1 || image.height < 1 || image.width <= 4 || image.height <= 4) continue;
            const float sx = worldScaleX(*sprite) * (wholePicture ? size.width / image.width : 1);
            const float sy = worldScaleY(*sprite) * (wholePicture ? size.height / image.height : 1);
            if (sx <= 0 || sy <= 0) continue;
            const float ratio = std::max(sx, sy) / std::min(sx, sy);
            if (ratio > 1.05f) {
                std::ostringstream s;
                s << "drawn at " << sx << " x " << sy << " of its " << image.width << "x" << image.height << " picture";
                report(Kind::UnevenScale, *d.node, d.box, "", {}, s.str());
            }
        }
    }

    // The frame of a list's row is cut only along the way the list scrolls: one that runs past a
    // side of a list that does not scroll that way is drawn cut off there.
    void rowsPastTheirList() {
        for (const Drawn& d : walk_.nodes) {
            if (d.underModal || d.hidden || !d.clip || faint(*d.node)) continue;
            if (!dynamic_cast<engine::Scale9Sprite*>(d.node)) continue;
            const engine::ScrollView* list = nullptr;
            for (const Node* up = d.node->parent(); up && !list; up = up->parent())
                list = dynamic_cast<const engine::ScrollView*>(up);
            if (!list) continue;
            const auto way = list->direction();
            const bool acrossX = way == engine::ScrollView::Direction::Vertical || way == engine::ScrollView::Direction::None;
            const bool acrossY = way == engine::ScrollView::Direction::Horizontal || way == engine::ScrollView::Direction::None;
            const Rect& c = *d.clip;
            const bool pastX = acrossX && (d.box.minX() < c.minX() - 2 || d.box.maxX() > c.maxX() + 2);
            const bool pastY = acrossY && (d.box.minY() < c.minY() - 2 || d.box.maxY() > c.maxY() + 2);
            if (pastX || pastY)
                report(Kind::TextOutside, *d.node, d.box, pathOf(*list), c, "row frame cut by its list's side");
        }
    }

    // The caps of a 9-slice as it draws them (zero-sized insets as the engine reads them).
    static Rect drawnCaps(const engine::Scale9Sprite& nine, engine::Size image) {
        Rect caps = nine.capInsets();
        const float sw = image.width, sh = image.height;
        if (caps.size.width <= 0 || caps.size.height <= 0) {
            if (caps.origin.x > 0 || caps.origin.y > 0)
                caps = {caps.origin.x, caps.origin.y, sw - caps.origin.x, sh - caps.origin.y};
            else
                caps = {sw / 3, sh / 3, sw / 3, sh / 3};
        }
        return caps;
    }

    // A scrolled list laid on a framed panel stays on one side of the panel's rules: one that
    // reaches across the rule under a title bar scrolls its rows over the rule and into the bar.
    void listsAcrossRules() {
        for (const Drawn& list : walk_.nodes) {
            if (list.underModal || list.hidden || faint(*list.node)) continue;
            const auto clip = list.node->touchClipRect();
            if (!clip || clip->size.height < 20) continue;
            const Vec2 c{clip->minX() + clip->size.width / 2, clip->minY() + clip->size.height / 2};
            for (int i = list.order - 1; i >= 0; --i) {
                const Drawn& d = walk_.nodes[static_cast<std::size_t>(i)];
                auto* nine = dynamic_cast<engine::Scale9Sprite*>(d.node);
                if (!nine || d.underModal || d.hidden || faint(*d.node) || !d.box.contains(c)) continue;
                if (auto rule = ruleAcross(*nine, d.box, *clip)) {
                    std::ostringstream s;
                    s << "the list runs across its frame's rule at y " << std::lround(*rule);
                    report(Kind::TextOutside, *list.node, *clip, pathOf(*d.node), d.box, s.str());
                }
                break;
            }
        }
    }

    // The height on screen of a rule of the 9-slice's picture (a row where the picture changes
    // sharply across its middle columns) that lies inside `clip`, if any.
    std::optional<float> ruleAcross(engine::Scale9Sprite& nine, const Rect& box, const Rect& clip) {
        const auto texture = nine.texture();
        if (!texture || texture->isPlaceholder() || nine.source().empty() || nine.source()[0] == '#') return std::nullopt;
        const PngImage& png = pictureFile(texture->path());
        const engine::Size image = texture->pixelSize();
        if (!png.loaded() || png.width != static_cast<int>(image.width) || png.height != static_cast<int>(image.height))
            return std::nullopt;
        const Rect caps = drawnCaps(nine, image);
        const float sh = image.height, scale = worldScaleY(nine);
        const float total = nine.contentSize().height;
        const float top = caps.minY(), bottom = sh - caps.maxY();
        const float middle = std::max(0.0f, total - top - bottom);
        // Drawn distance from the top of the panel of picture row `row`.
        auto drawnAt = [&](float row) {
            if (row <= top) return row;
            if (row <= caps.maxY()) return top + (row - top) * (caps.size.height > 0 ? middle / caps.size.height : 0);
            return top + middle + (row - caps.maxY());
        };
        const int across0 = static_cast<int>(std::lround(caps.minX())), across1 = static_cast<int>(std::lround(caps.maxX()));
        if (across1 - across0 < 4) return std::nullopt;
        // The middle columns as drawn: the rule must span most of the list's width.
        const float x0 = box.minX() + caps.minX() * worldScaleX(nine);
        const float x1 = box.maxX() - (image.width - caps.maxX()) * worldScaleX(nine);
        if (std::min(x1, clip.maxX()) - std::max(x0, clip.minX()) < 0.5f * clip.size.width) return std::nullopt;
        for (int row = 1; row < png.height; ++row) {
            int sharp = 0;
            for (int col = across0; col < across1; ++col) {
                const auto a = png.at(col, row - 1), b = png.at(col, row);
                if (std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) + std::abs(a.a - b.a) > 90) ++sharp;
            }
            if (sharp * 2 < across1 - across0) continue;
            const float y = box.maxY() - drawnAt(static_cast<float>(row)) * scale;
            if (y > clip.minY() + 2 && y < clip.maxY() - 2) return y;
        }
        return std::nullopt;
    }

    // The pixels of a picture file of the art (nothing for one that is not a PNG of the search path).
    const PngImage& pictureFile(const std::string& name) {
        auto it = pictureFiles_.find(name);
        if (it == pictureFiles_.end()) {
            const std::string full = engine::FileUtils::shared().fullPathForFilename(name);
            it = pictureFiles_.emplace(name, full.empty() ? PngImage{} : loadPng(full)).first;
        }
        return it->second;
    }

    // A 9-slice stretches its middle: a line or an edge inside the middle (a frame's rule cut into
    // the stretched part) is drawn away from where the picture puts it. Reports the edge that moves
    // more than 3 points, if any.
    std::optional<std::string> movedEdge(engine::Scale9Sprite& nine, engine::Size image) {
        const auto texture = nine.texture();
        if (!texture || texture->isPlaceholder() || nine.source().empty() || nine.source()[0] == '#') return std::nullopt;
        const PngImage& png = pictureFile(texture->path());
        if (!png.loaded() || png.width != static_cast<int>(image.width) || png.height != static_cast<int>(image.height))
            return std::nullopt;
        const Rect caps = drawnCaps(nine, image);
        const float sw = image.width, sh = image.height;
        const engine::Size drawn = nine.contentSize();
        // The middle's length in the picture and as drawn along one axis.
        auto stretch = [](float total, float first, float middle, float last) {
            const float out = std::max(0.0f, total - first - last);
            return middle > 0 ? out / middle : 1.0f;
        };
        const float ky = stretch(drawn.height * worldScaleY(nine), caps.minY(), caps.size.height, sh - caps.maxY());
        const float kx = stretch(drawn.width * worldScaleX(nine), caps.minX(), caps.size.width, sw - caps.maxX());
        auto step = [&png](int x0, int y0, int x1, int y1) {
            const auto a = png.at(x0, y0), b = png.at(x1, y1);
            if (a.a < 128 && b.a < 128) return 0;
            return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) + std::abs(a.a - b.a);
        };
        // Along the rows (vertical stretch): an edge runs across most of the middle's columns.
        auto scan = [&](bool rows) -> std::optional<std::string> {
            const float k = rows ? ky : kx;
            const int from = static_cast<int>(std::lround(rows ? caps.minY() : caps.minX()));
            const int to = static_cast<int>(std::lround(rows ? caps.maxY() : caps.maxX()));
            const int across0 = static_cast<int>(std::lround(rows ? caps.minX() : caps.minY()));
            const int across1 = static_cast<int>(std::lround(rows ? caps.maxX() : caps.maxY()));
            if (std::abs(k - 1) < 0.02f || across1 - across0 < 4) return std::nullopt;
            for (int at = from; at + 1 < to; ++at) {
                int sharp = 0;
                for (int c = across0; c < across1; ++c)
                    if ((rows ? step(c, at, c, at + 1) : step(at, c, at + 1, c)) > 90) ++sharp;
                if (sharp * 2 < across1 - across0) continue;
                const float fromStart = static_cast<float>(at + 1 - from), fromEnd = static_cast<float>(to - at - 1);
                const float moved = std::min(fromStart, fromEnd) * std::abs(k - 1);
                if (moved <= 3) continue;
                std::ostringstream s;
                s << "an edge at " << (rows ? "row " : "column ") << at + 1 << " of its picture lies in the stretched "
                  << "middle " << boxText(caps) << " and is drawn " << std::lround(moved) << " points away";
                return s.str();
            }
            return std::nullopt;
        };
        if (auto r = scan(true)) return r;
        return scan(false);
    }

    // Whether a picture drawn after a text lies over part of it (a veil of colour counts however
    // light it is: it tints the text along with its ground).
    bool overlaidLater(const Text& t) const {
        for (std::size_t i = static_cast<std::size_t>(t.drawn->order) + 1; i < walk_.nodes.size(); ++i) {
            const Drawn& d = walk_.nodes[i];
            const bool veil = dynamic_cast<const engine::LayerColor*>(d.node) != nullptr;
            if (d.underModal || d.hidden || (faint(*d.node) && !veil) || !isPicture(*d.node) ||
                related(*d.node, *t.drawn->node))
                continue;
            auto over = intersection(d.box, t.box);
            if (over && d.clip) over = intersection(*over, *d.clip);
            if (over) return true;
        }
        return false;
    }

    // A text's colour as drawn through the see-through colour layers laid over it (a dimming veil).
    Color3B veiled(const Text& t) const {
        double c[3] = {double(t.colour.r), double(t.colour.g), double(t.colour.b)};
        for (std::size_t i = static_cast<std::size_t>(t.drawn->order) + 1; i < walk_.nodes.size(); ++i) {
            const Drawn& d = walk_.nodes[i];
            if (d.underModal || d.hidden || !dynamic_cast<const engine::LayerColor*>(d.node) ||
                related(*d.node, *t.drawn->node) || !inside(t.box, d.box, 0, 0))
                continue;
            const double a = d.node->displayedOpacity() / 255.0;
            const Color3B v = d.node->displayedColor();
            const double veil[3] = {double(v.r), double(v.g), double(v.b)};
            for (int k = 0; k < 3; ++k) c[k] = c[k] * (1 - a) + veil[k] * a;
        }
        auto byte = [](double v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 255.0))); };
        return {byte(c[0]), byte(c[1]), byte(c[2])};
    }

    struct Seen {
        bool hidden = false;
        Color3B text, ground;
    };

    // What shows of a text: the frame drawn again without it and in a colour far from its own;
    // the pixels that change are its visible glyphs, and the frame without it gives the ground
    // behind them.
    std::optional<Seen> seenOf(const Text& t) const {
        auto* label = dynamic_cast<engine::Label*>(t.drawn->node);
        if (!label) return std::nullopt;
        const Color3B given = label->color();
        label->setVisible(false);
        const PngImage without = options_.redraw();
        label->setVisible(true);
        label->setColor({static_cast<std::uint8_t>(given.r < 128 ? 255 : 0),
                         static_cast<std::uint8_t>(given.g < 128 ? 255 : 0),
                         static_cast<std::uint8_t>(given.b < 128 ? 255 : 0)});
        const PngImage probe = options_.redraw();
        label->setColor(given);
        if (!without.loaded() || !probe.loaded() || without.width != frame_.width || probe.width != frame_.width ||
            without.height != frame_.height || probe.height != frame_.height)
            return std::nullopt;
        constexpr int kChanged = 24;  // past the faintest edge shades of a glyph
        const PixelBox b = pixelsOf(frame_, t.box);
        std::vector<Color3B> ground;
        for (int y = b.y0; y < b.y1; ++y)
            for (int x = b.x0; x < b.x1; ++x) {
                const Color3B under = rgb(without.at(x, y));
                if (distance(rgb(frame_.at(x, y)), under) < kChanged && distance(rgb(probe.at(x, y)), under) < kChanged)
                    continue;
                ground.push_back(under);
            }
        Seen seen;
        if (ground.empty()) {
            seen.hidden = true;
            return seen;
        }
        seen.text = veiled(t);
        // Drawn without the text, every pixel behind its glyphs is ground, even one of its colour.
        auto g = groundOf(ground, std::nullopt);
        if (!g) return std::nullopt;
        seen.ground = *g;
        return seen;
    }

    void contrast() {
        for (const Text& t : texts_) {
            if (!t.typeset || t.drawn->node->displayedOpacity() < 200) continue;  // fading in or out
            Color3B colour = t.colour;
            std::optional<Color3B> back;
            if (options_.redraw && overlaidLater(t)) {
                if (auto seen = seenOf(t)) {
                    if (seen->hidden) continue;  // wholly under what is drawn above it
                    colour = seen->text;
                    back = seen->ground;
                }
            }
            if (!back) back = backdropOf(frame_, t.box, t.colour);
            if (!back) continue;
            const double ratio = contrastRatio(colour, *back);
            const double needed = t.points >= 24 ? 3.0 : 4.5;
            if (ratio + 1e-9 < needed) {
                std::ostringstream s;
                s << "contrast " << std::round(ratio * 100) / 100 << ":1 (needs " << needed << ":1), text rgb("
                  << +colour.r << "," << +colour.g << "," << +colour.b << ") on rgb(" << +back->r << ","
                  << +back->g << "," << +back->b << "), " << t.points << " pt";
                report(Kind::LowContrast, *t.drawn->node, t.box, "", {}, s.str());
            }
        }
    }

    const PngImage& frame_;
    const InspectorOptions& options_;
    Walk walk_;
    std::vector<Text> texts_;
    std::vector<InspectorReport> reports_;
    std::map<std::string, PngImage> pictureFiles_;
};

}  // namespace

double contrastRatio(Color3B a, Color3B b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

const char* kindName(InspectorReport::Kind kind) {
    switch (kind) {
        case Kind::TextOutside: return "text outside";
        case Kind::TextOverlap: return "overlap";
        case Kind::TouchCovered: return "touch covered";
        case Kind::TouchThrough: return "touch through";
        case Kind::MissingPicture: return "missing picture";
        case Kind::UnevenScale: return "uneven scale";
        case Kind::LowContrast: return "low contrast";
    }
    return "?";
}

std::string describe(const InspectorReport& r) {
    std::string s = std::string(kindName(r.kind)) + ": " + r.path + " " + boxText(r.box);
    if (!r.other.empty()) s += "  vs  " + r.other + " " + boxText(r.otherBox);
    if (!r.detail.empty()) s += "  (" + r.detail + ")";
    return s;
}

std::vector<InspectorReport> inspectScreen(Node& scene, const PngImage& frame, const InspectorOptions& options) {
    return Inspector(scene, frame, options).run();
}

}  // namespace test_support
