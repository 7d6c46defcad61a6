// A comment's whole text through the demo back end and back, over the real synchronisation: the device records the
// text as typed in the operation's IM_TEXT (its own row holds what one line keeps), the back end keeps it in lines
// of the model's 132 characters ("00", "01", ...; a four-byte character never split across two lines), and the
// device's rows after the download, joined in IND order, are the text typed. The table of lengths: exactly one
// line, one past, several lines, in two- and four-byte characters; once for a point of sale's comment sent alone
// and once for a distributor's sent inside the distributor's update, whose old lines go.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "objectlayer/persistence/ZYRTextFit.h"
#include "packages/kolva/KolvaTestPackage.h"
#include "packages/kolva/PdvContactsComments.h"
#include "packages/kolva/PointsOfSale.h"
#include "packages/kolva/ResellerChildren.h"
#include "packages/kolva/Resellers.h"
#include "packages/kolva/Tasks.h"
#include "platform/text/Utf.h"
#include "DemoBackedKolva.h"
#include "support/demobackend/DemoBackend.h"
#include "support/demobackend/DemoHandlers.h"
#include "support/demobackend/DemoTestOptions.h"

namespace {

namespace fs = std::filesystem;

constexpr int64_t kLineUnits = 132;  // TEXT of a comment line in the model
constexpr int64_t kLineBytes = 528;  // its column, varchar(528)

std::u16string repeat(std::u16string_view piece, size_t times) {
    std::u16string out;
    for (size_t i = 0; i < times; ++i)
        out += piece;
    return out;
}

struct Case {
    const char* name;
    std::u16string text;
    size_t lines;  // how many lines the back end keeps
};

const std::vector<Case>& cases() {
    static const std::vector<Case> kCases = {
        {"one line of two-byte characters", repeat(u"ñ", 132), 1},
        {"one past a line", repeat(u"ñ", 133), 2},
        {"four lines of two-byte characters", repeat(u"é", 528), 4},
        {"an emoji that would straddle two lines", repeat(u"a", 131) + u"😀", 2},
        {"66 emoji fill one line", repeat(u"😀", 66), 1},
        {"500 characters of accents and emoji", repeat(u"ñ😀á", 166) + u"éí", 6},
        {"short", u"Entrega los viernes antes de las 10:00.", 1},
    };
    return kCases;
}

class BackendCommentLines : public demobackend::testing::DemoBackedKolva {
  protected:
    // The served lines of one owner, IND -> TEXT.
    std::map<std::string, std::string> servedLines(const char* entity, const std::string& owner) {
        const auto* e = backend_->model().entity(entity, "KOLVA");
        const auto col = [&](const char* a) { return static_cast<size_t>(e->attribute(a)->columnNumber); };
        std::map<std::string, std::string> out;
        for (const auto& r : backend_->rows(e->table))
            if (demobackend::valueText(r[col("BP_NUMBER")]) == owner)
                out[demobackend::valueText(r[col("IND")])] = demobackend::valueText(r[col("TEXT")]);
        return out;
    }
    static void expectLines(const std::map<std::string, std::string>& lines, const Case& c) {
        ASSERT_EQ(lines.size(), c.lines);
        std::string joined;
        size_t n = 0;
        for (const auto& [ind, text] : lines) {
            char expected[3] = {static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10), 0};
            EXPECT_EQ(ind, expected);
            const std::u16string units = platform::u16(text);
            EXPECT_LE(static_cast<int64_t>(units.size()), kLineUnits) << "line " << ind;
            EXPECT_FALSE(!units.empty() && units.back() >= 0xD800 && units.back() <= 0xDBFF) << "a split pair";
            joined += text;
            ++n;
        }
        EXPECT_EQ(platform::u16(joined), c.text) << "the lines joined are the text typed";
    }
    // The device's own line: what one line keeps of the text, in whole characters.
    static std::u16string firstLine(const std::u16string& text) {
        return std::u16string(objectlayer::wholeCharactersFitting(text, kLineUnits, kLineBytes));
    }
};

