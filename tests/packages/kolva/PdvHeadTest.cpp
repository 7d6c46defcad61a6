// The point-of-sale head, head extension, contact persons, comments, employees and second-edition other data on a
// real package database: the records of the recorded operations and their read-back getters, the default
// operations without a record, the refused plain operations and 3212, the withdrawing deletes, the pending filter
// of the finders, the caller's patterns of the head search, the sales-front subset, the parent links and their
// weak references, the pull-query rows of the heads' parameters and subscriptions, and a round trip through a
// reopened database and through JSON lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "KolvaFamilyTestSupport.h"
#include "KolvaMetadataSupport.h"
#include "KolvaTestPackage.h"
#include "objectlayer/json/ZYRJsonArray.h"
#include "objectlayer/json/ZYRJsonObject.h"
#include "objectlayer/query/metadata/ZYRAttributeMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYREntityMetaDataRBS.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "packages/kolva/Employees.h"
#include "packages/kolva/OtherDataVoq.h"
#include "packages/kolva/PdvContactsComments.h"
#include "packages/kolva/PdvHead.h"
#include "packages/kolva/PointsOfSale.h"
#include "packages/kolva/ZYR_KOLVAKOLVADBMetaData.h"
#include "platform/core/Exception.h"

namespace kolva::testing::pdvhead_behaviour {
namespace {

using family::errorCodeOf;
using family::expectRefused;
using family::number;
using family::sorted;
using family::values;

using Head = ZYR_KOLVAPDV_HEAD;
using Ext = ZYR_KOLVAPDV_HEAD_EXT;
using Contact = ZYR_KOLVAPDV_CONTACT_PERSON;
using Comment = ZYR_KOLVAPDV_COMMENT;
using Employee = ZYR_KOLVAEMPLOYEE;
using OtherData = ZYR_KOLVAOTHER_DATA_VOQ;
using Pdv = ZYR_KOLVAPDV;

// The bookkeeping columns of a replicated table. Their order must match the values returned by
// state(), because insert() joins the two lists by position.
const std::u16string kReplicated = u"\"pending\",\"_pc\",\"_rp\",\"_rf\",\"_rc\",\"_ds\"";
// Gives the six values for kReplicated: a pending row gets pending 1 and the change code 'U', a
// downloaded one gets 0 and 'N'; the other four are 0 in both cases.
std::u16string state(bool pending) {
    return pending ? u"1,'U',0,0,0,0" : u"0,'N',0,0,0,0";
}

// The helpers write rows with plain SQL, past the entities, so a test can start from any
// combination of downloaded, pending and changed rows without a synchronisation. The entities are
// then used for the behaviour under test.
class KolvaPdvHeadTest : public KolvaFixture {
  protected:
    // The base set-up has to run before db_ is used. The user id ALICE set here is the value that
    // the parameter and subscription checks expect later.
    void SetUp() override {
        KolvaFixture::SetUp();
        personalisation_->userId = u"ALICE";
        db_->delegate()->setPersonalizationParameters(personalisation_);
    }
    // Downloaded rows (pending 1 as a pending update; `changed` leaves an original-state copy beside it).
    void insert(const std::u16string& table, const std::u16string& columns, const std::u16string& values,
                bool pending, bool changed) {
        // Values go into the statement exactly as given, so a caller must double a single quote
        // inside a text, as the name Bar O''Brien does. The same text serves both inserts, which
        // makes the original-state copy identical to the row.
        const std::u16string text = u" (" + columns + u"," + kReplicated + u") values (" + values + u"," +
                                    state(pending) + u")";
        exec(u"insert into " + table + text);
        if (changed)
            exec(u"insert into " + table + u"_os" + text);
    }
    // The arguments take the front before the channel, but the columns run the other way: channel
    // goes into "e" and front into "f". Changing one order without the other would swap the codes
    // in the head search tests.
    void head(int64_t key, const std::u16string& pdvKey, const std::u16string& name, const std::u16string& city,
              const std::u16string& postal, const std::u16string& front, const std::u16string& channel,
              bool pending = false, bool changed = false) {
        insert(u"kolva_1_0_pdv_head", u"\"a\",\"b\",\"c\",\"d\",\"e\",\"f\",\"g\",\"h\",\"i\",\"j\",\"n\"",
               u"'" + pdvKey + u"','" + name + u"','" + city + u"','" + postal + u"','" + channel + u"','" + front +
                   u"','Calle 1','','Bar','Frente'," + number(key),
               pending, changed);
    }
    // The user is always ALICE, and the surrogate key goes into column "o", by which several
    // checks sort and select.
    void ext(int64_t key, const std::u16string& pdvKey, const std::u16string& name, bool pending = false,
             bool changed = false) {
        insert(u"kolva_1_0_pdv_head_ext", u"\"a\",\"b\",\"c\",\"o\"",
               u"'" + pdvKey + u"','ALICE','" + name + u"'," + number(key), pending, changed);
    }
    // Points of sale are inserted as unchanged downloaded rows; the key given here is what the
    // children below store in PDV1FK.
    void pdv(int64_t key, const std::u16string& pdvKey) {
        insert(u"kolva_1_0_pdv", u"\"a\",\"i\"", u"'" + pdvKey + u"'," + number(key), false, false);
    }
    // The parent's key and its number are independent arguments, and nothing checks that they
    // belong together. Column "h" holds the number and PDV1FK the key.
    void contact(int64_t key, int64_t parent, const std::u16string& cp, const std::u16string& bp,
                 const std::u16string& first, bool pending = false, bool changed = false) {
        insert(u"kolva_1_0_pdv_contact_person", u"\"a\",\"b\",\"h\",\"PDV1FK\",\"i\"",
               u"'" + cp + u"','" + first + u"','" + bp + u"'," + number(parent) + u"," + number(key), pending,
               changed);
    }
    // As for contacts, number and parent key may disagree. The finder test uses this for a comment
    // of parent 7 whose number is OTRO.
    void comment(int64_t key, int64_t parent, const std::u16string& bp, const std::u16string& ind,
                 const std::u16string& text, bool pending = false, bool changed = false) {
        insert(u"kolva_1_0_pdv_comment", u"\"a\",\"b\",\"c\",\"PDV1FK\",\"d\"",
               u"'" + bp + u"','" + ind + u"','" + text + u"'," + number(parent) + u"," + number(key), pending,
               changed);
    }
    // Lists key, change code and operation record of a table's rows. Sorting by pending after the
    // key puts the downloaded row (0) before its pending version (1), so the expected lists read N
    // first and then U or D. A null record appears as (null).
    std::vector<std::u16string> records(const std::u16string& table, const std::u16string& key) {
        return rows(u"select \"" + key + u"\", \"_pc\", \"cvp_operation_header\" from " + table + u" order by \"" +
                        key + u"\", \"pending\"",
                    3);
    }

