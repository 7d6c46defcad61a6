// An activity's comments stored in a real KOLVA package: the operation each kind of line receives (the row carrying
// the text as well, since the back end confirms the row as it came), the extra lines removed on the back end, and the
// detail's reading of what was stored.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "PendingFixture.h"
#include "app/activity/ActivityDetailStore.h"
#include "objectlayer/db/ZYRDatabaseDelegate.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "packages/kolva/Activities.h"
#include "packages/kolva/ActivityChildren.h"

namespace app::testing {
namespace {

using namespace kolva;

// Writes comments through the detail store into the fixture's database and reads the rows back to
// see which operation each one carries. activity() and backendLine() seed rows as if downloaded,
// while storeComment makes the device's own changes; that difference decides between an update and
// an upsert. lines() queries again on each call, so the checks look at what is stored after the
// call under test. The last two tests swap the delegate's key sources for a failing one, then
// restore them and store the same text again.
class ActivityCommentsPackageTest : public PendingFixture {
  protected:
    // The activity has to exist before a comment is stored for it: an id with no row, such as A9
    // further down, is refused.
    std::shared_ptr<ZYR_KOLVAACTVT_ACTIVE> activity(const std::u16string& id) {
        return downloaded<ZYR_KOLVAACTVT_ACTIVE>([&](ZYR_KOLVAACTVT_ACTIVE& a) {
            a.setACTVT_ID(id);
            a.setACTVT_TYPE(std::u16string(u"ZP10"));
            a.setSTATUS(std::u16string(u"E0002"));
        });
    }
    // A line is told apart by activity, TEXTID and IND, for example A3, ZP03, 01. The activity id
    // is taken from the parent row so the two cannot disagree.
    std::shared_ptr<ZYR_KOLVAA_ACTVT_COMMENTS> backendLine(const std::shared_ptr<ZYR_KOLVAACTVT_ACTIVE>& a,
                                                           const char16_t* type, const char16_t* ind,
                                                           const char16_t* text) {
        return downloaded<ZYR_KOLVAA_ACTVT_COMMENTS>([&](ZYR_KOLVAA_ACTVT_COMMENTS& c) {
            c.setACTVT_ID(a->ACTVT_ID());
            c.setTEXTID(type);
            c.setIND(ind);
            c.setTEXT(std::u16string(text));
        });
    }
    // Returns the lines of every type for the activity, so a test about one type has to filter by
    // TEXTID.
    static std::vector<std::shared_ptr<ZYR_KOLVAA_ACTVT_COMMENTS>> lines(const std::u16string& id) {
        std::vector<std::shared_ptr<ZYR_KOLVAA_ACTVT_COMMENTS>> out;
        const auto list = ZYR_KOLVAA_ACTVT_COMMENTS::findByACTVT_ID(id);
        // The list is tested in the loop condition, so a null result gives an empty vector.
        for (int32_t i = 0; list && i < list->size(); ++i)
            if (auto c = std::dynamic_pointer_cast<ZYR_KOLVAA_ACTVT_COMMENTS>(list->getObject(i)))
                out.push_back(c);
        return out;
    }
    ActivityDetailStore& store_ = kolvaActivityDetailStore();
};

using Stored = ActivityDetailStore::CommentStore;

// The downloaded 00 line is changed in place, so there is still one row afterwards.
TEST_F(ActivityCommentsPackageTest, ABackEndLineIsUpdated) {
    const auto a = activity(u"A1");
    backendLine(a, u"ZP01", u"00", u"Antes");
    store_.storeComment(u"A1", u"ZP01", u"Revisar la terraza");
    const auto after = lines(u"A1");
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0]->getLastOperation(), u"ACTVT_UPDATE_COMMENTS");
    // The new text sits in two places, the parameter of the update operation and the row's own
    // column, and both are checked.
    EXPECT_EQ(after[0]->ACTVT_UPDATE_COMMENTSIM_TEXT(), std::optional<std::u16string>(u"Revisar la terraza"));
    EXPECT_EQ(after[0]->TEXT(), std::optional<std::u16string>(u"Revisar la terraza")) << "the row carries its text";
    const auto shown = store_.open(u"A1", std::nullopt);
    ASSERT_TRUE(shown);
    EXPECT_EQ(commentText(shown->comments, u"ZP01", false), u"Revisar la terraza");
}

// The first call creates the row and the second finds it still unsent. The back end does not know
// the line yet, so the operation must stay an upsert and not turn into an update, and the two
// calls must leave one row.
TEST_F(ActivityCommentsPackageTest, ADeviceLineNotYetSentIsReplacedByAFreshUpsert) {
    activity(u"A2");
    store_.storeComment(u"A2", u"ZP02", u"Primera");
    ASSERT_EQ(lines(u"A2").size(), 1u);
    EXPECT_EQ(lines(u"A2")[0]->getLastOperation(), u"ACTVT_UPSERT_COMMENT");
    store_.storeComment(u"A2", u"ZP02", u"Segunda");
    const auto after = lines(u"A2");
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0]->getLastOperation(), u"ACTVT_UPSERT_COMMENT");
    EXPECT_EQ(after[0]->ACTVT_UPSERT_COMMENTIM_TEXT(), std::optional<std::u16string>(u"Segunda"));
    EXPECT_EQ(after[0]->TEXT(), std::optional<std::u16string>(u"Segunda")) << "the row carries its text";
    // A line created on the device takes position 00, the same one that is updated for downloaded
    // comments.
    EXPECT_EQ(after[0]->IND(), u"00");
}

