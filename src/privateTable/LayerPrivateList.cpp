#include "privateTable/LayerPrivateList.h"

std::shared_ptr<LayerPrivateList> LayerPrivateList::create() { return std::make_shared<LayerPrivateList>(); }

LayerPrivateList::LayerPrivateList() : PlainScreen("私人房") {}
