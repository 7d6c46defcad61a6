#include "StoreFixture.h"
#include "messaging/pim/store/AppIdTable.h"

TEST_F(StoreTest, AppIdRows) {
    // A null application id stores nothing and does not even open the store.
    EXPECT_EQ(InsertAppId(4, 1, nullptr), kStoreSuccess);
    EXPECT_EQ(MsgDb(), nullptr);
    EXPECT_EQ(debugLines("pcAppId=NULL").size(), 1u);

    ASSERT_EQ(InsertAppId(4, 1, "app.one"), kStoreSuccess);
    ASSERT_EQ(InsertAppId(4, 1, "app.one"), kStoreSuccess);  // no uniqueness
    ASSERT_EQ(InsertAppId(6, 2, "app'two"), kStoreSuccess);  // bound, not spliced into the SQL
    EXPECT_EQ(count(MsgDb(), "SELECT count(*) FROM appids WHERE DSType = 4 AND DSRecId = 1"), 2);
    EXPECT_EQ(count(MsgDb(), "SELECT count(*) FROM appids WHERE AppId = 'app''two'"), 1);

    EXPECT_EQ(DeleteAllAppIdsForDatastore(5), kStoreSuccess);  // none of that type
    EXPECT_EQ(DeleteAllAppIdsForDatastore(4), kStoreSuccess);
    EXPECT_EQ(count(MsgDb(), "SELECT count(*) FROM appids"), 1);
    CloseDb();
    ASSERT_EQ(InsertAppId(5, 3, "app.three"), kStoreSuccess);
    EXPECT_EQ(count(MsgDb(), "SELECT count(*) FROM appids"), 2);
}
