#pragma once
// The slot machine's help: its picture centred on a dim full-screen layer that takes every
// touch; a touch anywhere closes it.

#include <memory>

#include <engine/Node.h>

class PullBaHelp : public engine::LayerColor {
public:
    static constexpr const char* kImage = "texture/pullba/pullba_help.png";
    static std::shared_ptr<PullBaHelp> create();
    PullBaHelp() : engine::LayerColor({0, 0, 0, 150}) {}
};
