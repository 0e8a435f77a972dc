/*
 * Checks how the slot table ties publish names to slot indexes and guards its lookups by index.
 * Each test builds its own table, so no name carries over.
 */
#include <gtest/gtest.h>

#include "publish/PublishSlotTable.h"

namespace pelliton {
namespace {

TEST(PublishSlotTable, NamesAreUniqueAndCaseSensitive)
{
    PublishSlotTable table(1, 8080);
    EXPECT_EQ(table.RegisterPublishName("cam1", 0), PEL_OK);
    EXPECT_EQ(table.RegisterPublishName("cam1", 1), PEL_ERR_NAME_IN_USE);
    EXPECT_EQ(table.RegisterPublishName("CAM1", 2), PEL_OK);
    EXPECT_EQ(table.RegisterPublishName(nullptr, 3), PEL_ERR_BAD_ARGUMENT);
    // Still 0, not 1: the refused duplicate left the first owner in place.
    EXPECT_EQ(table.LookupPublishName("cam1"), 0);
    EXPECT_EQ(table.LookupPublishName("CAM1"), 2);
    EXPECT_EQ(table.LookupPublishName("Cam1"), PEL_ERR_NOT_FOUND);
    EXPECT_EQ(table.LookupPublishName(nullptr), PEL_ERR_BAD_ARGUMENT);
}

TEST(PublishSlotTable, NamesOfADestroyedSlotAreGone)
{
    PublishSlotTable table(1, 8080);
    table.RegisterPublishName("a", 17);
    table.RegisterPublishName("b", 4);
    // Removal goes by slot index, so slot 4 keeps its name while slot 17's becomes free for slot
    // 5.
    table.RemovePublishNames(17);
    EXPECT_EQ(table.LookupPublishName("a"), PEL_ERR_NOT_FOUND);
    EXPECT_EQ(table.LookupPublishName("b"), 4);
    EXPECT_EQ(table.RegisterPublishName("a", 5), PEL_OK);
}

TEST(PublishSlotTable, SessionLookupChecksTheIndex)
{
    PublishSlotTable table(2, 554);
    // A non-null marker, never dereferenced: the null seen after index 0 must have been written by
    // the call.
    IPublishSession* session = reinterpret_cast<IPublishSession*>(1);
    struct Case {
        int32_t index;
        PelError result;
    };
    // Valid indexes run from 0 to 499; a slot without a session still gives PEL_OK, with null.
    const Case cases[] = {{0, PEL_OK}, {499, PEL_OK}, {500, PEL_ERR_SYSTEM}, {-1, PEL_ERR_SYSTEM}};
    for (const Case& c : cases) {
        EXPECT_EQ(table.GetPublishSession(c.index, &session), c.result) << c.index;
        if (c.result == PEL_OK) {
            EXPECT_EQ(session, nullptr);
        }
    }
    EXPECT_EQ(table.GetPublishSession(0, nullptr), PEL_ERR_BAD_ARGUMENT);
    EXPECT_EQ(table.Slot(499)->state, PUBLISH_SLOT_STOPPED);
    EXPECT_EQ(table.Slot(-1), nullptr);
}

}  // namespace
}  // namespace pelliton
