// A store of a text its column would cut is refused, on a real KOLVA database: the comment line's TEXT is a
// varchar(528), so 528 bytes of UTF-8 are kept whole and one byte more is refused with ZYRTextTooLongException,
// whatever the mix of one-, two- and four-byte characters, by a create, a named update and a plain save; the
// refused store writes no row, no operation record and no original-state copy, and the object keeps its state.
#include <gtest/gtest.h>

#include <string>

#include "KolvaTestPackage.h"
#include "objectlayer/persistence/ZYRTextFit.h"
#include "packages/kolva/PdvContactsComments.h"
#include "packages/kolva/PointsOfSale.h"

namespace kolva::testing {
namespace {

using objectlayer::ZYRTextTooLongException;

// The count is of pieces, not of UTF-16 units: 132 emoji make 264 units and 528 bytes of UTF-8.
std::u16string repeat(std::u16string_view piece, size_t times) {
    std::u16string out;
    for (size_t i = 0; i < times; ++i)
        out += piece;
    return out;
}

class TextStoreGuard : public KolvaFixture {
  protected:
    // The object is returned unsaved. Its key 0000100001 is the one the tests search by, so the
    // two must change together.
    std::shared_ptr<ZYR_KOLVAPDV_COMMENT> comment(const std::u16string& text) {
        auto c = ZYR_KOLVAPDV_COMMENT::getInstance();
        c->setBP_NUMBER(u"0000100001");
        c->setIND(u"00");
        c->setTEXT(text);
        return c;
    }
    // Reads the column by SQL rather than through the objects, so a cut text or a stray extra row
    // shows as it lies in the table.
    std::vector<std::u16string> stored() {
        return column(u"select \"c\" from kolva_1_0_pdv_comment order by \"c\"");
    }
    size_t count(const std::u16string& sql) {
        const auto c = column(sql);
        return c.empty() ? 0 : std::stoul(std::string(c.front().begin(), c.front().end()));
    }
};

struct Case {
    const char* name;
    std::u16string text;
    bool fits;
};

// The column's 528 bytes, exactly and one past, in each width of character.
const Case kCases[] = {
    {"528 ASCII", repeat(u"a", 528), true},
    {"529 ASCII", repeat(u"a", 529), false},
    {"264 two-byte", repeat(u"ñ", 264), true},
    {"264 two-byte and one ASCII", repeat(u"ñ", 264) + u"a", false},
    {"176 three-byte", repeat(u"€", 176), true},
    {"177 three-byte", repeat(u"€", 177), false},
    {"132 emoji", repeat(u"😀", 132), true},
    {"131 emoji and two two-byte", repeat(u"😀", 131) + u"áé", true},
    {"131 emoji and three two-byte", repeat(u"😀", 131) + u"áéí", false},
};

TEST_F(TextStoreGuard, ACreateKeepsWhatTheColumnHoldsWholeAndRefusesOneBytePast) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The cases share one database and the checks below expect exactly one row or none, so
        // both tables are emptied before each case.
        exec(u"delete from kolva_1_0_pdv_comment");
        exec(u"delete from kolva_1_0_pdv_comment_os");
        const auto row = comment(c.text);
        // Taken before the store, since a refusal has to leave the flag as it was, whichever value
        // that is.
        const bool pendingBefore = row->isPending();
        if (c.fits) {
            ASSERT_NO_THROW(row->UPSERT_PDV_COMMENT(c.text));
            EXPECT_EQ(stored(), std::vector<std::u16string>{c.text});
            const auto back = ZYR_KOLVAPDV_COMMENT::findByBP_NUMBER(u"0000100001");
            ASSERT_TRUE(back);
            ASSERT_EQ(back->size(), 1);
            const auto first = std::dynamic_pointer_cast<ZYR_KOLVAPDV_COMMENT>(back->getObject(0));
            ASSERT_TRUE(first);
            EXPECT_EQ(first->TEXT(), c.text);
            EXPECT_EQ(first->UPSERT_PDV_COMMENTIM_TEXT(), c.text);
            continue;
        }
        // A try block instead of EXPECT_THROW gives access to the exception's fields. ADD_FAILURE
        // does not leave the test, so the checks on the tables still run when nothing was thrown.
        try {
            row->UPSERT_PDV_COMMENT(c.text);
            ADD_FAILURE() << "the store was not refused";
        } catch (const ZYRTextTooLongException& e) {
            EXPECT_EQ(e.attribute(), u"TEXT");
            EXPECT_EQ(e.entity(), u"PDV_COMMENT");
            EXPECT_EQ(e.limitBytes(), 528);
            EXPECT_GT(e.bytes(), 528);
            // Counted in UTF-16 units: 131 emoji and three accented letters give 2 * 131 + 3 =
            // 265, while their bytes are 4 * 131 + 2 * 3 = 530.
            EXPECT_EQ(e.characters(), static_cast<int64_t>(c.text.size()));
            // 132 characters of four bytes fill the 528 bytes. The refusal goes by bytes and not
            // by this length: 528 ASCII letters are kept although they are far more than 132.
            EXPECT_EQ(e.modelLength(), 132);
            EXPECT_EQ(e.errorCode(), ZYRTextTooLongException::kErrorCode);
            EXPECT_NE(e.sentence().find(u"528 bytes"), std::u16string::npos);
        }
        EXPECT_TRUE(stored().empty()) << "nothing written";
        EXPECT_EQ(count(u"select count(*) from kolva_1_0_pdv_comment_os"), 0u) << "no original-state copy";
        EXPECT_FALSE(db_->hasPendingOperations());
        EXPECT_TRUE(row->isNew()) << "the object claims no row";
        EXPECT_EQ(row->isPending(), pendingBefore);
    }
}

