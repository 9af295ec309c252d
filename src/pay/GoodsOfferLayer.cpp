/*
 * Orders the goods; shared_from_this needs the layer held by shared_ptr.
 */
#include "pay/GoodsOfferLayer.h"

#include "utils/PurchaseEntry.h"

void GoodsOfferLayer::buy() { utils::showPayPrompt(shared_from_this(), utils::payOrder(goods_, source_)); }
