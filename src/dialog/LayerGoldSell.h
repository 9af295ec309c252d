#pragma once
// The gold market's sell dialog: one of the sale amounts the VIP table allows, a price in
// diamonds, and the checks of VIP level, gold with the fee and the gold-per-diamond band
// before the offer goes to the operator (JIBIN_DH_URL, signed with the second form under
// SIGN_KEY, 20 s). On success the player's gold becomes the reply's "goldafter", the callback
// receives "goldneed" and the dialog closes; every refusal leaves it open as it is.
//
// One offer is on its way at a time: "确定" sends nothing more until its reply or failure.
// After a failure or an unreadable reply the game server is asked for the wealth (341).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <engine/CheckBoxGroup.h>

#include "dialog/PanelPopup.h"

class LayerGoldSell : public dialog::PanelPopup {
public:
    static constexpr engine::Size kPanel{490, 330};
    static constexpr std::size_t kMostOptions = 6;
    static constexpr std::size_t kPriceLength = 4;
    static constexpr int kWaitingDepth = 990;
    static constexpr double kTimeout = 20;
    static constexpr const char* kWaitingText = "正在提交中....";
    static constexpr const char* kFailedText = "请求失败，请重试！";
    static constexpr const char* kNothingToSellText = "暂无可出售的金币数量";

    struct Option {
        int vipLevel = 0;
        std::int64_t gold = 0;
        std::string value;
    };
    using Callback = std::function<void(std::int64_t goldneed)>;

    // The sale amounts of the VIP table, levels flagged `maxsellflag` 1, in level order.
    static std::vector<Option> saleOptions();
    // The price field's text read as a whole number: no number reads 0, a fraction rounds to
    // the nearest, halves up; nothing for a negative (or unwritable) number.
    static std::optional<std::int64_t> readPrice(const std::string& text);

    static std::shared_ptr<LayerGoldSell> create(Callback callback);
    explicit LayerGoldSell(Callback callback);

    const std::vector<Option>& options() const { return goldSelect; }
    int selectIndex = 1;
    std::int64_t zs = 1;

    void openOptions();
    void closeOptions();
    void choose(int position);
    bool optionsOpen() const { return optionsOpen_; }
    // The field's events (the keyboard's, or a test's).
    void priceBegan();
    void priceChanged(const std::string& text);
    void priceEnded();
    void confirm();

    std::shared_ptr<engine::EditBox> priceField() const { return field_; }
    static bool inFlight();
    static void reset();

protected:
    void onOutsideTap() override;

private:
    void build();
    void send(const Option& option);

    Callback callback_;
    std::vector<Option> goldSelect;
    bool optionsOpen_ = false;
    std::shared_ptr<engine::EditBox> field_;
    std::shared_ptr<display::TTFLabel> priceLabel_, amountLabel_;
    std::shared_ptr<engine::Button> drop_, fold_;
    engine::NodePtr optionPanel_, priceRow_;
};
