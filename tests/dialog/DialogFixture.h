#pragma once
// A running scene with a tip overlay that dialogs are shown on, as the screens do.

#include <memory>
#include <string>

#include "dialog/DialogFrame.h"
#include "game.h"
#include "support/EngineTest.h"
#include "support/OffscreenScreen.h"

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

// Plain framed stand-ins for the dialog images (box, text field, blue and orange buttons),
// written under `art` for off-screen drawing.
struct DialogArt {
    static constexpr engine::Color4B boxFill{250, 236, 205, 255};
    static constexpr engine::Color4B fieldFill{120, 70, 40, 255};
    static constexpr engine::Color4B blueFace{90, 175, 240, 255};
    static constexpr engine::Color4B orangeFace{250, 185, 60, 255};

    static bool write(const std::string& art) {
        return test_support::writeFramedPng(art + "/texture/common/pop_bg.png", 60, 60, boxFill, {150, 95, 40, 255}, 6) &&
               test_support::writeFramedPng(art + "/texture/common/box_bg.png", 30, 30, fieldFill, {90, 50, 25, 255}, 3) &&
               test_support::writeFramedPng(art + "/texture/common/blueBtn.png", 45, 30, blueFace, {30, 90, 160, 255}, 3) &&
               test_support::writeFramedPng(art + "/texture/common/orangeBtn.png", 45, 30, orangeFace, {180, 100, 20, 255},
                                            3);
    }
};
