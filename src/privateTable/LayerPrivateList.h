#pragma once
// The private-table list: pages of `privateList` of `game` fetched afresh at every opening and
// appended as the player scrolls, a search by room ID or table name (the cache first, then the
// server), refresh, deletion of the own table, the gates in front of the creation dialog, and
// the entry into a tapped table (the password dialog for another's passworded table).

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "dialog/DialogFrame.h"
#include "engine/EditBox.h"
#include "engine/ListView.h"

class LayerPrivateList : public dialog::DialogFrame {
public:
    static constexpr std::uint8_t kDim = 120;
    static constexpr std::size_t kSearchMax = 20;
    static constexpr float kRowHeight = 50;
    static constexpr int kCreateZ = 999;
    static constexpr int kPopupZ = 1999;
    static constexpr const char* kLockImage = "texture/private/lock.png";
    static constexpr const char* kUnlockImage = "texture/private/unlock.png";

    static std::shared_ptr<LayerPrivateList> create();
    LayerPrivateList();
    void onEnter() override;

    // Clears the rows and the cache and fetches page 1 (also ends a search view).
    void refreshPrivateList();
    // Appends the rows of the cached list up to the current page, or of the given list.
    void initList(const std::optional<nlohmann::json>& list = std::nullopt);
    // Shows the list in place of the rows.
    void initSearchList(const nlohmann::json& list);
    // Asks for the next page when the end of the list is in view.
    void checkLoadNectPage();

    // What the rows show, top to bottom.
    const std::vector<nlohmann::json>& rows() const { return rows_; }
    int page() const { return page_; }
    std::shared_ptr<engine::ListView> list() const { return list_; }
    std::shared_ptr<engine::EditBox> searchBox() const { return searchBox_; }
    std::shared_ptr<engine::Button> searchButton() const { return search_; }
    std::shared_ptr<engine::Button> refreshButton() const { return refresh_; }
    std::shared_ptr<engine::Button> createButton() const { return create_; }
    std::shared_ptr<engine::Button> closeButton() const { return close_; }

private:
    void buildHeader();
    void touchBegan();
    void fillRow(engine::ListItem& item, std::size_t index);
    void clearRows();
    void requestPage();
    void search();
    void openCreation();
    void askDelete(nlohmann::json entry);
    void tapRow(nlohmann::json entry);
    void showFirstPageAgain();
    int pageSize() const;
    std::weak_ptr<LayerPrivateList> weakSelf();

    std::vector<nlohmann::json> rows_;
    std::set<std::int64_t> shownTables_;
    int page_ = 1;
    bool waitingForPage_ = false;
    bool searchView_ = false;
    std::string searchText_;
    std::shared_ptr<engine::ListView> list_;
    std::shared_ptr<engine::EditBox> searchBox_;
    std::shared_ptr<engine::Button> search_, refresh_, create_, close_;
};