TEST_F(BackendCommentLines, APointOfSalesCommentComesBackWholeInLinesOfTheModelsLength) {
    const std::u16string sol = u"0000100001";  // "Bar Sol": one comment line in the data set
    synchronise(u"SyncGrpPdvData");
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        const auto pdv = kolva::ZYR_KOLVAPDV::findByPrimaryKey(sol);
        ASSERT_TRUE(pdv);
        // The screen's save of a point of sale with comment rows: the first row takes the text.
        const auto rows = kolva::ZYR_KOLVAPDV_COMMENT::findByBP_NUMBER(sol);
        ASSERT_TRUE(rows);
        ASSERT_GE(rows->size(), 1);
        for (int32_t i = 1; i < rows->size(); ++i) {
            const auto extra = std::dynamic_pointer_cast<kolva::ZYR_KOLVAPDV_COMMENT>(rows->getObject(i));
            extra->setTEXT(std::u16string());
            extra->DELETE_PDV_COMMENT_FROM_CDB();
            extra->submitPending();
        }
        const auto first = std::dynamic_pointer_cast<kolva::ZYR_KOLVAPDV_COMMENT>(rows->getObject(0));
        ASSERT_TRUE(first);
        first->setPDV1(pdv);
        first->setIND(u"00");
        first->setTEXT(firstLine(c.text));
        first->UPDATE_PDV_COMMENT(c.text);
        first->submitPending();
        synchronise(u"SyncGrpPdvData");
        EXPECT_FALSE(db_->hasPendingOperations());
        EXPECT_TRUE(backend_->replays().back().exception.empty()) << backend_->replays().back().exception;

        expectLines(servedLines("PDV_COMMENT", platform::u8(sol)), c);
        // The device's rows after the download, joined in IND order as the comment screen joins them.
        const auto back = kolva::ZYR_KOLVAPDV_COMMENT::findByBP_NUMBER(sol);
        ASSERT_TRUE(back);
        EXPECT_EQ(static_cast<size_t>(back->size()), c.lines);
        std::u16string joined;
        for (int32_t i = 0; i < back->size(); ++i) {
            const auto line = std::dynamic_pointer_cast<kolva::ZYR_KOLVAPDV_COMMENT>(back->getObject(i));
            ASSERT_TRUE(line);
            EXPECT_FALSE(line->isPending());
            joined += line->TEXT().value_or(u"");
        }
        EXPECT_EQ(joined, c.text);
    }
}

TEST_F(BackendCommentLines, ADistributorsCommentInsideItsUpdateReplacesTheOldLines) {
    // "Bebidas del Sur S.A.": comment lines "00", "01" and "02" in the data set. The comment screen's save: the
    // extra lines deleted, the first updated with the whole text, the distributor updated and submitted.
    const std::u16string sur = u"0000200002";
    synchronise(u"SyncGrpResellerData");
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        const auto reseller = kolva::ZYR_KOLVARESELLER::findByPrimaryKey(sur);
        ASSERT_TRUE(reseller);
        const auto rows = kolva::ZYR_KOLVARESELLER_COMMENTS::findBy_BP_NUMBER(sur);
        ASSERT_TRUE(rows);
        ASSERT_GE(rows->size(), 1);
        for (int32_t i = 1; i < rows->size(); ++i)
            std::dynamic_pointer_cast<kolva::ZYR_KOLVARESELLER_COMMENTS>(rows->getObject(i))
                ->DELETE_RESELLER_COMMENT_FROM_CDB();
        const auto first = std::dynamic_pointer_cast<kolva::ZYR_KOLVARESELLER_COMMENTS>(rows->getObject(0));
        ASSERT_TRUE(first);
        first->setRESELLER1(reseller);
        first->setIND(u"00");
        first->setTEXT(firstLine(c.text));
        first->UPDATE_RESELLER_COMMENT(c.text);
        reseller->UPDATE_RESELLER();
        reseller->submitPending();
        synchronise(u"SyncGrpResellerData");
        EXPECT_FALSE(db_->hasPendingOperations());
        EXPECT_TRUE(backend_->replays().back().exception.empty()) << backend_->replays().back().exception;

        expectLines(servedLines("RESELLER_COMMENTS", platform::u8(sur)), c);
        synchronise(u"SyncGrpResellerData");
        const auto back = kolva::ZYR_KOLVARESELLER_COMMENTS::findBy_BP_NUMBER(sur);
        ASSERT_TRUE(back);
        EXPECT_EQ(static_cast<size_t>(back->size()), c.lines);
        std::u16string joined;
        for (int32_t i = 0; i < back->size(); ++i)
            joined += std::dynamic_pointer_cast<kolva::ZYR_KOLVARESELLER_COMMENTS>(back->getObject(i))
                          ->TEXT()
                          .value_or(u"");
        EXPECT_EQ(joined, c.text);
    }
}

