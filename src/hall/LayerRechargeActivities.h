#pragma once
// The recharge promotion (opened with a pay source); its picture and VIP payment come with
// the promotion. Closed in the lobby it leads on to the notice board (addNotice); at a card
// table it opens nothing.

#include <memory>
#include <string>

#include "dialog/PlainScreen.h"

class LayerRechargeActivities : public dialog::PlainScreen {
public:
    static std::shared_ptr<LayerRechargeActivities> create(std::string paySource);
    explicit LayerRechargeActivities(std::string paySource);

    const std::string& paySource() const { return source_; }
    // The notice board on tipLayer when NOTICE_FLAG is on, it was not shown this run and this
    // is the first login of the day; then it counts as shown.
    static void addNotice();

private:
    std::string source_;
};
