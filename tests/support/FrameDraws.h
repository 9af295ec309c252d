#pragma once
// The last frame a RecordingRenderer drew, as a sorted list of lines (what is drawn, where,
// how): two trees that put the same pictures and texts in the same places give the same
// list, whatever the order their nodes were made or added in.

#include <string>
#include <vector>

#include "support/RecordingRenderer.h"

namespace testsupport {

std::vector<std::string> sortedDraws(const RecordingRenderer& renderer);

}  // namespace testsupport
