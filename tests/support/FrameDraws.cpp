/*
 * Turns each recorded fill, texture and clip into one text line and sorts the lines, so two frames
 * can be compared as plain lists. Numbers are printed with three or four decimals, which hides
 * tiny float differences. Because of the sorting, a change in drawing order alone does not show.
 */
#include "support/FrameDraws.h"

#include <algorithm>
#include <cstdio>

namespace testsupport {

std::vector<std::string> sortedDraws(const RecordingRenderer& renderer) {
    using Kind = RecordingRenderer::Call::Kind;
    std::vector<std::string> out;
    for (const auto& call : renderer.calls()) {
        // The end of a clip carries no rectangle to compare; its PushClip line already stands for
        // it.
        if (call.kind == Kind::PopClip) continue;
        char line[512];
        const auto& m = call.toWorld;
        if (call.kind == Kind::PushClip) {
            std::snprintf(line, sizeof line, "clip %.3f %.3f %.3f %.3f", call.clip.origin.x, call.clip.origin.y,
                          call.clip.size.width, call.clip.size.height);
        } else {
            std::snprintf(line, sizeof line,
                          "%s src %.3f %.3f %.3f %.3f at %.4f %.4f %.4f %.4f %.3f %.3f quad %.3f %.3f tint %u %u %u %u flip %d%d",
                          call.kind == Kind::Fill ? "fill" : "tex", call.source.origin.x, call.source.origin.y,
                          call.source.size.width, call.source.size.height, m.a, m.b, m.c, m.d, m.tx, m.ty,
                          call.quad.width, call.quad.height, call.tint.r, call.tint.g, call.tint.b, call.tint.a,
                          call.flipX, call.flipY);
        }
        out.push_back(call.texture + " " + line);
    }
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace testsupport
