// The activity rules' store over a real KOLVA package: a comment held back from submission, released without an
// operation of its own, and the procedure duration of an activity type.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "PendingFixture.h"
#include "app/shell/XoActivityControl.h"
#include "packages/kolva/Activities.h"
#include "packages/kolva/ActivityChildren.h"
#include "packages/kolva/ActivityCustomizing.h"
#include "platform/decimal/Decimal.h"

namespace app::testing {
namespace {

using namespace kolva;

// Puts rows into a real package, calls the activity rules on them and checks the result through
// activityStore(). For the comment, the package row is read as well, because the recorded
// operation is checked on the row itself. The two tests share no rows: one follows a comment of
// AC1 from held back to released, the other reads a duration by activity type.
class ActivityControlPackageTest : public PendingFixture {
  protected:
    // Gives null for a null or empty list and for a first object of another class. The test
    // dereferences the result directly, which relies on its earlier assertion that AC1 has one
    // comment.
    static std::shared_ptr<ZYR_KOLVAA_ACTVT_COMMENTS> firstCommentOf(const std::u16string& id) {
        const auto list = ZYR_KOLVAA_ACTVT_COMMENTS::findByACTVT_ID(id);
        return list && list->size() > 0 ? std::dynamic_pointer_cast<ZYR_KOLVAA_ACTVT_COMMENTS>(list->getObject(0))
                                        : nullptr;
    }
};

TEST_F(ActivityControlPackageTest, AHeldBackCommentIsReleasedWithoutAnOperationOfItsOwn) {
    const auto activity = downloaded<ZYR_KOLVAACTVT_ACTIVE>([](ZYR_KOLVAACTVT_ACTIVE& a) {
        a.setACTVT_ID(u"AC1");
        a.setACTVT_TYPE(std::u16string(u"ZP10"));
        a.setSTATUS(std::u16string(u"E0002"));
    });
    const auto comment = downloaded<ZYR_KOLVAA_ACTVT_COMMENTS>([&](ZYR_KOLVAA_ACTVT_COMMENTS& c) {
        c.setACTVT_ID(u"AC1");
        c.setTEXTID(u"Z001");
        c.setTEXT(std::u16string(u"antes"));
        // The comment points to its activity by surrogate key, so the activity has to exist before
        // this row is built.
        c.setACTVTACTIVE1FK(platform::box(activity->surrogateKey()));
    });
    change<ZYR_KOLVAA_ACTVT_COMMENTS>(comment, [](ZYR_KOLVAA_ACTVT_COMMENTS& c) {
        c.setTEXT(std::u16string(u"después"));
        c.setDisableSubmit(true);
    });
    const auto before = activityStore().comments(u"AC1");
    ASSERT_EQ(before.size(), 1u);
    EXPECT_TRUE(before[0].heldBack);
    // Taken after the change and before the release, so the later comparison shows what the
    // release alone did.
    const auto operation = firstCommentOf(u"AC1")->getLastOperation();

    XoActivityControl::permitirEnvioComentarios(u"AC1");
    const auto after = activityStore().comments(u"AC1");
    ASSERT_EQ(after.size(), 1u);
    EXPECT_FALSE(after[0].heldBack);
    // Found again through the package, so the checks read the row as the release left it.
    const auto stored = firstCommentOf(u"AC1");
    EXPECT_FALSE(stored->disableSubmit());
    EXPECT_EQ(stored->getLastOperation(), operation) << "the release records no operation";
    EXPECT_EQ(stored->TEXT(), std::optional<std::u16string>(u"después")) << "the held-back change is kept";
    EXPECT_TRUE(activityStore().comments(u"AC2").empty());
}

TEST_F(ActivityControlPackageTest, TheProcedureDurationIsTheTypesRow) {
    const auto duration = ZYR_KOLVAACTVT_PROCDUR_CUST::getInstance();
    duration->setPROCESS_TYPE(u"ZP10");
    duration->setDURATION(platform::Decimal::fromInt64(30));
    duration->create();
    EXPECT_EQ(activityStore().procedureDuration(std::u16string(u"ZP10")), std::optional<int64_t>(30));
    EXPECT_EQ(activityStore().procedureDuration(std::u16string(u"ZX99")), std::nullopt) << "a type without a row";
    EXPECT_EQ(activityStore().procedureDuration(std::nullopt), std::nullopt);
}

}  // namespace
}  // namespace app::testing
