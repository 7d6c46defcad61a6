// The checks that need a schema: TableOrder and the publication list.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/sync/CVSyncInfo.h"
#include "engine/kit/DbKit.h"

namespace {

class SyncCheckDbTest : public DbKitTest {
  protected:
    void SetUp() override {
        DbKitTest::SetUp();
        createDb(ctx_, "sync.db");
        // Handles in creation order: C 0, A 1, B 2. A references B by a foreign key; C stands alone.
        on(ctx_, [&] {
            kitCreateTable("C", {{"id", kCVInteger}}, {KitIndex{{0}}});
            kitCreateTable("A", {{"id", kCVInteger}, {"b", kCVInteger}}, {KitIndex{{0}}, KitIndex{{1}, 0, 8, "fk_b"}});
            kitCreateTable("B", {{"id", kCVInteger}}, {KitIndex{{0}}});
            // The foreign key is added afterwards because A is created before B, whose handle does
            // not exist until then.
            CVIndexDescriptor& fk = kitTable("A")->indexes[1];
            fk.flags |= kCVIndexForeignKey;
            fk.refTable = kitTable("B")->handle;
        });
        ASSERT_EQ(ctx_->sqlcode, 0) << errorText(ctx_);
    }

    // Runs the check with a TableOrder; the upload order as table names, or the error text.
    std::string Order(const std::string& tableOrder) {
        std::string out;
        on(ctx_, [&] {
            CVSyncInfo info;
            cvSyncInfoInit(&info);
            info.userName = "u";
            info.version = "v";
            info.additionalParms = "TableOrder=" + tableOrder;
            CVSyncExtraParms extra;
            if (!cvSyncInfoValidate(cvCurrentDatabase(), &info, &extra))
                return;
            for (uint16_t h : extra.uploadOrder)
                out += cvLookupTable(cvCurrentDatabase(), h)->name + " ";
        });
        return ctx_->sqlcode == 0 ? out : errorText(ctx_);
    }
};

// Tables named in the parameter come first, each preceded by the tables it references, and the
// rest follow by the same rule. "A B" gives B A C, since A needs B; "C" gives C B A, with B again
// ahead of A.
TEST_F(SyncCheckDbTest, TableOrderPlacesParentsFirst) {
    EXPECT_EQ(Order("B, A"), "B A C ");
    EXPECT_EQ(Order("A B"), "B A C ");
    EXPECT_EQ(Order("C"), "C B A ");
    EXPECT_EQ(Order(""), "C B A ");
    EXPECT_EQ(Order("'a'"), "B A C ") << "quoted names, compared without regard to case";
}

// The parameter of the error is the name as it was written: in "A, B, a" the repeated table is
// reported as a. A quoted name is taken whole, its space and inner quote included.
TEST_F(SyncCheckDbTest, TableOrderErrors) {
    EXPECT_EQ(Order("A, Nope"), "-141 (ERROR) %1:Nope");
    EXPECT_EQ(Order("A, B, a"), "-822 (ERROR) %1:a");
    EXPECT_EQ(Order("\"A 'B\" x"), "-141 (ERROR) %1:A 'B");
    EXPECT_EQ(Order("sysqkdata"), "-141 (ERROR) %1:sysqkdata");
}

TEST_F(SyncCheckDbTest, AnUnknownPublicationFailsTheCheck) {
    on(ctx_, [&] {
        CVSyncInfo info;
        cvSyncInfoInit(&info);
        info.userName = "u";
        info.version = "v";
        // The same record passes before the publication is set, so the failure below can only come
        // from the publication's name.
        EXPECT_TRUE(cvSyncInfoCheck(cvCurrentDatabase(), &info, nullptr));
        info.publications = "nope";
        EXPECT_FALSE(cvSyncInfoCheck(cvCurrentDatabase(), &info, nullptr));
    });
    EXPECT_EQ(errorText(ctx_), "-956 (SYNC_INFO_INVALID) %1:Publications");
}

}  // namespace
