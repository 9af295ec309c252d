#pragma once
// The fixed furniture at the top of the card table: the header buttons (menu, horn record,
// play record at a private table or the recharge promotion elsewhere, the quick-recharge
// badge), the table menu on tipLayer, the card-type chart and the battery and clock.
//
// The menu is a full-screen dim layer with tag MENU_VIEW on tipLayer; the chart is a dim layer
// with tag POP_VIEW on the table layer. Both swallow every touch and close on one outside
// their own area. The clock ticks on its own node, so it ends with the layer.

#include <ctime>
#include <functional>
#include <memory>
#include <string>

#include <engine/Button.h>
#include <engine/Geometry.h>
#include <engine/Label.h>
#include <engine/Sprite.h>

class LayerTable;

namespace TableChrome {

inline constexpr int kPopDepth = 999;         // menu, chart, settings, records
inline constexpr double kMenuSlide = 0.2, kChartSlide = 0.3;
inline constexpr float kMenuPanelX = 20, kMenuPanelHidden = 150, kMenuPanelShown = 240;  // y: H + 150 -> H - 240
inline constexpr engine::Rect kMenuArea{10, 150, 165, 230};  // x 10..175, y 150..380; a touch outside closes
inline constexpr float kChartCloseRightOf = 260;
inline constexpr float kChartHiddenX = -132, kChartShownX = 132, kChartDrop = 205;
inline constexpr double kBatteryEvery = 60;   // seconds between two battery readings
inline constexpr float kBatteryBarWidth = 37, kBatteryBarHeight = 12;
inline constexpr double kSpinnerSeconds = 3;
// The change entry's answer while a compare animation runs.
inline constexpr const char* kChangeDuringCompare = "比牌中，请稍后再换桌";

// Node names inside the layer.
inline constexpr const char* kMenuButton = "menuBtn";
inline constexpr const char* kHornButton = "hornBtn";
inline constexpr const char* kRecordButton = "playRecordBtn";
inline constexpr const char* kActivityButton = "activityBtn";
inline constexpr const char* kPowerNode = "powerNode";
inline constexpr const char* kBatteryBar = "batteryBar";
inline constexpr const char* kClockLabel = "clockLabel";
inline constexpr const char* kMenuPanel = "menuPanel";
inline constexpr const char* kChart = "cardTypeChart";

// Menu entries, as named children of the panel.
inline constexpr const char* kLeaveEntry = "leaveEntry";
inline constexpr const char* kChangeEntry = "changeEntry";
inline constexpr const char* kCardTypeEntry = "cardTypeEntry";
inline constexpr const char* kSettingEntry = "settingEntry";

// The wall clock the table's clock shows from; tests replace it. The shown time follows the
// scheduler from the moment the clock was built, so a fake clock moves it too.
extern std::function<std::time_t()> wallClock;

void addHeaderBtns(LayerTable& table);
void showMenu(LayerTable& table);
void closeMenu();
void onHelpClick(LayerTable& table);
void showBroadRecord();
void powerTime(LayerTable& table);
// The menu's change entry (also reachable for tests without the menu).
void onMenuChange(LayerTable& table);

// The battery percentage shown: the host's reading on Android, 100 elsewhere or without one.
int readBattery();

std::shared_ptr<engine::Label> clockLabel(const LayerTable& table);
std::shared_ptr<engine::Sprite> batteryBar(const LayerTable& table);

}  // namespace TableChrome
