#pragma once
// The lottery's entry button on the card table's lottery overlay (`lotteryLayer` of `game`):
// the button, the badge with the own stake count, and the betting countdown; its 1 s tick is
// what counts `deltaTime` of the period down. Nothing builds it yet.

#include <memory>

#include <engine/Button.h>
#include <engine/Label.h>
#include <engine/Node.h>

class LayerLottery;
class LayerTable;

namespace TableLottery {

inline constexpr double kFirstCap = 120;  // the first countdown shows at most 02:00
inline constexpr const char* kEntryName = "lotteryEntry";

// What the entry keeps: the parts, and the panel it opened last.
struct Entry : engine::Node {
    std::shared_ptr<engine::Button> button;
    engine::NodePtr badge;
    std::shared_ptr<engine::Label> badgeLabel, countdown;
    std::weak_ptr<LayerLottery> lottery;
};

std::shared_ptr<Entry> initLotteryBtn(LayerTable& tableLayer);
void updateLottery(Entry& entry);
// The tap: a new panel on tipLayer (z 0).
void openPanel(Entry& entry);

}  // namespace TableLottery
