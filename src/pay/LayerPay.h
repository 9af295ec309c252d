#pragma once
// The in-game pay windows. LayerPay lists goods as tabs at the left (price tabs with the hot
// and discount badges in list mode 1, name tabs in list mode 2), shows the selected goods'
// details and a button for each pay method the channel switches allow; LayerPay2 shows one
// goods with its price and its method buttons. A method button builds the pay order record
// (with `code`, the method) and hands it to showPayPrompt with the window as its target;
// the window stays open. The close button runs the close step, clears `payOther` of game and
// removes the window.
//
// Methods, each shown while its switch is on: 1 Alipay (ALIPAY_FLAG), 2 WeChat Pay
// (WECHAT_FLAG), 3 UnionPay (UNION_PAY), 4 credit card (CREDIT_PAY), 5 phone bill (HUAFEI_PAY,
// only for 600 < price <= 30000), 6 in-app purchase (IOSPAY_FLAG); the k-th shown button takes
// grid place k of three columns and two rows. With `PayThird` not "f" one buy-now button
// pays with method 1.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include <engine/Button.h>
#include <engine/Node.h>
#include <engine/ScrollView.h>

#include "pay/PayPopup.h"
#include "utils/PaymentHooks.h"


class LayerPay : public pay::PayPopup {
public:
    static constexpr int kMethods = 6;
    static constexpr int kVisibleRows = 7;
    static constexpr float kRowHeight = 56;
    static constexpr const char* kDetailFormat = "购买商品:%s";

    static std::shared_ptr<LayerPay> create(PayWindowArgs args);
    explicit LayerPay(PayWindowArgs args);

    const PayWindowArgs& args() const { return args_; }
    // The close button: the close step when given, `payOther` of game cleared, window removed.
    void close();
    // Builds the pay order of the goods with the method and dispatches it. On Android the
    // method buttons are then disabled until the pay SDK answers the order (hostAnswered), so
    // a second tap cannot place a second order; a press while they are disabled sends nothing.
    void pay(const nlohmann::json& goods, int method);
    // The host's answer to this window's order arrived: the method buttons work again.
    void hostAnswered();
    bool awaitingHost() const { return awaitingHost_; }
    // Lays out the method buttons for the goods at the position (from 1).
    void paymentSelect(int position);
    // Shows the goods' name and description lines.
    virtual void setGoodsContent(int position);
    // A tab click: that tab selected, the details and method buttons of its goods.
    void selectGoods(int position);

    // The methods whose buttons show, in grid order (1 to 6; the buy-now button counts as 1).
    std::vector<int> shownMethods() const;
    const std::vector<std::shared_ptr<engine::Button>>& methodButtons() const { return methodButtons_; }
    const std::vector<std::shared_ptr<engine::Button>>& tabs() const { return tabs_; }
    int selectedPosition() const { return selected_; }
    // Rows the list opened scrolled down by.
    int listOffsetRows() const { return offsetRows_; }
    std::vector<std::string> detailLines() const;

    static bool methodShown(int method, long long price);
    static std::string methodTitle(int method);

protected:
    LayerPay(PayWindowArgs args, engine::Size panel, bool withList);
    // Grid place k (from 1) of the method buttons, in panel coordinates.
    virtual engine::Vec2 gridPlace(int k) const;
    nlohmann::json goodsAt(int position) const;

    PayWindowArgs args_;
    std::vector<std::shared_ptr<display::TTFLabel>> detail_;

private:
    void buildHeader(bool withNote);
    void buildList();
    void markTabs();

    std::shared_ptr<engine::ScrollView> list_;
    std::vector<std::shared_ptr<engine::Button>> tabs_;
    std::vector<std::shared_ptr<engine::Button>> methodButtons_;
    std::vector<int> shownMethods_;
    int selected_ = 1;
    int offsetRows_ = 0;
    bool awaitingHost_ = false;
};

class LayerPay2 : public LayerPay {
public:
    static constexpr const char* kDetailFormat = "购买商品:%s (%s元)";

    static std::shared_ptr<LayerPay2> create(PayWindowArgs args);
    explicit LayerPay2(PayWindowArgs args);

    void setGoodsContent(int position) override;

protected:
    engine::Vec2 gridPlace(int k) const override;
};
