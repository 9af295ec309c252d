#pragma once
// Shows its children only inside a rectangle: the stencil node's box when a stencil is
// set (the stencil itself is not drawn), else the clipping node's own content box.
// Touches outside the rectangle do not reach the children either.

#include "engine/Node.h"

namespace engine {

class ClippingNode : public Node {
public:
    static std::shared_ptr<ClippingNode> create(NodePtr stencil = nullptr);
    ClippingNode() = default;

    NodePtr stencil() const { return stencil_; }
    // The stencil is placed in this node's coordinates, like a child.
    void setStencil(NodePtr stencil) { changeLook(stencil_, stencil); }
    float alphaThreshold() const { return alphaThreshold_; }
    void setAlphaThreshold(float threshold) { changeLook(alphaThreshold_, threshold); }

    // The clip rectangle in world coordinates.
    Rect clipRect() const;
    std::optional<Rect> touchClipRect() const override { return clipRect(); }

    void visit(Renderer& renderer, const AffineTransform& parentToWorld, std::uint8_t parentOpacity,
               Color3B parentColor = {}) override;

private:
    Rect clipRectFor(const AffineTransform& world) const;

    NodePtr stencil_;
    float alphaThreshold_ = 1;
};

}  // namespace engine
