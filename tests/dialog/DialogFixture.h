#pragma once
// A running scene with a tip overlay that dialogs are shown on, as the screens do.

#include <memory>

#include "dialog/DialogFrame.h"
#include "game.h"
#include "support/EngineTest.h"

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
