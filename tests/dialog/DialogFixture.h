#pragma once
// A running scene with a tip overlay that dialogs are shown on, as the screens do.

#include <memory>
#include <string>

#include "dialog/DialogFrame.h"
#include "game.h"
#include "support/EngineTest.h"
#include "support/ArtSet.h"
#include "support/OffscreenScreen.h"
#include "support/PngImage.h"

class DialogFixture : public testsupport::EngineTest {
protected:
    void SetUp() override {
        resetGame();
        scene = engine::Scene::create();
        director.runWithScene(scene);
        tipLayer = engine::Layer::create();
        scene->addChild(tipLayer, 10);
        game.tipLayer = tipLayer;
    }
    void TearDown() override { resetGame(); }

    template <class D>
    std::shared_ptr<D> show(std::shared_ptr<D> dialog) {
        tipLayer->addChild(dialog);
        return dialog;
    }
    static bool isOpen(const std::shared_ptr<dialog::DialogFrame>& dialog) { return dialog->parent() != nullptr; }

    std::shared_ptr<engine::Scene> scene;
    std::shared_ptr<engine::Layer> tipLayer;
};

// The face colours of the art set's dialog pictures (the box, the text field, the blue and the
// orange button), read from the drawn files, for render tests that draw dialogs with the art
// set and look for them: the middle of the box and the field, a button's face below its sheen.
struct DialogArt {
    static engine::Color4B boxFill() { return pixelOf("texture/common/pop_bg.png", 0.5f, 0.5f); }
    static engine::Color4B fieldFill() { return pixelOf("texture/common/box_bg.png", 0.5f, 0.5f); }
    static engine::Color4B blueFace() { return pixelOf("texture/common/blueBtn.png", 0.5f, 0.75f); }
    static engine::Color4B orangeFace() { return pixelOf("texture/common/orangeBtn.png", 0.5f, 0.75f); }

private:
    static engine::Color4B pixelOf(const std::string& picture, float u, float v) {
        const test_support::PngImage png = test_support::loadPng(test_support::artSetFolder() + picture);
        if (!png.loaded()) return {};
        return png.at(static_cast<int>(static_cast<float>(png.width) * u), static_cast<int>(static_cast<float>(png.height) * v));
    }
};
