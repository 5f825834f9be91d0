// The module's own declarations of the server's records against the server's
// published header: same sizes, same offsets, on this platform.
#include <gtest/gtest.h>

#include "ibase.h"
#include "layout.h"

namespace {

TEST(Layout, MatchesTheServersHeader) {
    RecordLayout ours, server;
    TAVUDF_FILL_LAYOUT(&ours, blobcallback);
    ServerHeaderLayout(&server);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(ours.paramdsc[i], server.paramdsc[i]) << "PARAMDSC " << i;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ours.timestamp[i], server.timestamp[i]) << "ISC_TIMESTAMP " << i;
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(ours.blobcallback[i], server.blobcallback[i]) << "BLOBCALLBACK " << i;
}

}  // namespace