    // A row of the open-activity table, its business columns filled as the entity declares them.
    void activity(int64_t key, const std::u16string& bp, const std::u16string& status) {
        // The columns come from the entity's metadata, not from a fixed list, so the insert
        // follows the entity when attributes are added.
        std::u16string columns, values;
        const auto actvt = ZYR_KOLVAKOLVADBMetaData::getInstance()->getEntity(u"ACTVT_ACTIVE");
        for (int32_t i = 0; i < actvt->attributes()->size(); ++i) {
            const auto a = std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(actvt->attributes()->item(i));
            // Attributes with no column name, the name "none", a type beginning with "big" or an
            // association are left out of the insert.
            const std::u16string column = a->column().value_or(u"none");
            const std::u16string type = a->dataType()->name().value_or(u"");
            if (column == u"none" || column.empty() || type.rfind(u"big", 0) == 0 || a->isAssociation())
                continue;
            // The order of the branches matters. The number in "l" and the status in "n" are
            // tested before nullability, or a nullable one would become NULL; the change code is
            // tested before the string case, or it would become an empty text.
            std::u16string value;
            if (column == u"l")
                value = u"'" + bp + u"'";
            else if (column == u"n")
                value = u"'" + status + u"'";
            else if (a->isKey())
                value = number(key);
            else if (column == u"_pc")
                value = u"'N'";
            else if (a->isNullable())
                value = u"NULL";
            else if (type == u"string" || type == u"char")
                value = u"''";
            else if (type == u"date")
                value = u"'2026-01-01'";
            else if (type == u"time")
                value = u"'00:00:00'";
            else
                value = u"0";
            // Both lists grow in the same pass, so the nth value belongs to the nth column; the
            // first entry has no leading comma.
            columns += (columns.empty() ? u"\"" : u",\"") + column + u"\"";
            values += (values.empty() ? u"" : u",") + value;
        }
        exec(u"insert into kolva_1_0_actvt_active (" + columns + u") values (" + values + u")");
    }

