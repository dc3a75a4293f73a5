#include "app/VersionOrder.h"

#include <gtest/gtest.h>

namespace {

TEST(VersionOrder, TheFirstDifferingCommonPartDecides) {
    struct Case {
        const char* server;
        const char* installed;
        bool newer;
    };
    const Case cases[] = {
        {"3.6.14.1", "3.6.13.246", true},
        {"3.6.13.246", "3.6.13.246", false},
        {"3.6.12.900", "3.6.13.246", false},
        {"3.6.99", "3.7", false},
        {"3.6", "3.6.13.246", false},
        {"3.10.0.0", "3.9.9.9", true},
        {"4", "3.99.99.99", true},
        {"x.1", "0.0", true},
        {"", "3.6", false},
        {"3.6", "", false},
        {"..3", "3", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ServerVersionIsNewer(c.server, c.installed), c.newer) << c.server << " vs " << c.installed;
}

}  // namespace
