#pragma once
// A line of three labels in a row, the middle one in its own colour: "before" "short" "end".

#include <memory>
#include <optional>
#include <string>

#include "engine/Geometry.h"
#include "engine/Node.h"

namespace utils {

struct CompoundLabelParts {
    std::string longBeforeStr;
    std::string shortStr;
    std::string longEndStr;
    std::optional<engine::Color3B> longColor;   // first and last label; default white
    std::optional<engine::Color3B> shortColor;  // middle label; default white
    float fontSize = 20;                        // compoundLabel: all three labels
    float fontSize1 = 20;                       // compoundLabel2: the first label
    float fontSize2 = 20;                       // compoundLabel2: the other two
};

struct CompoundLabelResult {
    engine::NodePtr node;
    float width = 0;  // the three widths summed
};

// Each label's left edge sits at the summed width of those before it, all three centred on
// the node's horizontal axis.
CompoundLabelResult compoundLabel(const CompoundLabelParts& labels);
CompoundLabelResult compoundLabel2(const CompoundLabelParts& labels);

}  // namespace utils
