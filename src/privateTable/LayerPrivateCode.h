#pragma once
// The password dialog of a private table, opened with the table's entry record (tableId, and
// the follow flag `type` and followed uid `uid` when it came from a follow). It remembers one
// password per table for the own user, in "privatecode" + uid + ".txt" (key "codes": a list of
// [tableId, password] pairs), kept in the encrypted store; a plain file of an older client is
// still read. A password is remembered only once the server has let the player in with it.

#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "dialog/DialogFrame.h"
#include "engine/EditBox.h"

namespace privateTable {

inline constexpr std::size_t kMaxRememberedCodes = 500;  // the newest are kept

std::string privateCodeFile(std::int64_t uid);
// The remembered pairs of the own user: only well-formed [number, text] pairs; an empty list
// when there are none or the file cannot be read (it is then kept aside).
nlohmann::json getPrivateCodeTxt();
// Stores the pairs (the newest kMaxRememberedCodes). False when nothing could be written.
bool setPrivateCodeTxt(const nlohmann::json& pairs);
// The pairs with that table's password replaced, or appended when the table had none.
nlohmann::json withCode(nlohmann::json pairs, std::int64_t tableId, const std::string& password);

}  // namespace privateTable

class LayerPrivateCode : public dialog::DialogFrame {
public:
    static constexpr std::uint8_t kDim = 150;
    static constexpr engine::Size kBoxSize{400, 250};
    static constexpr std::size_t kInputMax = 20;
    static constexpr const char* kHint = "输入房间密码";
    static constexpr const char* kConfirm = "确  定";

    static std::shared_ptr<LayerPrivateCode> create(nlohmann::json record);
    explicit LayerPrivateCode(nlohmann::json record);

    const nlohmann::json& record() const { return record_; }
    std::shared_ptr<engine::EditBox> codeBox() const { return box_; }
    std::shared_ptr<engine::Button> confirmButton() const { return confirm_; }

protected:
    void onOutsideTap() override { close(); }

private:
    void confirm();

    nlohmann::json record_;
    std::string current_;
    std::shared_ptr<engine::EditBox> box_;
    std::shared_ptr<engine::Button> confirm_;
};
