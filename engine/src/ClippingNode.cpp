#include "engine/ClippingNode.h"

#include <algorithm>

#include "engine/Renderer.h"

namespace engine {

std::shared_ptr<ClippingNode> ClippingNode::create(NodePtr stencil) {
    auto node = std::make_shared<ClippingNode>();
    node->stencil_ = std::move(stencil);
    return node;
}

Rect ClippingNode::clipRectFor(const AffineTransform& world) const {
    AffineTransform t = world;
    Size size = contentSize();
    if (stencil_) {
        t = world * stencil_->nodeToParentTransform();
        size = stencil_->contentSize();
    }
    const Vec2 c[4] = {t.apply({0, 0}), t.apply({size.width, 0}), t.apply({0, size.height}),
                       t.apply({size.width, size.height})};
    float minX = c[0].x, maxX = c[0].x, minY = c[0].y, maxY = c[0].y;
    for (const Vec2& p : c) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

Rect ClippingNode::clipRect() const { return clipRectFor(nodeToWorldTransform()); }

void ClippingNode::visit(Renderer& renderer, const AffineTransform& parentToWorld, std::uint8_t parentOpacity,
                         Color3B parentColor) {
    if (!isVisible()) return;
    renderer.pushClip(clipRectFor(parentToWorld * nodeToParentTransform()));
    Node::visit(renderer, parentToWorld, parentOpacity, parentColor);
    renderer.popClip();
}

}  // namespace engine
