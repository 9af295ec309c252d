#pragma once
// How the lobby's buttons open the payment screens, one call per button:
//   diamond button         openDiamondPay(): LayerPay on `tgoodsConfig` with the second goods
//                          preselected (list mode 1) when `PayThird` is "f", else the diamond
//                          list LayerThirdDiamond; on `tipLayer` at z-order 999
//   first-purchase button  openFirstPay(): LayerFirstPay on `tipLayer` at z-order 999 with the
//                          tag PLAYER_INFO_VIEW
//   quick gold (tables)    openQuickPay(): LayerQuickPay on `tipLayer` at z-order 2999
//   wheels' diamond draws  openDrawDiamondPay(): LayerPay on `tgoodsConfig` with the second
//                          goods (list mode 1, SHOP_DIAMOND) when `PayThird` is "f", else
//                          LayerThirdDiamond (HALL_FIRST); on `tipLayer` at z-order 999
// The source is a PAYSOURCE text. Each returns the screen it opened (nullptr without `tipLayer`).

#include <functional>
#include <string>

#include <engine/Node.h>

namespace pay {

inline constexpr int kBigScreenDepth = 999;
inline constexpr int kQuickPayDepth = 2999;

engine::NodePtr openDiamondPay(const std::string& source);
engine::NodePtr openFirstPay(const std::string& source);
engine::NodePtr openDrawDiamondPay();
engine::NodePtr openQuickPay(const std::string& source, std::function<void()> closeStep = nullptr,
                             std::function<void()> successStep = nullptr);

}  // namespace pay