TEST_F(ActivityCommentsPackageTest, ThreeLinesLeaveOneWithTheWholeText) {
    const auto a = activity(u"A3");
    backendLine(a, u"ZP03", u"00", u"Llevar ");
    backendLine(a, u"ZP03", u"01", u"cartelería ");
    backendLine(a, u"ZP03", u"02", u"nueva");
    // A line of another type with the same IND as a surplus one; the loop skips it, so the counts
    // are for ZP03 alone.
    backendLine(a, u"ZP01", u"01", u"otro tipo");
    store_.storeComment(u"A3", u"ZP03", u"Llevar cartelería nueva y vasos");
    int updated = 0, removed = 0;
    for (const auto& c : lines(u"A3")) {
        if (c->TEXTID() != u"ZP03")
            continue;
        if (c->IND() == u"00") {
            ++updated;
            EXPECT_EQ(c->ACTVT_UPDATE_COMMENTSIM_TEXT(), std::optional<std::u16string>(u"Llevar cartelería nueva y vasos"));
            EXPECT_EQ(c->TEXT(), std::optional<std::u16string>(u"Llevar cartelería nueva y vasos"));
        } else {
            // The surplus rows are still returned by the query after the store, so they are
            // counted and their pending state is examined instead of expecting them to be gone.
            ++removed;
            // Handed to the back end as a removal: sent, or a delete on its way.
            EXPECT_TRUE(!c->isPending() || c->pendingChange() == u'D') << platform::u8(c->IND());
            // The new text must not travel a second time under a surplus line.
            EXPECT_FALSE(c->ACTVT_UPDATE_COMMENTSIM_TEXT().has_value());
        }
    }
    EXPECT_EQ(updated, 1);
    EXPECT_EQ(removed, 2);
}

// The only downloaded line is at 01, so there is no 00 to update and the text goes into a new row
// at 00 with an upsert.
TEST_F(ActivityCommentsPackageTest, ATypeWithoutAFirstLineGetsANewOne) {
    const auto a = activity(u"A4");
    backendLine(a, u"ZP01", u"01", u"suelta");
    store_.storeComment(u"A4", u"ZP01", u"Texto nuevo");
    bool created = false;
    for (const auto& c : lines(u"A4"))
        if (c->IND() == u"00" && c->TEXTID() == u"ZP01") {
            created = true;
            EXPECT_EQ(c->ACTVT_UPSERT_COMMENTIM_TEXT(), std::optional<std::u16string>(u"Texto nuevo"));
            EXPECT_EQ(c->TEXT(), std::optional<std::u16string>(u"Texto nuevo"));
        }
    EXPECT_TRUE(created);
}

// The database refusing the new line (here its key, as a locked key row would): the store says the text was not
// written and logs the cause; once the database takes it again the text is stored.
TEST_F(ActivityCommentsPackageTest, ARefusedCommentIsReportedWithItsCause) {
    activity(u"A5");
    // The activity is already stored when the sources are swapped, so the failure falls on the
    // comment alone. The first source returns a fixed number; the second throws, and the store has
    // to turn that into a result instead of letting it escape.
    db_->delegate()->setKeySources([] { return int64_t{800000}; },
                                   []() -> int64_t {
                                       throw objectlayer::ZYRPersistenceException(
                                           -210, u"la fila está bloqueada por otra conexión");
                                   });
    EXPECT_EQ(store_.storeComment(u"A5", u"ZP03", u"Llevar cartelería nueva"), Stored::refused);
    // Puts working key sources back; without this the last store of the test would be refused too.
    installKeySources();
    EXPECT_TRUE(lines(u"A5").empty()) << "nothing half written";
    // The entry names the comment type and the activity, and carries the text of the exception as
    // the cause.
    const auto logged = lines_->containing("Error al guardar el comentario ZP03 de la actividad A5");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("la fila está bloqueada por otra conexión"), std::string::npos) << logged[0];

    // Here the keys work and the refusal comes from the absent activity, yet the result and the
    // form of the log entry are the same.
    EXPECT_EQ(store_.storeComment(u"A9", u"ZP03", u"Sin visita"), Stored::refused) << "no such activity on the device";
    EXPECT_EQ(lines_->containing("Error al guardar el comentario ZP03 de la actividad A9").size(), 1u);

    // The same call as the refused one now succeeds, and the single row shows that the failed
    // attempt left nothing behind.
    EXPECT_EQ(store_.storeComment(u"A5", u"ZP03", u"Llevar cartelería nueva"), Stored::stored);
    const auto after = lines(u"A5");
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0]->ACTVT_UPSERT_COMMENTIM_TEXT(), std::optional<std::u16string>(u"Llevar cartelería nueva"));
}

// A write the engine refuses for want of room on the device (its code for a full database, the system's reason in
// the text): the store says so, apart from other refusals, and nothing is half written.
TEST_F(ActivityCommentsPackageTest, ACommentRefusedForWantOfRoomIsToldAsSuch) {
    activity(u"A6");
    db_->delegate()->setKeySources([] { return int64_t{800000}; },
                                   []() -> int64_t {
                                       objectlayer::ZYRPersistenceException full(
                                           3206, u"-604 (ERROR) %1:No queda espacio en el dispositivo");
                                       // The engine code is set apart from the 3206 given to the
                                       // constructor. This exception leads to noRoom, while the
                                       // one with -210 in the test above leads to refused.
                                       full.setEngineCode(-604);
                                       throw full;
                                   });
    EXPECT_EQ(store_.storeComment(u"A6", u"ZP01", u"Revisar la terraza"), Stored::noRoom);
    installKeySources();
    EXPECT_TRUE(lines(u"A6").empty()) << "nothing half written";
    // The shortage is not remembered: once a key can be had, the same call stores the text.
    EXPECT_EQ(store_.storeComment(u"A6", u"ZP01", u"Revisar la terraza"), Stored::stored);
}

}  // namespace
}  // namespace app::testing
