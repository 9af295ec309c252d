#pragma once
// What the rules tables of the development server's rooms share: a rule names its move, the
// code its refusal carries and the condition that breaks it; the rules of a move are checked
// in table order and the first broken one refuses the request.

#include <span>

namespace test_support {

template <class Rule, class Move, class View>
const Rule* firstBroken(std::span<const Rule> rules, Move move, const View& view) {
    for (const Rule& rule : rules)
        if (rule.move == move && rule.breaks(view)) return &rule;
    return nullptr;
}

}  // namespace test_support
