#pragma once
// The in-game payment windows, as their callers open them: LayerPay lists goods as tabs,
// LayerPay2 offers the selected goods alone. The windows' own screens (tabs, method buttons,
// the order they place) come with the shop; for now each keeps the arguments it was opened
// with and offers its close button's step.

#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include <engine/Node.h>

struct PayWindowArgs {
    nlohmann::json goodsList = nlohmann::json::array();
    int selectedPos = 1;              // position of the selected goods in the list, from 1
    int windowCode = 1;               // 2: tabs show goods names instead of prices
    std::string paySource;            // a PAYSOURCE text
    std::function<void()> closeStep;  // run when the close button closes the window
};

class LayerPay : public engine::Layer {
public:
    static std::shared_ptr<LayerPay> create(PayWindowArgs args);
    explicit LayerPay(PayWindowArgs args) : args_(std::move(args)) {}

    const PayWindowArgs& args() const { return args_; }
    // The close button: the close step when given, `payOther` of game cleared, window removed.
    void close();

private:
    PayWindowArgs args_;
};

class LayerPay2 : public LayerPay {
public:
    static std::shared_ptr<LayerPay2> create(PayWindowArgs args);
    using LayerPay::LayerPay;
};
