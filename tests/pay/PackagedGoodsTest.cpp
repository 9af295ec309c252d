// The goods the client ships with, as the pay window shows them: under the goods' name come
// its two description lines, so each must read as a line of its own.

#include <gtest/gtest.h>

#include <string>

#include "support/PackagedConfig.h"

namespace {

TEST(PackagedGoods, EveryRemarkThePayWindowShowsSaysWhatThePackGives) {
    const nlohmann::json config = test_support::packagedConfig();
    ASSERT_TRUE(config.is_object());
    int remarks = 0;
    for (const char* list : {"goods", "iosgoods", "tgoods", "iostgoods"}) {
        ASSERT_TRUE(config.contains(list) && config[list].is_array()) << list;
        for (const nlohmann::json& goods : config[list]) {
            const std::string remark = goods.value("r", "");
            if (remark.empty()) continue;
            ++remarks;
            // A lone tag ("赠", "超值") under the description reads as a stray character.
            EXPECT_TRUE(remark.find("金币") != std::string::npos || remark.find("钻石") != std::string::npos)
                << list << " " << goods.value("a", "") << ": \"" << remark << "\"";
        }
    }
    EXPECT_GT(remarks, 0);
}

}  // namespace