// A task's comment is the lines of one text id: the new "A001" text of a task whose only comment is of text id
// "Z002" takes three lines and leaves the "Z002" line as it was.
TEST_F(BackendCommentLines, ATasksCommentKeepsTheLinesOfItsOwnTextIdOnly) {
    const std::u16string taskId = u"0009000002";
    synchronise(u"SyncGrpTaskData");
    const auto task = kolva::ZYR_KOLVATASK::findByTaskId(taskId);
    ASSERT_TRUE(task);
    const std::u16string text = repeat(u"ñ", 300);
    const auto c = kolva::ZYR_KOLVATASK_COMMENTS::getInstance();
    c->setTASK_ID(taskId);
    c->setTEXTID(u"A001");
    c->setIND(u"00");
    c->setTASK1(task);
    c->setTEXT(c->textThatFits(u"TEXT", text));
    c->TASK_UPSERT_COMMENTS(text);
    c->submitPending();
    synchronise(u"SyncGrpTaskData");
    EXPECT_FALSE(db_->hasPendingOperations());

    const auto* e = backend_->model().entity("TASK_COMMENTS", "KOLVA");
    const auto col = [&](const char* a) { return static_cast<size_t>(e->attribute(a)->columnNumber); };
    std::map<std::string, std::string> served;
    for (const auto& r : backend_->rows(e->table))
        if (demobackend::valueText(r[col("TASK_ID")]) == platform::u8(taskId))
            served[demobackend::valueText(r[col("TEXTID")]) + " " + demobackend::valueText(r[col("IND")])] =
                demobackend::valueText(r[col("TEXT")]);
    ASSERT_EQ(served.size(), 4u);
    EXPECT_TRUE(served.count("Z002 00")) << "the other text id's line stays";
    EXPECT_EQ(served["A001 00"] + served["A001 01"] + served["A001 02"], platform::u8(text));
    EXPECT_EQ(platform::u16(served["A001 02"]).size(), 300u - 2 * kLineUnits);
}

TEST(DemoCommentLines, SplitsInWholeCharactersOfAtMostTheUnitsGiven) {
    using demobackend::splitIntoLines;
    EXPECT_EQ(splitIntoLines("", 3), std::vector<std::string>{""});
    EXPECT_EQ(splitIntoLines("abc", 3), std::vector<std::string>{"abc"});
    EXPECT_EQ(splitIntoLines("abcd", 3), (std::vector<std::string>{"abc", "d"}));
    EXPECT_EQ(splitIntoLines("ññññ", 3), (std::vector<std::string>{"ñññ", "ñ"}));
    // A four-byte character is two units and goes whole to the next line.
    EXPECT_EQ(splitIntoLines("ab\xF0\x9F\x98\x80", 3), (std::vector<std::string>{"ab", "\xF0\x9F\x98\x80"}));
    EXPECT_EQ(splitIntoLines("a\xF0\x9F\x98\x80" "b", 3), (std::vector<std::string>{"a\xF0\x9F\x98\x80", "b"}));
}

}  // namespace
