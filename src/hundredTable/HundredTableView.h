#pragma once
// What the hundred-player table's popups (the chat panel, the leave notice) ask of the table
// layer, so they need not know it.

#include <nlohmann/json.hpp>

class HundredTableView {
public:
    // The chat lines kept for the chat panel (`chatData`).
    virtual nlohmann::json& chatLines() = 0;
    // The chat panel has closed: the table forgets it.
    virtual void chatClosed() = 0;
    // The leave notice's "返回大厅".
    virtual void requestLeave() = 0;

protected:
    ~HundredTableView() = default;
};
