#pragma once
// The gift and paid-expression picker, as far as the card table needs it today: the arguments
// it was opened with. Kind 1 picks a gift, kind 2 a paid interactive expression; the card
// table opens kind 2 from a seat's gift button on `tipLayer` of `game` at z 99. Its pages come
// with the gift screens.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/Node.h"

class LayerGift : public engine::Layer {
public:
    static constexpr int kGift = 1;
    static constexpr int kPaidExpression = 2;

    // `location`: screen location of the target seat; `extra`: JSON text passed on as given.
    static std::shared_ptr<LayerGift> create(int kind, int location, std::int64_t ownUid, std::int64_t targetUid,
                                             std::string extra = {}, std::function<void()> callback = nullptr);
    LayerGift(int kind, int location, std::int64_t ownUid, std::int64_t targetUid, std::string extra,
              std::function<void()> callback);

    int kind() const { return kind_; }
    int location() const { return location_; }
    std::int64_t ownUid() const { return ownUid_; }
    std::int64_t targetUid() const { return targetUid_; }
    const std::string& extra() const { return extra_; }

private:
    int kind_;
    int location_;
    std::int64_t ownUid_;
    std::int64_t targetUid_;
    std::string extra_;
    std::function<void()> callback_;
};