    // Shared with the delegate from SetUp on, so the object must exist before SetUp runs; the
    // member initialiser takes care of that.
    std::shared_ptr<FixedPersonalisation> personalisation_ = std::make_shared<FixedPersonalisation>();
};

// Covers the two sides of a recorded operation: the JSON text stored in cvp_operation_header, and
// the getters that read it back. The stored text is compared in full, so the order of the
// parameters counts too.
TEST_F(KolvaPdvHeadTest, RecordedOperationsWriteTheirNameAndEveryParameterAndTheGettersReadTheirOwnOnly) {
    head(1, u"P1", u"Bar Uno", u"Sevilla", u"41001", u"FB", u"H1");
    const auto changed = Head::findByPrimaryKey(u"P1");
    changed->setFLAG_WF(u"X");
    changed->PDV_HEAD_CHANGE_FRENTE_WF(u"FA", std::nullopt);
    // Key 1 now has two rows: the downloaded one, untouched and without a record, and the pending
    // one with the operation. The comment left out of the call is written as a JSON null, not
    // omitted.
    EXPECT_EQ(records(u"kolva_1_0_pdv_head", u"n"),
              (std::vector<std::u16string>{
                  u"1,N,(null)",
                  u"1,U,{\"cvp_name\":\"PDV_HEAD_CHANGE_FRENTE_WF\",\"cvp_params\":{\"IM_FRENTE_COD\":\"FA\","
                  u"\"IM_COMMENT\":null}}"}));
    // With a record present, the last operation is the recorded name and not the plain "update".
    // The getters below are named by joining the operation and the parameter.
    EXPECT_EQ(changed->getLastOperation(), u"PDV_HEAD_CHANGE_FRENTE_WF");
    EXPECT_EQ(changed->PDV_HEAD_CHANGE_FRENTE_WFIM_FRENTE_COD(), u"FA");
    EXPECT_EQ(changed->PDV_HEAD_CHANGE_FRENTE_WFIM_COMMENT(), std::nullopt);

    // The search with nothing set: six JSON nulls; the second edition: seven texts, read by its own getters only.
    const auto blank = Ext::getInstance();
    blank->setPDV_KEY(u"");
    blank->setUSERID(u"ALICE");
    // The first edition takes six arguments and has no classification code.
    blank->PDV_HEAD_EXT_SEARCH(std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    const auto search = Ext::getInstance();
    search->setPDV_KEY(u"");
    search->setUSERID(u"ALICE");
    // The second edition puts the classification between street and front, so C1 comes before FA.
    // The quotes in the street appear escaped in the stored text and plain again in the getter.
    search->PDV_HEAD_EXT_SEARCH_V2(u"41001", u"Bar%", u"Sevilla", u"Calle \"1\"", u"C1", u"FA", u"H1");
    // Sorting by the surrogate key expects the blank search first, as it was created first.
    EXPECT_EQ(rows(u"select \"cvp_operation_header\" from kolva_1_0_pdv_head_ext order by \"o\"", 1),
              (std::vector<std::u16string>{
                  u"{\"cvp_name\":\"PDV_HEAD_EXT_SEARCH\",\"cvp_params\":{\"IM_POSTAL_CODE\":null,\"IM_NAME\":null,"
                  u"\"IM_CITY\":null,\"IM_STREET\":null,\"IM_FRENTE_COD\":null,\"IM_HORECA_COD\":null}}",
                  u"{\"cvp_name\":\"PDV_HEAD_EXT_SEARCH_V2\",\"cvp_params\":{\"IM_POSTAL_CODE\":\"41001\",\"IM_NAME\":"
                  u"\"Bar%\",\"IM_CITY\":\"Sevilla\",\"IM_STREET\":\"Calle \\\"1\\\"\",\"IM_CLASIFIC_COD\":\"C1\","
                  u"\"IM_FRENTE_COD\":\"FA\",\"IM_HORECA_COD\":\"H1\"}}"}));
    EXPECT_EQ(blank->PDV_HEAD_EXT_SEARCHIM_NAME(), std::nullopt);
    EXPECT_EQ(blank->getLastOperation(), u"PDV_HEAD_EXT_SEARCH");
    using Getter = std::optional<std::u16string> (Ext::*)();
    // Read on the second-edition request, the getters of the first edition must give nothing,
    // although both editions have a parameter IM_NAME. The operation's name decides, not the
    // presence of the parameter.
    const std::pair<Getter, std::optional<std::u16string>> getters[] = {
        {&Ext::PDV_HEAD_EXT_SEARCHIM_POSTAL_CODE, std::nullopt},
        {&Ext::PDV_HEAD_EXT_SEARCHIM_NAME, std::nullopt},
        {&Ext::PDV_HEAD_EXT_SEARCHIM_CITY, std::nullopt},
        {&Ext::PDV_HEAD_EXT_SEARCHIM_STREET, std::nullopt},
        {&Ext::PDV_HEAD_EXT_SEARCHIM_FRENTE_COD, std::nullopt},
        {&Ext::PDV_HEAD_EXT_SEARCHIM_HORECA_COD, std::nullopt},
        {&Ext::PDV_HEAD_EXT_CHANGE_FRENTE_WFIM_FRENTE_COD, std::nullopt},
        {&Ext::PDV_HEAD_EXT_CHANGE_FRENTE_WFIM_COMMENT, std::nullopt},
        {&Ext::PDV_HEAD_EXT_SEARCH_V2IM_POSTAL_CODE, u"41001"},
        {&Ext::PDV_HEAD_EXT_SEARCH_V2IM_NAME, u"Bar%"},
        {&Ext::PDV_HEAD_EXT_SEARCH_V2IM_CITY, u"Sevilla"},
        {&Ext::PDV_HEAD_EXT_SEARCH_V2IM_STREET, u"Calle \"1\""},
        {&Ext::PDV_HEAD_EXT_SEARCH_V2IM_CLASIFIC_COD, u"C1"},
        {&Ext::PDV_HEAD_EXT_SEARCH_V2IM_FRENTE_COD, u"FA"},
        {&Ext::PDV_HEAD_EXT_SEARCH_V2IM_HORECA_COD, u"H1"},
    };
    // The table holds member pointers, so each getter is called on the same object; the index in
    // the message identifies the one that failed.
    for (std::size_t i = 0; i < std::size(getters); ++i)
        EXPECT_EQ(((*search).*getters[i].first)(), getters[i].second) << "getter #" << i;

    // The head extension's front change through the workflow, with no comment.
    ext(5, u"P5", u"Bar Cinco");
    // The row was downloaded, so the operation below makes a pending update of it. The size is
    // asserted before the first item is taken.
    const auto front = Ext::findByPDV_KEY(u"P5");
    ASSERT_EQ(front->size(), 1);
    const auto extChanged = std::dynamic_pointer_cast<Ext>(front->item(0));
    extChanged->PDV_HEAD_EXT_CHANGE_FRENTE_WF(u"FB", std::nullopt);
    // Row 5 exists twice after the change; the condition on pending selects the version that
    // carries the record.
    EXPECT_EQ(rows(u"select \"cvp_operation_header\" from kolva_1_0_pdv_head_ext where \"o\" = 5 and \"pending\" = 1",
                   1),
              (std::vector<std::u16string>{u"{\"cvp_name\":\"PDV_HEAD_EXT_CHANGE_FRENTE_WF\",\"cvp_params\":{"
                                           u"\"IM_FRENTE_COD\":\"FB\",\"IM_COMMENT\":null}}"}));
    EXPECT_EQ(extChanged->PDV_HEAD_EXT_CHANGE_FRENTE_WFIM_FRENTE_COD(), u"FB");
    EXPECT_EQ(extChanged->PDV_HEAD_EXT_CHANGE_FRENTE_WFIM_COMMENT(), std::nullopt);
    // IM_FRENTE_COD is also a parameter of the second-edition search, yet its getter must not pick
    // up the FB recorded under another operation.
    EXPECT_EQ(extChanged->PDV_HEAD_EXT_SEARCH_V2IM_FRENTE_COD(), std::nullopt);

    // A contact person created with its named operation records no parameters; a comment its text.
    pdv(7, u"P7");
    // No number is set on the person: the P7 in the expected row comes from setPDV1, which copies
    // it from the point of sale. An operation without parameters still writes an empty cvp_params
    // object.
    const auto person = Contact::getInstance();
    person->setCP_NUMBER(u"C1");
    person->setPDV1(Pdv::find(7));
    person->CREATE_PDV_CONTACT_PERSON();
    EXPECT_EQ(records(u"kolva_1_0_pdv_contact_person", u"h"),
              (std::vector<std::u16string>{u"P7,C,{\"cvp_name\":\"CREATE_PDV_CONTACT_PERSON\",\"cvp_params\":{}}"}));
    const auto upserted = Comment::getInstance();
    upserted->setIND(u"00");
    // The text is given twice on purpose of the data model: setTEXT fills the column, while the
    // argument of the operation goes into the record. Neither fills the other.
    upserted->setTEXT(u"abc");
    upserted->setPDV1(Pdv::find(7));
    upserted->UPSERT_PDV_COMMENT(u"abc");
    EXPECT_EQ(upserted->UPSERT_PDV_COMMENTIM_TEXT(), u"abc");
    EXPECT_EQ(upserted->UPDATE_PDV_COMMENTIM_TEXT(), std::nullopt);
    // The update needs a row that is already stored. The comment is inserted with the text
    // "viejo", so the column and the recorded "nuevo" can be told apart.
    comment(21, 7, u"P7", u"01", u"viejo");
    const auto updated = Comment::find(21);
    updated->UPDATE_PDV_COMMENT(u"nuevo");
    EXPECT_EQ(updated->UPSERT_PDV_COMMENTIM_TEXT(), std::nullopt);
    EXPECT_EQ(updated->UPDATE_PDV_COMMENTIM_TEXT(), u"nuevo");
    EXPECT_EQ(updated->TEXT(), u"viejo") << "the operation does not copy its text into TEXT";
    // Restricting to pending rows leaves out the downloaded version of comment 21. Sorted by the
    // indicator, the created comment "00" comes before the updated "01".
    EXPECT_EQ(rows(u"select \"a\", \"b\", \"_pc\", \"cvp_operation_header\" from kolva_1_0_pdv_comment where "
                   u"\"pending\" = 1 order by \"b\"",
                   4),
              (std::vector<std::u16string>{
                  u"P7,00,C,{\"cvp_name\":\"UPSERT_PDV_COMMENT\",\"cvp_params\":{\"IM_TEXT\":\"abc\"}}",
                  u"P7,01,U,{\"cvp_name\":\"UPDATE_PDV_COMMENT\",\"cvp_params\":{\"IM_TEXT\":\"nuevo\"}}"}));
}

// Goes through three outcomes: operations that leave an ordinary pending change, calls that are
// refused for the entity, and a recorded update that collides with a recorded create. Table
// snapshots show that the refusals write nothing.
TEST_F(KolvaPdvHeadTest, DefaultOperationsLeaveNoRecordAndRefusedOperationsChangeNothing) {
    // Each default operation: the change it leaves and no record.
    const auto loaded = Head::getInstance();
    loaded->setPDV_KEY(u"P1");
    loaded->setSTREET(u"Calle");
    loaded->setFLAG_WF(u"");
    loaded->setHORECA_TXT(u"Bar");
    loaded->setFRENTE_TXT(u"Frente");
    loaded->LOAD_PDV_HEAD();
    // A downloaded head for the update case; the one above is new. The front is set through its
    // setter here, because this operation takes no arguments and records none.
    head(2, u"P2", u"Bar Dos", u"Cadiz", u"11001", u"FB", u"H1");
    const auto front = Head::findByPrimaryKey(u"P2");
    front->setFRENTE_COD(u"FA");
    front->PDV_HEAD_CHANGE_FRENTE();
    // Without a record, the last operation falls back to the kind of pending change: "create" for
    // the new head, "update" for the downloaded one.
    EXPECT_EQ(loaded->getLastOperation(), u"create");
    EXPECT_EQ(front->getLastOperation(), u"update");
    // A parameter getter on an object without a record gives no value; it does not fail.
    EXPECT_EQ(front->PDV_HEAD_CHANGE_FRENTE_WFIM_COMMENT(), std::nullopt);
    EXPECT_EQ(rows(u"select \"a\", \"_pc\", \"cvp_operation_header\" from kolva_1_0_pdv_head where \"pending\" = 1 "
                   u"order by \"a\"",
                   3),
              (std::vector<std::u16string>{u"P1,C,(null)", u"P2,U,(null)"}));

    // The reset is another new extension row, but with no record, so the search getters find
    // nothing in it.
    const auto reset = Ext::getInstance();
    reset->setPDV_KEY(u"");
    reset->setUSERID(u"ALICE");
    reset->PDV_HEAD_EXT_SEARCH_RESET();
    EXPECT_EQ(reset->getLastOperation(), u"create");
    EXPECT_EQ(reset->PDV_HEAD_EXT_SEARCH_V2IM_NAME(), std::nullopt);
    ext(3, u"P3", u"Bar Tres");
    const auto extFront = Ext::find(3);
    extFront->PDV_HEAD_EXT_CHANGE_FRENTE();
    // Row 3 keeps its given key, while the reset has a generated one, which is therefore read from
    // the object. The expected order relies on the generated key being greater than 3.
    EXPECT_EQ(rows(u"select \"o\", \"_pc\", \"cvp_operation_header\" from kolva_1_0_pdv_head_ext where "
                   u"\"pending\" = 1 order by \"o\"",
                   3),
              (std::vector<std::u16string>{u"3,U,(null)", number(reset->surrogateKey()) + u",C,(null)"}));

    // The three checks on contacts share this point of sale. The new person gets a blank as its
    // number, which sorts before "C1", so its row is expected first.
    pdv(7, u"P7");
    const auto person = Contact::getInstance();
    person->setCP_NUMBER(u" ");
    person->setPDV1(Pdv::find(7));
    person->LOAD_PDV_CONTACT_PERSON();
    contact(31, 7, u"C1", u"P7", u"Ana");
    const auto downloaded = Contact::find(31);
    downloaded->setNAME_LAST(u"Ruiz");
    downloaded->UPDATE_PDV_CONTACT_PERSON();
    // C1 appears twice, once as downloaded and once as the pending update; the new person has one
    // row, since nothing was stored for it before.
    EXPECT_EQ(records(u"kolva_1_0_pdv_contact_person", u"a"),
              (std::vector<std::u16string>{u" ,C,(null)", u"C1,N,(null)", u"C1,U,(null)"}));
    const auto loadedComment = Comment::getInstance();
    loadedComment->setPDV1(Pdv::find(7));
    loadedComment->setIND(u"");
    loadedComment->LOAD_PDV_COMMENTS();
    EXPECT_EQ(records(u"kolva_1_0_pdv_comment", u"a"), (std::vector<std::u16string>{u"P7,C,(null)"}));
    EXPECT_EQ(loadedComment->UPSERT_PDV_COMMENTIM_TEXT(), std::nullopt);

    // Heads are never deleted on the device; a comment has no plain update.
    const auto headsBefore = rows(u"select \"a\", \"pending\", \"_pc\" from kolva_1_0_pdv_head order by \"n\"", 3);
    // The snapshots are taken after the changes above and before the refused calls, so a
    // difference can only come from those calls. They include pending and the change code, which a
    // delete would alter.
    const auto extsBefore = rows(u"select \"o\", \"pending\", \"_pc\" from kolva_1_0_pdv_head_ext order by \"o\"", 3);
    comment(41, 7, u"P7", u"00", u"hola");
    const auto clean = Comment::find(41);
    const auto commentsBefore = records(u"kolva_1_0_pdv_comment", u"d");
    // Pending creates and pending updates are both tried, because a delete treats them differently
    // elsewhere: for a contact or comment it withdraws an unsubmitted create.
    expectRefused([&] { loaded->delete_(); }, "PDV_HEAD delete of a pending create");
    expectRefused([&] { front->delete_(); }, "PDV_HEAD delete of a pending update");
    expectRefused([&] { reset->delete_(); }, "PDV_HEAD_EXT delete");
    expectRefused([&] { extFront->delete_(); }, "PDV_HEAD_EXT delete of a pending update");
    expectRefused([&] { clean->update(); }, "PDV_COMMENT update");
    EXPECT_EQ(rows(u"select \"a\", \"pending\", \"_pc\" from kolva_1_0_pdv_head order by \"n\"", 3), headsBefore);
    EXPECT_EQ(rows(u"select \"o\", \"pending\", \"_pc\" from kolva_1_0_pdv_head_ext order by \"o\"", 3), extsBefore);
    EXPECT_EQ(records(u"kolva_1_0_pdv_comment", u"d"), commentsBefore);
    // The refusal must leave the object itself as it was, not just its table.
    EXPECT_FALSE(clean->pending());

    // A named update over an unsubmitted named create is refused before anything changes.
    const auto upserted = Comment::getInstance();
    // The upsert is a create with a record that has not been submitted. A second recorded
    // operation on the same object is then answered with 3212, and the rows must equal the
    // snapshot taken between the two calls.
    upserted->setIND(u"00");
    upserted->setPDV1(Pdv::find(7));
    upserted->UPSERT_PDV_COMMENT(u"uno");
    const auto withUpsert = records(u"kolva_1_0_pdv_comment", u"d");
    EXPECT_EQ(errorCodeOf([&] { upserted->UPDATE_PDV_COMMENT(u"dos"); }), 3212);
    EXPECT_EQ(records(u"kolva_1_0_pdv_comment", u"d"), withUpsert);
    // The object is loaded again, so the text "uno" comes from the database and not from the
    // instance that was refused.
    EXPECT_EQ(Comment::find(upserted->surrogateKey())->UPSERT_PDV_COMMENTIM_TEXT(), u"uno");
}

// One point of sale with one contact and one comment, all already stored, is enough: a create on
// either has to fail because the row exists.
TEST_F(KolvaPdvHeadTest, AFailedNamedCreateLeavesNeitherRowNorRecord) {
    pdv(7, u"P7");
    contact(31, 7, u"C1", u"P7", u"Ana");
    comment(41, 7, u"P7", u"00", u"hola");
    const auto contactsBefore = records(u"kolva_1_0_pdv_contact_person", u"i");
    const auto commentsBefore = records(u"kolva_1_0_pdv_comment", u"d");
    // A create over a stored row fails inside the operation's transaction (3214): nothing is written.
    const auto person = Contact::find(31);
    // The code is 3214 here, unlike the 3212 of an update over an unsubmitted create. The error is
    // raised once the operation has begun, so its changes must be rolled back.
    EXPECT_EQ(errorCodeOf([&] { person->CREATE_PDV_CONTACT_PERSON(); }), 3214);
    const auto text = Comment::find(41);
    EXPECT_EQ(errorCodeOf([&] { text->UPSERT_PDV_COMMENT(u"abc"); }), 3214);
    // The object must not keep the record of the failed operation either, or a later read would
    // report a text that was never stored.
    EXPECT_EQ(text->UPSERT_PDV_COMMENTIM_TEXT(), std::nullopt);
    EXPECT_EQ(records(u"kolva_1_0_pdv_contact_person", u"i"), contactsBefore);
    EXPECT_EQ(records(u"kolva_1_0_pdv_comment", u"d"), commentsBefore);
    // The pending lists confirm the same from another side: neither entity has a change waiting to
    // be submitted.
    EXPECT_EQ(Contact::getPendingObjects()->size(), 0);
    EXPECT_EQ(Comment::getPendingObjects()->size(), 0);
}

// A delete depends on how far the object has got: never stored, created but not submitted, or
// downloaded. The first two run through a table of cases, the last is checked after the loop.
TEST_F(KolvaPdvHeadTest, DeletesOfANewAnUnsubmittedAndADownloadedChild) {
    pdv(7, u"P7");
    contact(31, 7, u"C1", u"P7", u"Ana");
    comment(41, 7, u"P7", u"00", u"hola");
    // Contacts and comments share the table through their common base type: make returns the
    // object in its starting state and remove applies that entity's own delete.
    struct Case {
        const char* what;
        std::function<std::shared_ptr<ZYRGeneratedEntityRBS>()> make;
        std::function<void(ZYRGeneratedEntityRBS&)> remove;
        bool stored;  // false: never stored, only marked deleted; true: its pending create is withdrawn
    };
    // The person is linked to its point of sale but not stored; the case that needs a stored one
    // adds the create itself.
    auto newContact = [] {
        const auto made = Contact::getInstance();
        made->setCP_NUMBER(u"C9");
        made->setPDV1(Pdv::find(7));
        return made;
    };
    auto newComment = [] {
        const auto made = Comment::getInstance();
        made->setIND(u"09");
        made->setPDV1(Pdv::find(7));
        return made;
    };
    // The cast is to a reference, so a case that pairs a comment with the contact's delete throws
    // std::bad_cast instead of passing unnoticed.
    auto removeContact = [](ZYRGeneratedEntityRBS& o) { dynamic_cast<Contact&>(o).DELETE_PDV_CONTACT_PERSON(); };
    auto removeComment = [](ZYRGeneratedEntityRBS& o) { dynamic_cast<Comment&>(o).DELETE_PDV_COMMENT_FROM_CDB(); };
    const std::u16string contacts = u"kolva_1_0_pdv_contact_person";
    const std::u16string comments = u"kolva_1_0_pdv_comment";
    const Case cases[] = {
        {"contact never stored", newContact, removeContact, false},
        {"contact created, not submitted",
         [&] {
             const auto made = newContact();
             made->CREATE_PDV_CONTACT_PERSON();
             return made;
         },
         removeContact, true},
        {"comment never stored", newComment, removeComment, false},
        {"comment upserted, not submitted",
         [&] {
             const auto made = newComment();
             made->UPSERT_PDV_COMMENT(u"x");
             return made;
         },
         removeComment, true},
    };
    // The snapshots hold the downloaded rows 31 and 41. They are compared after every case, so a
    // case may neither leave a row of its own nor touch these.
    const auto contactsBefore = records(contacts, u"i");
    const auto commentsBefore = records(comments, u"d");
    for (const Case& c : cases) {
        const auto object = c.make();
        c.remove(*object);
        // After a withdrawal the object is no longer pending. An object that was never stored is
        // instead marked deleted and stops being new, although no statement had a row to remove.
        if (c.stored) {
            EXPECT_FALSE(object->pending()) << c.what << ": withdrawn";
        } else {
            EXPECT_TRUE(object->isDeleted()) << c.what;
            EXPECT_FALSE(object->isNew()) << c.what;
        }
        EXPECT_EQ(records(contacts, u"i"), contactsBefore) << c.what << ": nothing left behind";
        EXPECT_EQ(records(comments, u"d"), commentsBefore) << c.what << ": nothing left behind";
    }

    // A downloaded row becomes a pending delete without a record.
    Contact::find(31)->DELETE_PDV_CONTACT_PERSON();
    // The two rows per key that follow show that the downloaded version stays beside the pending
    // delete, which has the change code D.
    Comment::find(41)->DELETE_PDV_COMMENT_FROM_CDB();
    EXPECT_EQ(records(contacts, u"i"), (std::vector<std::u16string>{u"31,N,(null)", u"31,D,(null)"}));
    EXPECT_EQ(records(comments, u"d"), (std::vector<std::u16string>{u"41,N,(null)", u"41,D,(null)"}));
    EXPECT_EQ(Contact::find(31)->getLastOperation(), u"delete");
    // The plain delete of an already deleted comment changes nothing.
    const auto gone = Comment::find(41);
    // The object found here is the pending delete itself; another delete must not add a third row
    // or change the code.
    gone->delete_();
    EXPECT_EQ(records(comments, u"d"), (std::vector<std::u16string>{u"41,N,(null)", u"41,D,(null)"}));
}

// The same visibility rule is tried on each replicated entity: a row that is not pending and has
// an original-state copy is hidden, while pending rows and rows without a copy are found. The
// remaining checks cover ordering, paging and lookups without a hit.
TEST_F(KolvaPdvHeadTest, FindersKeepPendingRowsAndRowsWithoutOriginalStateAndSingleFindersTakeTheFirstOrNone) {
    EXPECT_EQ(Head::findByPrimaryKey(u"P1"), nullptr) << "an empty table";
    head(1, u"P1", u"Bar B", u"Sevilla", u"41001", u"FA", u"H1");
    head(2, u"P2", u"Bar A", u"Sevilla", u"41001", u"FA", u"H1", /*pending=*/false, /*changed=*/true);  // hidden
    head(3, u"P3", u"Bar C", u"Sevilla", u"41001", u"FB", u"H1", /*pending=*/true, /*changed=*/true);
    head(4, u"P4", u"Bar D", u"Sevilla", u"41001", u"FB", u"H1");
    head(5, u"P4", u"Bar E", u"Sevilla", u"41001", u"FB", u"H1");
    // findAll promises no order to this check, so the keys are sorted first. Of five rows P2 is
    // hidden, and P4 counts twice because its two rows have different surrogate keys.
    EXPECT_EQ(sorted(values(Head::findAll(), &Head::PDV_KEY)),
              (std::vector<std::u16string>{u"P1", u"P3", u"P4", u"P4"}));
    // Here the order is the point, so nothing is sorted; the hidden Bar A would otherwise come
    // first.
    EXPECT_EQ(values(Head::findAllOrderedByName(), &Head::NAME),
              (std::vector<std::optional<std::u16string>>{u"Bar B", u"Bar C", u"Bar D", u"Bar E"}));
    // The arguments are skip and take: from Bar B, C, D, E one is skipped and two are taken,
    // giving C and D.
    EXPECT_EQ(values(Head::findAllOrderedByName(1, 2), &Head::NAME),
              (std::vector<std::optional<std::u16string>>{u"Bar C", u"Bar D"}));
    EXPECT_EQ(Head::findByPrimaryKey(u"P2"), nullptr) << "hidden by its original state";
    ASSERT_TRUE(Head::findByPrimaryKey(u"P3"));
    EXPECT_TRUE(Head::findByPrimaryKey(u"P3")->pending());
    EXPECT_EQ(Head::findByPrimaryKey(u"P9"), nullptr);
    ASSERT_TRUE(Head::findByPrimaryKey(u"P4")) << "two rows of one key: one of them, no error";
    EXPECT_EQ(Head::findByPrimaryKey(u"P4")->PDV_KEY(), u"P4");
    EXPECT_EQ(sorted(values(Head::findByFrenteCod(u"FB"), &Head::PDV_KEY)),
              (std::vector<std::u16string>{u"P3", u"P4", u"P4"}));
    // A missing code is no wildcard; it matches no row.
    EXPECT_EQ(Head::findByFrenteCod(std::nullopt)->size(), 0);

    // E1 has three rows in the three states: Zeta without a copy, Alfa hidden and Beta pending.
    // The finder by number and the ordered list must both leave Alfa out.
    ext(11, u"E1", u"Zeta");
    ext(12, u"E1", u"Alfa", /*pending=*/false, /*changed=*/true);
    ext(13, u"E1", u"Beta", /*pending=*/true, /*changed=*/true);
    ext(14, u"E2", u"Gamma");
    EXPECT_EQ(sorted(values(Ext::findByPDV_KEY(u"E1"), &Ext::NAME)),
              (std::vector<std::optional<std::u16string>>{u"Beta", u"Zeta"}));
    EXPECT_EQ(Ext::findByPDV_KEY(u"E9")->size(), 0);
    EXPECT_EQ(values(Ext::findAllOrderedByName(), &Ext::NAME),
              (std::vector<std::optional<std::u16string>>{u"Beta", u"Gamma", u"Zeta"}));

    pdv(7, u"P7");
    pdv(8, u"P8");
    // C1 occurs under P7 and under P8, so a contact is identified by its number together with that
    // of the point of sale. Two rows share C1 and P7, which the single finder has to tolerate.
    contact(31, 7, u"C1", u"P7", u"Ana");
    contact(32, 7, u"C1", u"P7", u"Eva");
    contact(33, 7, u"C2", u"P7", u"Luz", /*pending=*/false, /*changed=*/true);
    contact(34, 8, u"C1", u"P8", u"Sol");
    EXPECT_EQ(Contact::findByPrimaryKey(u"C2", u"P7"), nullptr) << "hidden by its original state";
    EXPECT_EQ(Contact::findByPrimaryKey(u"P7", u"C1"), nullptr) << "the two keys are not swapped";
    ASSERT_TRUE(Contact::findByPrimaryKey(u"C1", u"P8"));
    EXPECT_EQ(Contact::findByPrimaryKey(u"C1", u"P8")->NAME_FIRST(), u"Sol");
    ASSERT_TRUE(Contact::findByPrimaryKey(u"C1", u"P7"));
    EXPECT_EQ(sorted(values(Contact::findByBP_NUMBER(u"P7"), &Contact::NAME_FIRST)),
              (std::vector<std::optional<std::u16string>>{u"Ana", u"Eva"}));

    // The comments are inserted out of order, 02 before 00 and 01, and are expected sorted by the
    // indicator without help from the test. Comment 44 is hidden, and 45 belongs to another
    // number.
    comment(41, 7, u"P7", u"02", u"dos");
    comment(42, 7, u"P7", u"00", u"cero");
    comment(43, 7, u"P7", u"01", u"uno", /*pending=*/true, /*changed=*/true);
    comment(44, 7, u"P7", u"03", u"tres", /*pending=*/false, /*changed=*/true);
    comment(45, 7, u"OTRO", u"04", u"otro numero");
    EXPECT_EQ(values(Comment::findByBP_NUMBER(u"P7"), &Comment::IND),
              (std::vector<std::u16string>{u"00", u"01", u"02"}));
    EXPECT_EQ(Comment::findByBP_NUMBER(u"P9")->size(), 0);
    // This list goes by the parent's key 7, so it also includes comment 45 with the number OTRO;
    // comment 44 stays hidden here too.
    EXPECT_EQ(sorted(values(Comment::getPDVCOMMENTs_for_PDV(platform::box(int64_t{7})), &Comment::IND)),
              (std::vector<std::u16string>{u"00", u"01", u"02", u"04"}))
        << "by PDV1FK, whatever the number";
    EXPECT_EQ(Comment::findAll()->size(), 4);

    // This insert names no bookkeeping columns. BOB has nothing but his id and key, to show that
    // an empty column reads as no value.
    exec(u"insert into kolva_1_0_employee (\"a\",\"b\",\"c\",\"f\",\"g\") values ('ALICE','Ana','Ruiz','ana@x.es',51)");
    exec(u"insert into kolva_1_0_employee (\"a\",\"g\") values ('BOB',52)");
    ASSERT_TRUE(Employee::findByPrimaryKey(u"ALICE"));
    EXPECT_EQ(Employee::findByPrimaryKey(u"ALICE")->EMAIL(), u"ana@x.es");
    EXPECT_EQ(Employee::findByPrimaryKey(u"BOB")->FNAME(), std::nullopt);
    EXPECT_EQ(Employee::findByPrimaryKey(u"NADIE"), nullptr);
    EXPECT_EQ(Employee::findAll(0, 0)->size(), 2) << "a take of 0 is no limit";

    exec(u"insert into kolva_1_0_other_data_voq (\"a\",\"c\",\"g\") values ('P7','AL DIA',61)");
    // The surrogate key 7 belongs to the row of P8, so a find that mistook its argument for the
    // number in P7 would return the wrong row.
    exec(u"insert into kolva_1_0_other_data_voq (\"a\",\"c\",\"g\") values ('P8','PENDIENTE',7)");
    ASSERT_TRUE(OtherData::findByPrimaryKey(u"P7"));
    EXPECT_EQ(OtherData::findByPrimaryKey(u"P7")->PAYMENT_STATUS(), u"AL DIA");
    EXPECT_EQ(OtherData::findByPrimaryKey(u"P9"), nullptr);
    ASSERT_TRUE(OtherData::find(7)) << "find goes by the surrogate key";
    EXPECT_EQ(OtherData::find(7)->ID_PDV(), u"P8");
    EXPECT_EQ(OtherData::findAll()->size(), 2);
}

// Name and city are matched as patterns, while postal code, front and channel must be equal. Each
// case changes one condition against four fixed heads and lists the numbers expected.
TEST_F(KolvaPdvHeadTest, TheHeadSearchMatchesTheCallersPatternsAndCodesExactly) {
    // The doubled quote is SQL notation; the stored name is Bar O'Brien with a single one, which
    // is how the case below writes it.
    head(1, u"P1", u"Bar O''Brien", u"Sevilla", u"41001", u"FA", u"H1");
    head(2, u"P2", u"Bar 100%", u"Sevilla", u"41001", u"FA", u"H1");
    head(3, u"P3", u"Bodega", u"Cadiz", u"11001", u"FA", u"H1");
    head(4, u"P4", u"Bar Sur", u"Sevilla", u"41001", u"FB", u"H2");
    // The fields follow the argument order of findByFilterCriteria, with the front before the
    // channel. An unset field is passed on as null.
    struct Case {
        std::optional<std::u16string> name, city, postal, front, channel;
        std::vector<std::u16string> keys;
    };
    // In the first case the open patterns accept all four heads, and the codes then drop P3 for
    // its postal code 11001 and P4 for FB and H2. In "Bar 100%" the last character is a wildcard
    // that also matches the percent sign stored in the name.
    const Case cases[] = {
        {u"%", u"%", u"41001", u"FA", u"H1", {u"P1", u"P2"}},
        {u"Bar%", u"Sev%", u"41001", u"FB", u"H2", {u"P4"}},
        {u"B_dega", u"%", u"11001", u"FA", u"H1", {u"P3"}},           // "_" is the caller's wildcard
        {u"%O'Brien", u"%", u"41001", u"FA", u"H1", {u"P1"}},         // a quote is a character of the name
        {u"%' OR '1'='1", u"%", u"41001", u"FA", u"H1", {}},           // and cannot change the statement
        {u"Bar 100%", u"%", u"41001", u"FA", u"H1", {u"P2"}},
        {u"%", u"%", std::nullopt, u"FA", u"H1", {}},                  // a null code matches no row
        {u"%", u"%", u"41001", std::nullopt, u"H1", {}},
        {u"%", u"%", u"41001", u"FA", std::nullopt, {}},
        {std::nullopt, u"%", u"41001", u"FA", u"H1", {}},
        {u"%", u"%", u"41001", u"H1", u"FA", {}},                      // front and channel are not swapped
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sorted(values(Head::findByFilterCriteria(c.name, c.city, c.postal, c.front, c.channel),
                                &Head::PDV_KEY)),
                  c.keys)
            << platform::utf16ToUtf8(c.name.value_or(u"(null)")).value_or("");
    }
    EXPECT_EQ(Head::findAll()->size(), 4) << "the table is unchanged";
}

// A head belongs to the subset for either of two reasons: its front is FA, or there is an open
// activity for its number. The heads and activities below separate the two reasons and the rows
// that meet neither.
TEST_F(KolvaPdvHeadTest, TheSalesFrontSubsetTakesFrontFAAndPointsOfSaleWithAnOpenActivity) {
    // activity() fills its columns from this same metadata, so without the number attribute there
    // would be no way to tie an activity to a point of sale, and the check is skipped.
    const auto actvt = ZYR_KOLVAKOLVADBMetaData::getInstance()->getEntity(u"ACTVT_ACTIVE");
    if (!actvt->tryGetAttribute(u"BP_NUMBER"))
        GTEST_SKIP() << "the open activities are known at catalogue level only: the subset waits for them";
    // P2 and P5 have the same hidden state, yet P2 is expected and P5 is not. The original-state
    // filter thus applies to heads taken for their activity and not to those taken for front FA.
    head(1, u"P1", u"Uno", u"S", u"1", u"FA", u"H1");
    head(2, u"P2", u"Dos", u"S", u"1", u"FA", u"H1", /*pending=*/false, /*changed=*/true);  // FA: taken anyway
    head(3, u"P3", u"Tres", u"S", u"1", u"FB", u"H1");                                      // open activity
    head(4, u"P4", u"Cuatro", u"S", u"1", u"FB", u"H1");                                    // closed only
    head(5, u"P5", u"Cinco", u"S", u"1", u"FB", u"H1", /*pending=*/false, /*changed=*/true); // hidden
    head(6, u"P6", u"Seis", u"S", u"1", u"FB", u"H1");                                      // no activity
    activity(101, u"P3", u"E0002");
    activity(102, u"P4", u"E0003");
    activity(103, u"P5", u"E0002");
    // An activity without a number belongs to no point of sale and must not bring in any head.
    activity(104, u"", u"E0002");
    EXPECT_EQ(sorted(values(Head::findGAFrenteSubset(), &Head::PDV_KEY)),
              (std::vector<std::u16string>{u"P1", u"P2", u"P3"}));
    // P4 now has a closed and an open activity. One open activity is enough, and the head is
    // listed once.
    activity(105, u"P4", u"E0002");
    EXPECT_EQ(sorted(values(Head::findGAFrenteSubset(), &Head::PDV_KEY)),
              (std::vector<std::u16string>{u"P1", u"P2", u"P3", u"P4"}));
}

// The links are checked in both directions: what a child takes over when its parent is set, and
// who keeps whom alive. Nothing is saved, so every find starts again from the inserted rows.
TEST_F(KolvaPdvHeadTest, ChildrenLinkTheirPointOfSaleWithoutOwningIt) {
    pdv(7, u"P7");
    pdv(8, u"P8");
    contact(31, 7, u"C1", u"P7", u"Ana");
    comment(41, 7, u"P7", u"00", u"hola");
    comment(42, 7, u"P7", u"01", u"adios", /*pending=*/true);

    // setPDV1 marks the point of sale, setPDV1Entity does not; both copy its number and key.
    for (const bool entity : {false, true}) {
        // Both passes load the objects anew, so the second starts with number P7 again. The dirty
        // flags are cleared because the check below is about what the setter does to the parent.
        const auto parent = Pdv::find(8);
        parent->setIsDirty(false);
        const auto person = Contact::find(31);
        person->setIsDirty(false);
        const auto text = Comment::find(41);
        text->setIsDirty(false);
        if (entity) {
            person->setPDV1Entity(parent);
            text->setPDV1Entity(parent);
        } else {
            person->setPDV1(parent);
            text->setPDV1(parent);
        }
        EXPECT_EQ(parent->isDirty(), !entity) << entity;
        EXPECT_EQ(person->BP_NUMBER(), u"P8") << entity;
        EXPECT_EQ(text->BP_NUMBER(), u"P8") << entity;
        // The foreign key can be null, as the detaching below shows, so it is compared as a boxed
        // value through platform::isEqual.
        EXPECT_TRUE(platform::isEqual(text->PDV1FK(), platform::box(int64_t{8}))) << entity;
        EXPECT_EQ(person->PDV1(), parent) << entity;
        EXPECT_TRUE(person->PDV1Valid()) << entity;
    }
    // Detaching clears the key and keeps the copied number.
    const auto text = Comment::find(41);
    // Only the link goes away: the foreign key becomes null, while the number P7 that the row was
    // loaded with stays.
    text->setPDV1(nullptr);
    EXPECT_EQ(text->PDV1FK(), nullptr);
    EXPECT_EQ(text->BP_NUMBER(), u"P7");
    EXPECT_EQ(text->PDV1(), nullptr);

    // The point of sale's lists hand it to every child; a child alone does not keep it alive.
    auto parent = Pdv::find(7);
    const auto comments = parent->PDVCOMMENTs();
    ASSERT_EQ(comments->size(), 2);
    EXPECT_EQ(sorted(values(comments, &Comment::IND)), (std::vector<std::u16string>{u"00", u"01"}));
    EXPECT_EQ(parent->PDVCOMMENTs(true, false)->size(), 1);
    // Building the lists links the children to the parent, and this must not mark the parent as
    // changed, or merely reading would create something to save.
    EXPECT_FALSE(parent->isDirty());
    const auto persons = parent->CONTACTPERSONs();
    ASSERT_EQ(persons->size(), 1);
    const auto child = std::dynamic_pointer_cast<Contact>(persons->item(0));
    EXPECT_EQ(child->PDV1Entity(), parent);
    // A weak pointer watches the parent without keeping it alive.
    std::weak_ptr<Pdv> held = parent;
    // The parent's own lists are cleared first, then the last named owner is released. The lists
    // persons and comments are still held here, so the expiry shows that living children do not
    // hold their parent.
    parent->clearRelationshipObjects();
    parent.reset();
    EXPECT_TRUE(held.expired()) << "its children do not own it";
    // The former parent no longer exists, so the child has to load one by its key 7; the result is
    // a new object for the same row.
    const auto again = child->PDV1();
    ASSERT_TRUE(again) << "looked up again from PDV1FK";
    EXPECT_EQ(again->PDV_KEY(), u"P7");
    // Either comment serves here, because both have 7 as their parent key; the order of the list
    // does not matter.
    const auto comment42 = std::dynamic_pointer_cast<Comment>(comments->item(0));
    ASSERT_TRUE(comment42->PDV1());
    EXPECT_EQ(comment42->PDV1()->surrogateKey(), 7);
}

// Each head entity stores its user filter in a parameter table and in a pull table. Saving again,
// or adding the same subscription again, must not multiply the rows, while different users and
// different values keep their own.
TEST_F(KolvaPdvHeadTest, TheHeadsKeepOnePullRowPerUserAndValue) {
    // The parameters are obtained through functions, not stored as objects, because they depend on
    // the profile's current user and so must be fetched after setUser.
    struct Root {
        const char* what;
        std::function<std::shared_ptr<ZYRGeneratedSynchronizationParameters>()> parameters;
        std::function<std::shared_ptr<ZYRGeneratedSynchronizationParameters>()> fresh;
        std::u16string pullTable;
        std::u16string parameterTable;
    };
    const Root roots[] = {
        {"PDV_HEAD", [] { return Head::getSynchronizationParameters(); },
         [] { return ZYR_KOLVAPDV_HEADSynchronizationParameters::getInstance(); }, u"kolva_1_0_pdv_head_pull_pq",
         u"co_kolva_1_0_pdv_headsp"},
        {"PDV_HEAD_EXT", [] { return Ext::getSynchronizationParameters(); },
         [] { return ZYR_KOLVAPDV_HEAD_EXTSynchronizationParameters::getInstance(); }, u"kolva_1_0_pdv_head_ext_pull_pq",
         u"co_kolva_1_0_pdv_head_extsp"},
    };
    for (const Root& root : roots) {
        // The two spellings tell the sources apart: the lower-case alice is the profile's user and
        // ends up in username, while ALICE is the personalisation's user id and ends up as the
        // parameter.
        db_->getSynchronizationProfile()->setUser(u"alice");
        const auto alice = root.parameters();
        ASSERT_TRUE(alice) << root.what;
        EXPECT_EQ(alice->parameter(), u"ALICE") << root.what;
        alice->save();
        // Fetches the parameters again and saves them, so this tests a second save through a new
        // lookup; bob's two saves below test it on one object.
        root.parameters()->save();
        db_->getSynchronizationProfile()->setUser(u"bob");
        // Bob sets his value explicitly, since the personalisation still answers ALICE whoever the
        // profile's user is.
        const auto bob = root.fresh();
        bob->setParameter(u"BOB");
        bob->save();
        bob->save();
        // Sorted by id, the rows appear in the order they were first saved. Four saves leave two
        // rows.
        EXPECT_EQ(rows(u"select \"username\", \"SyncpUseridParam\" from " + root.pullTable + u" order by \"id\"", 2),
                  (std::vector<std::u16string>{u"alice,ALICE", u"bob,BOB"}))
            << root.what;
        EXPECT_EQ(rows(u"select \"user_sp\", \"SyncpUserid\" from " + root.parameterTable + u" order by \"user_sp\"", 2),
                  (std::vector<std::u16string>{u"alice,ALICE", u"bob,BOB"}))
            << root.what;
    }
    // The loop ends with bob as the user; the subscriptions below are meant for alice.
    db_->getSynchronizationProfile()->setUser(u"alice");

    // Subscriptions: an unset one follows the personalisation key; adding twice leaves one row.
    const auto head = ZYR_KOLVAPDV_HEADSubscription::getInstance();
    EXPECT_EQ(head->SyncpUserid(), u"ALICE");
    Head::addSubscription(head);
    Head::addSubscription(head);
    const auto extension = ZYR_KOLVAPDV_HEAD_EXTSubscription::getInstance();
    // An explicit value takes the place of the one from the personalisation, which makes this a
    // different subscription from the parameters' row.
    extension->setSyncpUserid(u"OTRA");
    Ext::addSubscription(extension);
    Ext::addSubscription(extension);
    EXPECT_EQ(Head::getSubscriptions()->size(), 2) << "alice's row of the parameters and of the subscription";
    // Bob's row is still in the table, and alice now has one row per value. Adding OTRA twice
    // produced a single third row.
    EXPECT_EQ(rows(u"select \"username\", \"SyncpUseridParam\" from kolva_1_0_pdv_head_ext_pull_pq order by \"id\"",
                   2),
              (std::vector<std::u16string>{u"alice,ALICE", u"bob,BOB", u"alice,OTRA"}));
    Ext::removeSubscription(extension);
    EXPECT_EQ(Ext::getSubscriptions()->size(), 2);

}

// Makes one change of each recorded kind, compares the tables before and after reopening, and then
// reads the values back through the entities. The second half sends the same objects through JSON
// and compares the copies.
TEST_F(KolvaPdvHeadTest, ChangesReadBackAfterReopeningAndThroughJson) {
    head(1, u"P1", u"Bar Uno", u"Sevilla", u"41001", u"FB", u"H1");
    pdv(7, u"P7");
    const auto changed = Head::findByPrimaryKey(u"P1");
    changed->setFLAG_WF(u"X");
    changed->PDV_HEAD_CHANGE_FRENTE_WF(u"FA", u"cambio de frente");
    const auto search = Ext::getInstance();
    search->setPDV_KEY(u"");
    search->setUSERID(u"ALICE");
    // Set and unset parameters are mixed, so that a JSON null and a text both have to survive in
    // the same record.
    search->PDV_HEAD_EXT_SEARCH_V2(std::nullopt, u"Bar%", u"Sevilla", std::nullopt, std::nullopt, u"FA", u"H1");
    // A search has an empty number and cannot be found by it later; the surrogate key is kept for
    // that.
    const int64_t searchKey = search->surrogateKey();
    const auto person = Contact::getInstance();
    person->setCP_NUMBER(u"C1");
    // Accented letters and double quotes go through the database file and later through JSON,
    // where the quotes need escaping.
    person->setNAME_FIRST(u"Señora \"Peña\"");
    person->setPDV1(Pdv::find(7));
    person->CREATE_PDV_CONTACT_PERSON();
    const auto text = Comment::getInstance();
    text->setIND(u"00");
    text->setTEXT(u"línea 'uno'");
    text->setPDV1(Pdv::find(7));
    text->UPSERT_PDV_COMMENT(u"línea 'uno'");
    // The four snapshots must be taken before db_ is replaced, as they are the reference for the
    // reopened file.
    const auto heads = records(u"kolva_1_0_pdv_head", u"n");
    const auto exts = records(u"kolva_1_0_pdv_head_ext", u"o");
    const auto persons = records(u"kolva_1_0_pdv_contact_person", u"i");
    const auto comments = records(u"kolva_1_0_pdv_comment", u"d");

    // From here on objects are loaded anew. Those made above are not used again, so the values
    // read below must come from the file.
    db_ = family::reopenFile(*db_);
    EXPECT_EQ(records(u"kolva_1_0_pdv_head", u"n"), heads);
    EXPECT_EQ(records(u"kolva_1_0_pdv_head_ext", u"o"), exts);
    EXPECT_EQ(records(u"kolva_1_0_pdv_contact_person", u"i"), persons);
    EXPECT_EQ(records(u"kolva_1_0_pdv_comment", u"d"), comments);

    const auto head = Head::findByPrimaryKey(u"P1");
    ASSERT_TRUE(head);
    EXPECT_EQ(head->FLAG_WF(), u"X");
    // The getter reads the stored record again, so FA here means that the record was not held in
    // memory alone.
    EXPECT_EQ(head->PDV_HEAD_CHANGE_FRENTE_WFIM_FRENTE_COD(), u"FA");
    EXPECT_EQ(head->PDV_HEAD_CHANGE_FRENTE_WFIM_COMMENT(), u"cambio de frente");
    const auto request = Ext::find(searchKey);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->PDV_HEAD_EXT_SEARCH_V2IM_NAME(), u"Bar%");
    // The JSON null in the record reads back as no value, not as an empty text.
    EXPECT_EQ(request->PDV_HEAD_EXT_SEARCH_V2IM_POSTAL_CODE(), std::nullopt);
    EXPECT_EQ(request->getLastOperation(), u"PDV_HEAD_EXT_SEARCH_V2");
    const auto back = Contact::findByPrimaryKey(u"C1", u"P7");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->NAME_FIRST(), u"Señora \"Peña\"");
    // The operation name also comes back from the stored record; a plain pending create would
    // report "create".
    EXPECT_EQ(back->getLastOperation(), u"CREATE_PDV_CONTACT_PERSON");
    EXPECT_TRUE(platform::isEqual(back->PDV1FK(), platform::box(int64_t{7})));
    const auto found = Comment::findByBP_NUMBER(u"P7");
    ASSERT_EQ(found->size(), 1);
    const auto note = std::dynamic_pointer_cast<Comment>(found->item(0));
    // The record and the column are stored separately, so the same text is checked in both.
    EXPECT_EQ(note->UPSERT_PDV_COMMENTIM_TEXT(), u"línea 'uno'");
    EXPECT_EQ(note->TEXT(), u"línea 'uno'");
    ASSERT_TRUE(Pdv::find(7));
    EXPECT_EQ(Pdv::find(7)->PDVCOMMENTs()->size(), 1);
    EXPECT_EQ(Pdv::find(7)->CONTACTPERSONs()->size(), 1);

