/*
 * Limits the drawing of a subtree to a rectangle, pushed on the renderer before the normal visit
 * and popped after it. The rectangle is the node's own content area, or the stencil's when there
 * is one.
 */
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
        // The stencil is not drawn here; its size and its transform within this node give the
        // rectangle.
        t = world * stencil_->nodeToParentTransform();
        size = stencil_->contentSize();
    }
    return t.applyToRect({0, 0, size.width, size.height});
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
