#pragma once
// The compare animation between two seats of the card table: copies of both seats' cards fly
// to the middle, the panel with both players and a flash shows, the loser is marked, the
// copies fly back, and after 3.1 s the node removes itself. It sets `inAnimal` of game while
// it runs. A side whose location has no seat record (or is none) is left out.
//
// The card ends of the compare (lost faces, the "lose" label) are the table layer's
// afterComparePlay, which the round controller runs at the same 3.1 s.

#include <memory>
#include <vector>

#include <engine/Node.h>

class LayerTable;

class LayerComparePlay : public engine::Node {
public:
    static constexpr int kDepth = 19;  // on animalLayer of game
    static constexpr double kPanelAt = 0.7, kLoserAt = 1.7, kBackAt = 2.4, kLength = 3.1;
    static constexpr double kFlight = 0.6;
    static constexpr const char* kLightSound = "audio/g_cmp_light.mp3";

    // `dim`: the own seat takes part, so the table behind goes a little darker.
    static std::shared_ptr<LayerComparePlay> create(LayerTable& table, int location, int target, int loser, bool dim);
    // Creates it on animalLayer of game at z 19 and keeps it as the table's compareAnimation.
    static std::shared_ptr<LayerComparePlay> play(LayerTable& table, int location, int target, int loser, bool dim);

    LayerComparePlay(int location, int target, int loser);

    engine::NodePtr panel() const { return panel_; }
    const std::vector<engine::NodePtr>& copies() const { return copies_; }

private:
    void build(LayerTable& table, bool dim);
    void addSide(LayerTable& table, int location, float dx);
    void showPanel();
    void markLoser();
    void flyBack();
    void finish();

    int location_, target_, loser_;
    std::weak_ptr<engine::Node> table_;
    engine::NodePtr panel_;
    std::vector<engine::NodePtr> copies_;     // by side: the comparing seat's first
    std::vector<int> copyLocations_;          // the seat each copy stands for
    std::vector<engine::NodePtr> originals_;  // the seat card each copy stands for
};
