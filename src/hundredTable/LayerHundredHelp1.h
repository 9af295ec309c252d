#pragma once
// The hundred-player table's rules list (no kind) and its leave notice (any kind). Both add
// themselves under `tipLayer` of `game` at z 999 and close on a tap outside their box.
//
// The leave notice offers "返回大厅", then "站起" only for a seated player, then "取消".
// "返回大厅" asks the table to leave (HundredTableView::requestLeave); "站起" asks the server
// for the seat to be given up.

#include <memory>
#include <optional>

#include "dialog/DialogFrame.h"

class LayerHundredHelp1 : public dialog::DialogFrame {
public:
    static constexpr const char* kBackText = "返回大厅";
    static constexpr const char* kStandText = "站起";
    static constexpr const char* kCancelText = "取消";
    static constexpr int kZ = 999;

    // Built and added to `tipLayer`; nullptr when there is none.
    static std::shared_ptr<LayerHundredHelp1> create(const engine::NodePtr& parent, std::optional<int> kind,
                                                     bool seated);
    LayerHundredHelp1(const engine::NodePtr& parent, std::optional<int> kind, bool seated);

    bool isLeaveNotice() const { return leaveNotice_; }

protected:
    void onOutsideTap() override { close(); }

private:
    void buildRules();
    void buildLeaveNotice(bool seated);

    std::weak_ptr<engine::Node> parent_;
    bool leaveNotice_;
};