    // JSON lists agree with the objects they were written from.
    const auto all = Contact::findAll();
    // The list is written to JSON and read into new objects. The copy's key, number and parent key
    // are compared as well as its name, since without them it would not point to the same row.
    const auto copies = Contact::fromJSONList(Contact::toJSONList(all));
    ASSERT_EQ(copies->size(), all->size());
    const auto copy = std::dynamic_pointer_cast<Contact>(copies->item(0));
    EXPECT_EQ(copy->surrogateKey(), back->surrogateKey());
    EXPECT_EQ(copy->CP_NUMBER(), u"C1");
    EXPECT_EQ(copy->BP_NUMBER(), u"P7");
    EXPECT_EQ(copy->NAME_FIRST(), u"Señora \"Peña\"");
    EXPECT_TRUE(platform::isEqual(copy->PDV1FK(), platform::box(int64_t{7})));
    // The head table holds both the downloaded and the pending row of key 1, yet findAll lists the
    // head once, so a single copy is expected. Its flag X shows that the pending version was
    // taken.
    const auto headCopies = Head::fromJSONList(Head::toJSONList(Head::findAll()));
    ASSERT_EQ(headCopies->size(), 1);
    const auto headCopy = std::dynamic_pointer_cast<Head>(headCopies->item(0));
    EXPECT_EQ(headCopy->PDV_KEY(), u"P1");
    EXPECT_EQ(headCopy->NAME(), u"Bar Uno");
    EXPECT_EQ(headCopy->FLAG_WF(), u"X");
    // The copy must also know that it carries a pending change and of which kind, not just its
    // business values.
    EXPECT_EQ(headCopy->pendingChange(), head->pendingChange());
    const auto commentCopies = Comment::fromJSONList(Comment::toJSONList(found));
    ASSERT_EQ(commentCopies->size(), 1);
    EXPECT_EQ(std::dynamic_pointer_cast<Comment>(commentCopies->item(0))->TEXT(), u"línea 'uno'");
    EXPECT_EQ(std::dynamic_pointer_cast<Comment>(commentCopies->item(0))->IND(), u"00");
}

}  // namespace
}  // namespace kolva::testing::pdvhead_behaviour
