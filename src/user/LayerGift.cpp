#include "user/LayerGift.h"

std::shared_ptr<LayerGift> LayerGift::create(int kind, int location, std::int64_t ownUid, std::int64_t targetUid,
                                             std::string extra, std::function<void()> callback) {
    return std::make_shared<LayerGift>(kind, location, ownUid, targetUid, std::move(extra), std::move(callback));
}

LayerGift::LayerGift(int kind, int location, std::int64_t ownUid, std::int64_t targetUid, std::string extra,
                     std::function<void()> callback)
    : kind_(kind),
      location_(location),
      ownUid_(ownUid),
      targetUid_(targetUid),
      extra_(std::move(extra)),
      callback_(std::move(callback)) {
    setName("LayerGift");
}