TEST_F(TextStoreGuard, AnUpdateThatWouldBeCutLeavesTheDownloadedRowAsItWas) {
    const std::u16string before = repeat(u"ñ", 200);
    // Inserted by SQL with pending 0, so the finder yields a row without local changes. Its 200
    // two-byte letters take 400 bytes.
    exec(u"insert into kolva_1_0_pdv_comment (\"a\", \"b\", \"c\", \"d\", \"pending\", \"_pc\", \"_rp\", \"_rf\", "
         u"\"_rc\", \"_ds\") values ('0000100001', '00', '" + before + u"', 5001, 0, 'N', 0, 0, 0, 0)");
    const auto found = ZYR_KOLVAPDV_COMMENT::findByBP_NUMBER(u"0000100001");
    ASSERT_TRUE(found);
    ASSERT_EQ(found->size(), 1);
    const auto row = std::dynamic_pointer_cast<ZYR_KOLVAPDV_COMMENT>(found->getObject(0));
    ASSERT_TRUE(row);

    const std::u16string longer = repeat(u"ñ", 265);
    // The setter takes the 530 bytes; it is the operation that refuses them, so a new text has to
    // be set before the object can be stored.
    row->setTEXT(longer);
    EXPECT_THROW(row->UPDATE_PDV_COMMENT(longer), ZYRTextTooLongException);
    EXPECT_EQ(stored(), std::vector<std::u16string>{before});
    EXPECT_EQ(count(u"select count(*) from kolva_1_0_pdv_comment_os"), 0u) << "no original-state copy";
    EXPECT_FALSE(db_->hasPendingOperations());
    EXPECT_FALSE(row->isPending());

    // What fits is written, by the same object.
    const std::u16string fits = repeat(u"ñ", 264);
    row->setTEXT(fits);
    ASSERT_NO_THROW(row->UPDATE_PDV_COMMENT(fits));
    // The row began with pending 0, so finding the text under pending 1 shows that the update was
    // written as a local change.
    EXPECT_EQ(column(u"select \"c\" from kolva_1_0_pdv_comment where \"pending\" = 1"),
              std::vector<std::u16string>{fits});
    EXPECT_EQ(row->UPDATE_PDV_COMMENTIM_TEXT(), fits);
}

TEST(TextFit, ColumnLimitsAndWholeCharacterHeads) {
    EXPECT_EQ(objectlayer::columnByteLimit(u"varchar(528)"), 528);
    EXPECT_EQ(objectlayer::columnByteLimit(u"VARCHAR (8)"), 8);
    EXPECT_EQ(objectlayer::columnByteLimit(u"char(1)"), 1);
    // No limit comes back as nullopt and not as 0, so a caller can tell it from a column that
    // holds nothing.
    EXPECT_EQ(objectlayer::columnByteLimit(u"long varchar"), std::nullopt);
    EXPECT_EQ(objectlayer::columnByteLimit(u"decimal(28,8)"), std::nullopt);
    EXPECT_EQ(objectlayer::utf8LengthOf(u"añ€😀"), 1 + 2 + 3 + 4);
    // A head never ends inside a surrogate pair, by units or by bytes.
    EXPECT_EQ(objectlayer::wholeCharactersFitting(u"ab😀c", 3, -1), u"ab");
    // Two letters and the two halves of the emoji make 4 units; with 3 the pair would be split, so
    // the head stops after b. The -1 switches the other measure off.
    EXPECT_EQ(objectlayer::wholeCharactersFitting(u"ab😀c", 4, -1), u"ab😀");
    // The two letters take 4 bytes and the emoji 4 more, so 7 is one byte short of the whole text
    // and 8 holds it.
    EXPECT_EQ(objectlayer::wholeCharactersFitting(u"ññ😀", -1, 7), u"ññ");
    EXPECT_EQ(objectlayer::wholeCharactersFitting(u"ññ😀", -1, 8), u"ññ😀");
}

}  // namespace
}  // namespace kolva::testing
