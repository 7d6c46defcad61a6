// The generated alert family on a real package database: the finders' pending filter, order, binding and paging;
// the alert's update guard over its named records; the comment records and their read-back; the default deletes;
// the responsibles' base operations; the relationship accessors and their weak back-references; the pull rows of
// both subscription roots; the customizing keys; the default operations' one transaction; the orphan submit; and
// a round trip through a reopened database and through JSON lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "KolvaFamilyTestSupport.h"
#include "KolvaTestPackage.h"
#include "objectlayer/json/ZYRJsonArray.h"
#include "objectlayer/query/ZYRAttributeTest.h"
#include "objectlayer/query/ZYRQuery.h"
#include "objectlayer/query/ZYRQueryModel.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "packages/kolva/Alerts.h"
#include "platform/core/Exception.h"
#include "platform/text/Utf.h"

namespace kolva::testing::alerts {
namespace {

using family::errorCodeOf;
using family::expectRefused;
using family::number;
using family::sorted;

using Alert = ZYR_KOLVAALERT_ACTIVE;
using Comment = ZYR_KOLVAA_ALERT_COMMENTS;
using Responsible = ZYR_KOLVAA_ALERT_RESPONSIBLE;
using Result = ZYR_KOLVAA_ALERT_RESULTS;

// The records as they stand in the "cvp_operation_header" column. They are compared as text, so
// the order of the members and the absence of spaces matter. An operation without parameters still
// carries an empty "cvp_params" object.
constexpr const char16_t* kFcompRecord = u"{\"cvp_name\":\"ALERT_UPDATE_FCOMP\",\"cvp_params\":{}}";
constexpr const char16_t* kReadRecord = u"{\"cvp_name\":\"ALERT_READ_ENTITY\",\"cvp_params\":{}}";

// Collects one attribute from each object of a list, in list order, so that a whole result can be
// compared at once. T must be the real class of the list's items, since the result of the cast is
// dereferenced without a check. A null list gives an empty vector.
template <typename T, typename R>
std::vector<std::u16string> values(const objectlayer::generated::ObjectListPtr& list, R (T::*getter)()) {
    std::vector<std::u16string> out;
    for (int32_t i = 0; list && i < list->size(); ++i) {
        const auto object = std::dynamic_pointer_cast<T>(list->item(i));
        // R comes from the getter passed in. A plain string has no value_or, so the other branch
        // must be discarded at compile time; for an optional attribute a nil shows up as "(nil)".
        if constexpr (std::is_same_v<R, std::u16string>)
            out.push_back((*object.*getter)());
        else
            out.push_back((*object.*getter)().value_or(u"(nil)"));
    }
    return out;
}

// The insert helpers write rows with plain SQL and so bypass the entities and their guards. That
// lets a test start from a state no operation on the device would make, such as a clean row with
// an original-state copy. Objects are fetched with the finders after the rows are in place.
class KolvaAlertTest : public KolvaFixture {
  protected:
    // A downloaded alert (pending 1 as a pending update; `changed` leaves an original-state copy beside it).
    void alert(int64_t key, const std::u16string& id, const std::u16string& priority, const std::u16string& due,
               const std::u16string& bp, const std::u16string& status = u"E0001", bool pending = false,
               bool changed = false) {
        const std::u16string columns = u" (\"a\",\"b\",\"c\",\"d\",\"e\",\"g\",\"h\",\"j\",\"r\",\"s\",\"pending\","
                                       u"\"_pc\",\"_rp\",\"_rf\",\"_rc\",\"_ds\") ";
        // alert(1, "A1", "1", "2026-03-01", "P1") becomes ('A1','ZT22','Z81','Alerta
        // A1','1','2026-03-01','P1','E0001','AEA1',1,0,'N',0,0,0,0), one value for each column
        // above. The texts are pasted in without escaping, so they must not contain an apostrophe.
        const std::u16string row = u"values ('" + id + u"','ZT22','Z81','Alerta " + id + u"','" + priority + u"','" +
                                   due + u"','" + bp + u"','" + status + u"','AE" + id + u"'," + number(key) +
                                   (pending ? u",1,'U'" : u",0,'N'") + u",0,0,0,0)";
        exec(u"insert into kolva_1_0_alert_active" + columns + row);
        if (changed)
            exec(u"insert into kolva_1_0_alert_active_os" + columns + row);
    }
    // The parent key and the alert id are separate arguments, so a test can make them disagree and
    // see which of the two a finder follows.
    void comment(int64_t key, int64_t parent, const std::u16string& alertId, const std::u16string& ind,
                 const std::u16string& text, bool pending = false, bool changed = false) {
        const std::u16string columns =
            u" (\"a\",\"b\",\"c\",\"d\",\"ALERTACTIVE1FK\",\"e\",\"pending\",\"_pc\",\"_rp\",\"_rf\",\"_rc\",\"_ds\") ";
        // The foreign key comes before the comment's own key here, the reverse of the parameter
        // order, because the values must follow the column list.
        const std::u16string row = u"values ('A001','" + ind + u"','" + alertId + u"','" + text + u"'," +
                                   number(parent) + u"," + number(key) + (pending ? u",1,'U'" : u",0,'N'") +
                                   u",0,0,0,0)";
        exec(u"insert into kolva_1_0_a_alert_comments" + columns + row);
        if (changed)
            exec(u"insert into kolva_1_0_a_alert_comments_os" + columns + row);
    }
    // Inserts a downloaded result only, with no pending variant; the code group is fixed to ZG01,
    // so results made here differ by code and parent.
    void result(int64_t key, int64_t parent, const std::u16string& alertId, const std::u16string& code) {
        exec(u"insert into kolva_1_0_a_alert_results (\"a\",\"b\",\"c\",\"d\",\"ALERTACTIVE1FK\",\"h\",\"pending\","
             u"\"_pc\",\"_rp\",\"_rf\",\"_rc\",\"_ds\") values ('" +
             code + u"','ZG01','" + alertId + u"','0001'," + number(parent) + u"," + number(key) +
             u",0,'N',0,0,0,0)");
    }
    // The alert id is fixed to A1 whatever the parent is. With responsible(31, 5, "U1") the row
    // says A1 but belongs to alert 5, so only the foreign key can sort it out.
    void responsible(int64_t key, int64_t parent, const std::u16string& user) {
        exec(u"insert into kolva_1_0_a_alert_responsible (\"a\",\"b\",\"c\",\"d\",\"e\",\"ALERTACTIVE1FK\",\"g\","
             u"\"pending\",\"_pc\",\"_rp\",\"_rf\",\"_rc\",\"_ds\") values ('A1','Ana','Ruiz','" +
             user + u"','X'," + number(parent) + u"," + number(key) + u",0,'N',0,0,0,0)");
    }
    // The alert's rows (the downloaded one, then the pending one beside it): title, commitment date, pending
    // change and record.
    std::vector<std::u16string> alertRow(int64_t key) {
        // Ordering by "pending" puts the downloaded row (0) before the pending one (1), so front()
        // and back() can tell them apart. Each row comes back as one text joined by commas, for
        // example "Alerta G101,(null),N,(null)".
        return rows(u"select \"d\", \"p\", \"_pc\", \"cvp_operation_header\" from kolva_1_0_alert_active where "
                    u"\"s\" = " + number(key) + u" order by \"pending\"",
                    4);
    }
    // The argument is pasted after "from", so a where clause may follow the table name.
    std::u16string count(const std::u16string& table) {
        return column(u"select count(*) from " + table).at(0);
    }
    // Makes a comment in memory only; the caller decides which operation saves it. With a null
    // parent it stays without an alert, which the orphan test needs.
    std::shared_ptr<Comment> newComment(const std::shared_ptr<Alert>& parent, const std::u16string& ind) {
        const auto made = Comment::getInstance();
        made->setTEXTID(u"A001");
        made->setIND(ind);
        made->setTEXT(u"texto " + ind);
        if (parent)
            made->setALERTACTIVE1(parent);
        return made;
    }
    // The counterpart for results: the object is not saved until an operation is called on it, and
    // a null parent leaves it an orphan.
    std::shared_ptr<Result> newResult(const std::shared_ptr<Alert>& parent, const std::u16string& code) {
        const auto made = Result::getInstance();
        made->setRESULT_CODE(code);
        made->setCODEGRUPPE(u"ZG01");
        if (parent)
            made->setALERTACTIVE1(parent);
        return made;
    }
};

TEST_F(KolvaAlertTest, FindersFilterPendingStateSortByDueDateAndBindInOrder) {
    // The due dates are out of step with the insertion order, so a finder that returned rows as
    // inserted would fail. A2 would be second by date but is clean with an original-state copy,
    // which hides it; A3 has the same copy but is pending, which keeps it visible.
    alert(1, u"A1", u"1", u"2026-03-01", u"P1");
    alert(2, u"A2", u"1", u"2026-03-05", u"P1", u"E0001", /*pending=*/false, /*changed=*/true);  // hidden
    alert(3, u"A3", u"1", u"2026-03-03", u"P2", u"E0001", /*pending=*/true, /*changed=*/true);
    alert(4, u"A4", u"3", u"2026-03-06", u"P1", u"E0003");  // closed
    alert(5, u"A5", u"1", u"2026-03-04", u"P1");

    // Sorted before comparing, because this finder is not expected to keep an order.
    EXPECT_EQ(sorted(values(Alert::findAll(), &Alert::ALERT_ID)),
              (std::vector<std::u16string>{u"A1", u"A3", u"A4", u"A5"}));
    EXPECT_EQ(values(Alert::findByPriority(u"1"), &Alert::ALERT_ID),
              (std::vector<std::u16string>{u"A5", u"A3", u"A1"}))
        << "latest due date first; a pending row with its original state is found, a changed clean one is not";
    // Skip one, take one: of A5, A3, A1 this leaves A3.
    EXPECT_EQ(values(Alert::findByPriority(u"1", 1, 1), &Alert::ALERT_ID), (std::vector<std::u16string>{u"A3"}));
    EXPECT_EQ(values(Alert::findByBP(u"P1"), &Alert::ALERT_ID), (std::vector<std::u16string>{u"A4", u"A5", u"A1"}))
        << "closed alerts too";
    EXPECT_EQ(values(Alert::findByBpAndPriority(u"P1", u"1"), &Alert::ALERT_ID),
              (std::vector<std::u16string>{u"A5", u"A1"}));
    // Swapping the arguments looks for partner "1" with priority "P1", which no row has. If the
    // parameters were bound the other way round, this would find A5 and A1.
    EXPECT_EQ(Alert::findByBpAndPriority(u"1", u"P1")->size(), 0) << "BP_NUMBER binds first";
    ASSERT_TRUE(Alert::findByAlertId(u"A3"));
    EXPECT_EQ(Alert::findByAlertId(u"A3")->surrogateKey(), 3);
    EXPECT_EQ(Alert::findByAlertId(u"A2"), nullptr) << "hidden by its original state";
    EXPECT_EQ(Alert::findByAlertId(u"A9"), nullptr);

    // The child finders follow the foreign key alone; the comments' own finder follows ALERT_ID.
    comment(11, 1, u"A1", u"02", u"limpio");
    comment(12, 1, u"A1", u"01", u"oculto", false, true);
    comment(13, 1, u"A1", u"00", u"pendiente", true, true);
    comment(14, 5, u"A1", u"03", u"de otra alerta");
    // By foreign key 1 only the comments 11 and 13 remain: 12 is hidden and 14 has parent 5.
    EXPECT_EQ(sorted(values(Comment::getALERTCOMMENTSs_for_ALERT_ACTIVE(platform::box(int64_t{1})), &Comment::TEXT)),
              (std::vector<std::u16string>{u"limpio", u"pendiente"}));
    // By text id the comment of alert 5 counts too. Ordered by IND this gives 00, 02, 03, with the
    // hidden 01 left out.
    EXPECT_EQ(values(Comment::findByAlertId(u"A1"), &Comment::TEXT),
              (std::vector<std::u16string>{u"pendiente", u"limpio", u"de otra alerta"}))
        << "by ALERT_ID, ordered by IND";
    // No match gives an empty list and not null, so callers may ask for the size at once.
    EXPECT_EQ(Comment::findByAlertId(u"A7")->size(), 0);
    // Both results carry the id A1 but have different parents, so only R01 may come back for key
    // 1.
    result(21, 1, u"A1", u"R01");
    result(22, 5, u"A1", u"R02");
    responsible(31, 5, u"U1");
    EXPECT_EQ(values(Result::getALERTRESULTSs_for_ALERT_ACTIVE(platform::box(int64_t{1})), &Result::RESULT_CODE),
              (std::vector<std::u16string>{u"R01"}));
    EXPECT_EQ(Responsible::getALERTRESPONSIBLEs_for_ALERT_ACTIVE(platform::box(int64_t{1}))->size(), 0);
    EXPECT_EQ(Responsible::getALERTRESPONSIBLEs_for_ALERT_ACTIVE(platform::box(int64_t{5}))->size(), 1);
}

// While a named record is in the row the same named operation may repeat; another named one, the default update
// and a plain update are refused with 3212 and change nothing.
TEST_F(KolvaAlertTest, TheUpdateGuardOverNamedRecords) {
    enum class Op { Fcomp, Read, Close, Update };
    // One line of the table: the operations that prepare the row, the one under test, and the
    // state expected after it. A code of 0 means that the operation goes through.
    struct Case {
        const char* name;
        std::vector<Op> before;
        Op op;
        int32_t code;
        std::u16string record;  // the record afterwards, "(null)" for none
        std::u16string lastOperation;
    };
    // The rule shows in the order of the pairs. A close leaves a pending update without a record,
    // so a named operation may still follow it; the reverse is refused, because the named record
    // would be lost.
    const Case cases[] = {
        {"named twice", {Op::Fcomp}, Op::Fcomp, 0, kFcompRecord, u"ALERT_UPDATE_FCOMP"},
        {"other named after named", {Op::Fcomp}, Op::Read, 3212, kFcompRecord, u"ALERT_UPDATE_FCOMP"},
        {"named after other named", {Op::Read}, Op::Fcomp, 3212, kReadRecord, u"ALERT_READ_ENTITY"},
        {"close after named", {Op::Fcomp}, Op::Close, 3212, kFcompRecord, u"ALERT_UPDATE_FCOMP"},
        {"plain update after named", {Op::Fcomp}, Op::Update, 3212, kFcompRecord, u"ALERT_UPDATE_FCOMP"},
        {"named after close", {Op::Close}, Op::Fcomp, 0, kFcompRecord, u"ALERT_UPDATE_FCOMP"},
        {"close after close", {Op::Close}, Op::Close, 0, u"(null)", u"update"},
        {"read on a clean row", {}, Op::Read, 0, kReadRecord, u"ALERT_READ_ENTITY"},
        {"plain update on a clean row", {}, Op::Update, 0, u"(null)", u"update"},
    };
    auto run = [](Alert& object, Op op) {
        switch (op) {
            case Op::Fcomp: object.ALERT_UPDATE_FCOMP(); break;
            case Op::Read: object.ALERT_READ_ENTITY(); break;
            case Op::Close: object.ALERT_CLOSE(); break;
            case Op::Update: object.update(); break;
        }
    };
    int64_t key = 100;
    for (const Case& c : cases) {
        // Every case gets its own alert, from key 101 on, so no pending row of one case can affect
        // the guard in the next.
        ++key;
        alert(key, u"G" + number(key), u"1", u"2026-03-01", u"P1");
        const auto object = Alert::find(key);
        ASSERT_TRUE(object) << c.name;
        int step = 0;
        for (Op op : c.before) {
            object->setALERT_DESC(u"paso " + number(++step));
            run(*object, op);
        }
        // Taken after the preparing operations and before the last one. The title set next lives
        // in the object alone until an operation writes it, so a refused operation must leave this
        // snapshot unchanged.
        const auto before = alertRow(key);
        object->setALERT_DESC(u"ultimo");
        EXPECT_EQ(errorCodeOf([&] { run(*object, c.op); }), c.code) << c.name;
        const auto after = alertRow(key);
        // Also holds for refused cases, since each of them has a preparing operation that already
        // made the pending row. Cases that start from a clean row get their second row from the
        // operation under test.
        ASSERT_EQ(after.size(), 2u) << c.name << ": the downloaded row and the pending one";
        // The downloaded row keeps its first title, change mark and empty record, whatever happens
        // to the pending row beside it.
        EXPECT_EQ(after.front(), u"Alerta G" + number(key) + u",(null),N,(null)") << c.name;
        if (c.code == 0)
            EXPECT_EQ(after.back(), u"ultimo,(null),U," + c.record) << c.name << ": the last values win";
        else
            EXPECT_EQ(after, before) << c.name << ": nothing changed";
        // Asked of a freshly loaded object, so the answer comes from the stored row and not from
        // what the object remembers.
        EXPECT_EQ(Alert::find(key)->getLastOperation(), c.lastOperation) << c.name;
    }

    // A never-saved alert and a deleted one.
    for (const Op op : {Op::Fcomp, Op::Read, Op::Close}) {
        const auto unsaved = Alert::getInstance();
        unsaved->setALERT_ID(u"N1");
        EXPECT_EQ(errorCodeOf([&] { run(*unsaved, op); }), 21020);
        alert(200, u"D1", u"1", u"2026-03-01", u"P1");
        const auto deleted = Alert::find(200);
        deleted->setIsDeleted(true);
        EXPECT_EQ(errorCodeOf([&] { run(*deleted, op); }), 3212);
        EXPECT_EQ(alertRow(200), (std::vector<std::u16string>{u"Alerta D1,(null),N,(null)"}));
        // The next round inserts key 200 again, so the row has to go first.
        exec(u"delete from kolva_1_0_alert_active where \"s\" = 200");
    }
    // One pending row for each case and none beyond that, so the attempts on unsaved and deleted
    // alerts left nothing behind.
    EXPECT_EQ(count(u"kolva_1_0_alert_active where \"pending\" = 1"), number(static_cast<int64_t>(std::size(cases))));

    // The model has no create and no delete for alerts.
    alert(300, u"R1", u"1", u"2026-03-01", u"P1");
    // Checks both the refusal and its effect: the downloaded row must be untouched afterwards, and
    // the new alert must not be found.
    const auto downloaded = Alert::find(300);
    expectRefused([&] { downloaded->delete_(); }, "an alert's delete");
    const auto made = Alert::getInstance();
    made->setALERT_ID(u"R2");
    made->setNUM_OPER_EXT(u"AE");
    expectRefused([&] { made->create(); }, "an alert's create");
    EXPECT_EQ(alertRow(300), (std::vector<std::u16string>{u"Alerta R1,(null),N,(null)"}));
    EXPECT_EQ(Alert::findByAlertId(u"R2"), nullptr);
}

TEST_F(KolvaAlertTest, CommentRecordsReadBackThroughTheirOwnGetterOnly) {
    alert(1, u"A1", u"1", u"2026-03-01", u"P1");
    const auto parent = Alert::find(1);
    const auto added = newComment(parent, u"00");
    EXPECT_EQ(added->ALERT_ID(), u"A1") << "copied from the alert";
    EXPECT_TRUE(platform::isEqual(added->ALERTACTIVE1FK(), platform::box(int64_t{1})));
    // The text becomes the IM_TEXT parameter of the record and is separate from the comment's TEXT
    // attribute, which newComment set to "texto 00". As the comment was never saved, the row
    // starts as a pending create.
    added->ALERT_UPSERT_COMMENTS(u"abc");
    EXPECT_EQ(rows(u"select \"c\", \"_pc\", \"cvp_operation_header\" from kolva_1_0_a_alert_comments", 3),
              (std::vector<std::u16string>{
                  u"A1,C,{\"cvp_name\":\"ALERT_UPSERT_COMMENTS\",\"cvp_params\":{\"IM_TEXT\":\"abc\"}}"}));
    // Loaded again on purpose: the getters then have to parse the stored record. Each getter
    // answers only for its own operation, so the update getter gives nil here although the row
    // does hold an IM_TEXT.
    const auto stored = Comment::find(added->surrogateKey());
    EXPECT_EQ(stored->ALERT_UPSERT_COMMENTSIM_TEXT(), u"abc");
    EXPECT_EQ(stored->ALERT_UPDATE_COMMENTSIM_TEXT(), std::nullopt);
    EXPECT_EQ(stored->getLastOperation(), u"ALERT_UPSERT_COMMENTS");
    expectRefused([&] { stored->create(); }, "a comment's plain create");
    expectRefused([&] { stored->update(); }, "a comment's plain update");

    // A downloaded comment: the named update, repeated, keeps the last text.
    comment(11, 1, u"A1", u"01", u"servidor");
    const auto downloaded = Comment::find(11);
    // The second call has the same name, which the guard allows, and its record replaces the first
    // one.
    downloaded->ALERT_UPDATE_COMMENTS(u"uno");
    downloaded->ALERT_UPDATE_COMMENTS(u"dos");
    EXPECT_EQ(Comment::find(11)->ALERT_UPDATE_COMMENTSIM_TEXT(), u"dos");
    EXPECT_EQ(Comment::find(11)->ALERT_UPSERT_COMMENTSIM_TEXT(), std::nullopt);

    // A record the getters cannot read answers nil, never an error.
    const std::u16string unreadable[] = {
        u"no es JSON", u"[1,2]", u"{\"cvp_params\":{\"IM_TEXT\":\"x\"}}",
        u"{\"cvp_name\":\"ALERT_UPDATE_COMMENTS\"}", u"{\"cvp_name\":\"ALERT_UPDATE_COMMENTS\",\"cvp_params\":5}",
        u"{\"cvp_name\":\"ALERT_UPDATE_COMMENTS\",\"cvp_params\":{\"IM_TEXT\":5}}",
        u"{\"cvp_name\":5,\"cvp_params\":{\"IM_TEXT\":\"x\"}}"};
    for (const std::u16string& text : unreadable) {
        // The record is pasted into an SQL literal, where an apostrophe has to be doubled.
        std::u16string quoted;
        for (char16_t ch : text)
            quoted += ch == u'\'' ? u"''" : std::u16string(1, ch);
        exec(u"update kolva_1_0_a_alert_comments set \"cvp_operation_header\" = '" + quoted + u"' where \"e\" = 11");
        // The object is loaded after the record was overwritten, so that it sees the broken text.
        const auto odd = Comment::find(11);
        ASSERT_TRUE(odd);
        // Preset to a value that no getter returns. If a getter threw, the variable would keep it
        // and the nil checks below would fail too, instead of passing by accident.
        std::optional<std::u16string> upsert = u"(not asked)";
        std::optional<std::u16string> update = u"(not asked)";
        EXPECT_NO_THROW(upsert = odd->ALERT_UPSERT_COMMENTSIM_TEXT()) << platform::u8(text);
        EXPECT_NO_THROW(update = odd->ALERT_UPDATE_COMMENTSIM_TEXT()) << platform::u8(text);
        EXPECT_EQ(upsert, std::nullopt) << platform::u8(text);
        EXPECT_EQ(update, std::nullopt) << platform::u8(text);
    }
}

// The three cases of a default delete, for the comments' and the results' own delete operation.
TEST_F(KolvaAlertTest, DefaultDeletesMarkWithdrawOrRecordAPendingDelete) {
    alert(1, u"A1", u"1", u"2026-03-01", u"P1");
    // Hides the differences between comments and results behind functions on the common base, so
    // that the same steps run for both. The casts inside the table rely on each function being
    // given objects of its own family.
    struct Family {
        const char* name;
        std::u16string table;
        std::u16string key;
        std::function<std::shared_ptr<ZYRGeneratedEntityRBS>()> make;  // attached to the alert, never saved
        std::function<void(ZYRGeneratedEntityRBS&)> create;
        std::function<void(ZYRGeneratedEntityRBS&)> remove;
        std::function<std::shared_ptr<ZYRGeneratedEntityRBS>(int64_t)> find;
        std::function<void(int64_t)> download;
        std::u16string created;  // the last operation of a create
    };
    // The alert passed in by "make" is a temporary that nobody keeps. The child holds it weakly
    // but has already copied its key and id, which is enough for saving.
    const Family families[] = {
        {"comments", u"kolva_1_0_a_alert_comments", u"e",
         [&] { return std::static_pointer_cast<ZYRGeneratedEntityRBS>(newComment(Alert::find(1), u"05")); },
         [](ZYRGeneratedEntityRBS& o) { dynamic_cast<Comment&>(o).ALERT_UPSERT_COMMENTS(u"nuevo"); },
         [](ZYRGeneratedEntityRBS& o) { dynamic_cast<Comment&>(o).ALERT_DELETE_COMMENTS_FROM_CDB(); },
         [](int64_t k) { return std::static_pointer_cast<ZYRGeneratedEntityRBS>(Comment::find(k)); },
         [&](int64_t k) { comment(k, 1, u"A1", u"00", u"servidor"); }, u"ALERT_UPSERT_COMMENTS"},
        {"results", u"kolva_1_0_a_alert_results", u"h",
         [&] { return std::static_pointer_cast<ZYRGeneratedEntityRBS>(newResult(Alert::find(1), u"R05")); },
         [](ZYRGeneratedEntityRBS& o) { dynamic_cast<Result&>(o).ALERT_ADD_RESULT(); },
         [](ZYRGeneratedEntityRBS& o) { dynamic_cast<Result&>(o).ALERT_DELETE_RESULT(); },
         [](int64_t k) { return std::static_pointer_cast<ZYRGeneratedEntityRBS>(Result::find(k)); },
         [&](int64_t k) { result(k, 1, u"A1", u"R00"); }, u"create"},
    };
    for (const Family& f : families) {
        // Looks at the pending row alone, because the downloaded row may stand beside it under the
        // same key.
        auto state = [&](int64_t key) {
            return rows(u"select \"_pc\", \"pending\", \"cvp_operation_header\" from " + f.table + u" where \"" + f.key +
                            u"\" = " + number(key) + u" and \"pending\" = 1",
                        3);
        };
        // Never saved: only marked deleted.
        const auto unsaved = f.make();
        // There is no stored row to withdraw, so the delete only changes the object's flags and
        // the table stays empty.
        f.remove(*unsaved);
        EXPECT_FALSE(unsaved->isNew()) << f.name;
        EXPECT_TRUE(unsaved->isDeleted()) << f.name;
        EXPECT_EQ(count(f.table), u"0") << f.name;

        // Made on the device and not submitted since: withdrawn.
        const auto local = f.make();
        f.create(*local);
        EXPECT_EQ(f.find(local->_pk())->getLastOperation(), f.created) << f.name;
        // A pending create that was not submitted is removed completely; turning it into a pending
        // delete would leave a row for something that exists only on the device.
        f.remove(*local);
        EXPECT_EQ(count(f.table), u"0") << f.name << ": withdrawn";

        // Made on the device and submitted, unchanged since: a pending delete without a record.
        const auto submitted = f.make();
        f.create(*submitted);
        // Setting "_rp" equal to "_rc" puts the row in the state of a submitted one without
        // running a submit. From then on a delete must be recorded and may no longer simply drop
        // the row.
        exec(u"update " + f.table + u" set \"_rp\" = \"_rc\" where \"" + f.key + u"\" = " +
             number(submitted->_pk()));
        // The object that made the row still holds the old "_rp", so the row is loaded again
        // before the delete.
        const auto again = f.find(submitted->_pk());
        f.remove(*again);
        // For the comments this also shows that the record of the create was cleared: its row held
        // a named upsert and now has a null there.
        EXPECT_EQ(state(submitted->_pk()), (std::vector<std::u16string>{u"D,1,(null)"})) << f.name;

        // Downloaded: a pending delete without a record, the downloaded state kept.
        f.download(900);
        const auto downloaded = f.find(900);
        f.remove(*downloaded);
        EXPECT_EQ(state(900), (std::vector<std::u16string>{u"D,1,(null)"})) << f.name;
        EXPECT_EQ(downloaded->getLastOperation(), u"delete") << f.name;
        exec(u"delete from " + f.table);
        exec(u"delete from " + f.table + u"_os");
    }
}

TEST_F(KolvaAlertTest, ResultOperationsAreTheDefaultsAndResponsiblesUseTheBaseOperations) {
    alert(1, u"A1", u"1", u"2026-03-01", u"P1");
    const auto parent = Alert::find(1);
    const auto added = newResult(parent, u"R01");
    added->ALERT_ADD_RESULT();
    // The alert id A1 was copied in when the alert was set. The record is null because adding a
    // result is a default create, which needs no name.
    EXPECT_EQ(rows(u"select \"a\", \"c\", \"e\", \"f\", \"g\", \"_pc\", \"cvp_operation_header\" from "
                   u"kolva_1_0_a_alert_results",
                   7),
              (std::vector<std::u16string>{u"R01,A1,(null),(null),(null),C,(null)"}))
        << "unset OBJ_TYPE, OBJ_ID and AMOUNT stay null";
    // An update of a row still waiting to be created only changes its values. It remains a create,
    // as the server does not know the row yet.
    added->setAMOUNT(u"5");
    added->ALERT_UPDATE_RESULT();
    EXPECT_EQ(Result::find(added->surrogateKey())->getLastOperation(), u"create") << "still a pending create";
    result(21, 1, u"A1", u"R02");
    const auto downloaded = Result::find(21);
    downloaded->setAMOUNT(u"7");
    downloaded->update();
    EXPECT_EQ(Result::find(21)->getLastOperation(), u"update");
    // The pending filter is needed because the downloaded row with the same key stays in the
    // table.
    EXPECT_EQ(rows(u"select \"g\", \"_pc\", \"cvp_operation_header\" from kolva_1_0_a_alert_results where \"h\" = 21 "
                   u"and \"pending\" = 1",
                   3),
              (std::vector<std::u16string>{u"7,U,(null)"}));

    // The responsibles have no operations of their own: the base's create, update and delete, and the last
    // operation read from the pending change alone.
    responsible(31, 1, u"U200");
    // With no pending change the answer is an empty string, not a word for "none".
    EXPECT_EQ(Responsible::find(31)->getLastOperation(), u"") << "a downloaded row without pending change";
    const auto person = Responsible::getInstance();
    person->setRESP_USERID(u"U100");
    person->setNAME_FIRST(u"Ana");
    person->setALERTACTIVE1(parent);
    person->create();
    EXPECT_EQ(person->getLastOperation(), u"create");
    EXPECT_EQ(rows(u"select \"a\", \"d\", \"_pc\" from kolva_1_0_a_alert_responsible where \"g\" = " +
                       number(person->surrogateKey()),
                   3),
              (std::vector<std::u16string>{u"A1,U100,C"}));
    const auto server = Responsible::find(31);
    server->setNAME_LAST(u"Gil");
    server->update();
    // Puts a named record into the row by hand, which the responsibles' own operations do not do.
    // A comment would read its last operation from such a record; here the answer must still come
    // from the change mark.
    exec(u"update kolva_1_0_a_alert_responsible set \"cvp_operation_header\" = "
         u"'{\"cvp_name\":\"X\",\"cvp_params\":{}}' where \"g\" = 31");
    EXPECT_EQ(Responsible::find(31)->getLastOperation(), u"update") << "the record is not looked at";
    // Deleting a downloaded row that has a pending update turns the pending row into a delete, and
    // the changed name is no longer sent as an update.
    server->delete_();
    EXPECT_EQ(rows(u"select \"_pc\" from kolva_1_0_a_alert_responsible where \"g\" = 31 and \"pending\" = 1", 1),
              (std::vector<std::u16string>{u"D"}));
}

TEST_F(KolvaAlertTest, RelationshipListsLoadOnceHoldTheirAlertWeaklyAndFilterWithPaging) {
    alert(1, u"A1", u"1", u"2026-03-01", u"P1");
    comment(11, 1, u"A1", u"00", u"uno");
    comment(12, 1, u"A1", u"01", u"dos");
    responsible(31, 1, u"U1");
    result(21, 1, u"A1", u"R03");
    result(22, 1, u"A1", u"R01");
    result(23, 1, u"A1", u"R02");

    // Not const, because the test lets go of the alert further down to see whether anything else
    // keeps it alive.
    auto parent = Alert::find(1);
    const auto comments = parent->ALERTCOMMENTSs();
    ASSERT_EQ(comments->size(), 2);
    for (int32_t i = 0; i < comments->size(); ++i) {
        const auto child = std::dynamic_pointer_cast<Comment>(comments->item(i));
        // Reads the reference the child already holds. It must be the same object as the parent,
        // set while the list was loaded.
        EXPECT_EQ(child->ALERTACTIVE1Entity(), parent);
        EXPECT_TRUE(child->ALERTACTIVE1Valid());
    }
    EXPECT_FALSE(parent->isDirty()) << "the back-references leave the alert clean";
    // Compares the list pointers: a second call must hand out the same list and not load a new
    // one.
    EXPECT_EQ(parent->ALERTCOMMENTSs(), comments) << "loaded once";
    EXPECT_EQ(parent->ALERTRESPONSIBLEs()->size(), 1);
    const auto results = parent->ALERTRESULTSs();
    ASSERT_EQ(results->size(), 3);

    // A result added meanwhile is found once the lists are cleared.
    const auto added = newResult(parent, u"R04");
    // Saving the child does not add it to a list its alert has already loaded, so that list still
    // has three entries until it is cleared.
    added->ALERT_ADD_RESULT();
    EXPECT_EQ(parent->ALERTRESULTSs()->size(), 3) << "the loaded list stays";
    parent->clearRelationshipObjects();
    // With false as the second argument the attribute is only looked at and not loaded, so null
    // proves that the list was really dropped. The accessor in the next check loads it afresh, now
    // with R04.
    EXPECT_EQ(parent->getAttributeObject(Alert::kIdALERTRESULTSs, false), nullptr);
    EXPECT_EQ(sorted(values(parent->ALERTRESULTSs(), &Result::RESULT_CODE)),
              (std::vector<std::u16string>{u"R01", u"R02", u"R03", u"R04"}));

    // Builds a new query for each call. Every result in this test is in group ZG01, so the
    // criterion drops none of them and the checks depend on the sorting and the paging.
    auto byCode = [] {
        auto query = ZYRQuery::getInstance();
        query->setTestCriteria(ZYRAttributeTest::equal(u"CODEGRUPPE", platform::box(u"ZG01")));
        auto order = ZYRSortCriteria::getInstance();
        order->add(ZYRAttributeSort::ascending(u"RESULT_CODE"));
        query->setSortCriteria(order);
        return query;
    };
    // The sorted codes are R01, R02, R03, R04. Skipping one and taking two leaves R02 and R03.
    EXPECT_EQ(values(parent->getALERTRESULTSsFilterBy(byCode(), 1, 2), &Result::RESULT_CODE),
              (std::vector<std::u16string>{u"R02", u"R03"}))
        << "skip 1, take 2";
    EXPECT_EQ(values(parent->getALERTRESULTSsFilterBy(byCode()), &Result::RESULT_CODE),
              (std::vector<std::u16string>{u"R01", u"R02", u"R03", u"R04"}));
    EXPECT_EQ(parent->getALERTRESULTSsSize(byCode()), 4);

    // The children do not keep their alert alive; a child whose alert is gone looks it up again by its key.
    const auto held = parent->ALERTCOMMENTSs();
    // The lists and children from above are still alive at this point. If one of them held its
    // alert strongly, the weak pointer would not expire after the reset.
    std::weak_ptr<Alert> gone = parent;
    parent.reset();
    EXPECT_TRUE(gone.expired()) << "no ownership cycle between an alert and its children";
    const auto child = std::dynamic_pointer_cast<Comment>(held->item(0));
    // This accessor, unlike the Entity one, may go to the database: the old alert object is gone,
    // so it is found again through the foreign key 1.
    const auto found = child->ALERTACTIVE1();
    ASSERT_TRUE(found);
    EXPECT_EQ(found->ALERT_ID(), u"A1");
}

TEST_F(KolvaAlertTest, TwoSubscriptionsOfOneValueLeaveOnePullRowForBothRoots) {
    auto alerts = ZYR_KOLVAALERT_ACTIVESubscription::getInstance();
    alerts->setSyncpUserid(u"ALICE");
    // Added twice on purpose: the second call must recognise the equal value and leave the single
    // row in place.
    Alert::addSubscription(alerts);
    Alert::addSubscription(alerts);
    auto loads = ZYR_KOLVAALERT_ACTIVE_LDCTRLSubscription::getInstance();
    loads->setSyncpUserid(u"ALICE");
    ZYR_KOLVAALERT_ACTIVE_LDCTRL::addSubscription(loads);
    ZYR_KOLVAALERT_ACTIVE_LDCTRL::addSubscription(loads);
    // The user name is stored as the synchronisation user "alice", while the parameter keeps the
    // value that was set, "ALICE". They are separate columns, and both roots write the same pair
    // into their own table.
    for (const std::u16string table : {u"kolva_1_0_alert_active_pull_pq", u"kolva_1_0_alert_active_ldctrl_pull_pq"})
        EXPECT_EQ(rows(u"select \"username\", \"SyncpUseridParam\" from " + table, 2),
                  (std::vector<std::u16string>{u"alice,ALICE"}))
            << platform::u8(table);
    EXPECT_EQ(Alert::getSubscriptions()->size(), 1);
    EXPECT_EQ(ZYR_KOLVAALERT_ACTIVE_LDCTRL::getSubscriptions()->size(), 1);
    // The lookup needs both parts: the user exists in both calls, but with the parameter BOB
    // nothing is found.
    ASSERT_TRUE(ZYR_KOLVAALERT_ACTIVE_LDCTRL_pull_pq::findSub(u"alice", u"ALICE"));
    EXPECT_EQ(ZYR_KOLVAALERT_ACTIVE_LDCTRL_pull_pq::findSub(u"alice", u"BOB"), nullptr);
}

// The synchronisation parameters of both roots start nil (no personalisation value), take PK_USERID when there is
// one, and once saved are what the server sees: one pull row of the synchronisation user.
TEST_F(KolvaAlertTest, SynchronisationParametersOfBothRootsBecomeTheUsersPullRow) {
    const auto personalisation = std::make_shared<FixedPersonalisation>();
    // The delegate shares this object with the test, so a value set on it later is seen by
    // parameter objects made after that.
    db_->delegate()->setPersonalizationParameters(personalisation);
    EXPECT_EQ(ZYR_KOLVAALERT_ACTIVESynchronizationParameters::getInstance()->SyncpUserid(), std::nullopt)
        << "default nil";
    EXPECT_EQ(ZYR_KOLVAALERT_ACTIVE_LDCTRLSynchronizationParameters::getInstance()->SyncpUserid(), std::nullopt);
    personalisation->userId = u"PKUSER";
    EXPECT_EQ(ZYR_KOLVAALERT_ACTIVE_LDCTRLSynchronizationParameters::getInstance()->SyncpUserid(), u"PKUSER");
    // A value that comes from the personalisation key is a default and does not count as chosen by
    // the user.
    EXPECT_FALSE(ZYR_KOLVAALERT_ACTIVESynchronizationParameters::getInstance()->SyncpUseridUserDefined());
    const auto alerts = Alert::getSynchronizationParameters();
    // An explicit value wins over the key PKUSER and sets the user-defined mark, which shows as
    // the 1 in the saved row below.
    alerts->setSyncpUserid(u"ALICE");
    alerts->save();
    const auto loads = ZYR_KOLVAALERT_ACTIVE_LDCTRL::getSynchronizationParameters();
    loads->setSyncpUserid(u"ALICE");
    // Saved twice to show that repeating it updates the pull row instead of adding a second.
    loads->save();
    loads->save();
    EXPECT_EQ(rows(u"select \"user_sp\", \"SyncpUserid\", \"SyncpUseridUserDefined\" from "
                   u"co_kolva_1_0_alert_activesp",
                   3),
              (std::vector<std::u16string>{u"alice,ALICE,1"}));
    for (const std::u16string table : {u"kolva_1_0_alert_active_pull_pq", u"kolva_1_0_alert_active_ldctrl_pull_pq"})
        EXPECT_EQ(rows(u"select \"username\", \"SyncpUseridParam\" from " + table, 2),
                  (std::vector<std::u16string>{u"alice,ALICE"}))
            << platform::u8(table);
    // Saving the parameters changes nothing for a new subscription object: it starts from PKUSER
    // and not from the saved ALICE.
    EXPECT_EQ(ZYR_KOLVAALERT_ACTIVESubscription::getInstance()->SyncpUserid(), u"PKUSER")
        << "a subscription never set follows the key";
}

TEST_F(KolvaAlertTest, CustomizingKeysNeedEveryPartAndTheLoadControlHasNoFilter) {
    // Each text is one complete row of SQL values and must match the column list given with it.
    auto insert = [&](const std::u16string& table, const std::u16string& columns,
                      std::initializer_list<std::u16string> values) {
        for (const std::u16string& row : values)
            exec(u"insert into " + table + u" (" + columns + u") values (" + row + u")");
    };
    // Z82 is inserted before Z81 so that the sorted result differs from the insertion order, and
    // the ZT10 row shares the category Z81 to prove that the type is compared too.
    insert(u"kolva_1_0_alert_cat_cust", u"\"a\",\"b\",\"c\",\"d\"",
           {u"'ZT22','Z82','Compromiso',1", u"'ZT22','Z81','Caducidad',2", u"'ZT10','Z81','Otra',3"});
    // R01 exists in two groups, so type and code together do not identify a row. A search by type
    // returns it twice, and the key finder needs the group as well.
    insert(u"kolva_1_0_alert_result_cust", u"\"a\",\"b\",\"c\",\"d\",\"e\",\"f\"",
           {u"'ZT22','R02','ZG01','Visitado','Grupo 1',1", u"'ZT22','R01','ZG01','Llamado','Grupo 1',2",
            u"'ZT22','R01','ZG02','Llamado otra vez','Grupo 2',3"});
    insert(u"kolva_1_0_alert_status_cust", u"\"a\",\"b\",\"c\"", {u"'E0001','Abierta',1", u"'E0003','Cerrada',2"});
    using Category = ZYR_KOLVAALERT_CAT_CUST;
    using Code = ZYR_KOLVAALERT_RESULT_CUST;
    using Status = ZYR_KOLVAALERT_STATUS_CUST;

    EXPECT_EQ(values(Category::findByAlertType(u"ZT22"), &Category::ALERT_CAT),
              (std::vector<std::u16string>{u"Z81", u"Z82"}));
    EXPECT_EQ(Category::findByAlertType(u"ZT99")->size(), 0);
    ASSERT_TRUE(Category::findByAlertTypeAndAlertCat(u"ZT22", u"Z81"));
    EXPECT_EQ(Category::findByAlertTypeAndAlertCat(u"ZT22", u"Z81")->ALERT_CAT_DESC(), u"Caducidad");
    // Both values exist in the table, but in each other's column, so this shows which argument
    // goes to which column.
    EXPECT_EQ(Category::findByAlertTypeAndAlertCat(u"Z81", u"ZT22"), nullptr);

    EXPECT_EQ(values(Code::findByAlertType(u"ZT22"), &Code::RESULT_CODE),
              (std::vector<std::u16string>{u"R01", u"R01", u"R02"}));
    // A key to look up and the description it should lead to; a missing value means that no row
    // may be found.
    struct Key {
        std::u16string type, code, group;
        std::optional<std::u16string> found;
    };
    const Key keys[] = {
        {u"ZT22", u"R01", u"ZG02", u"Llamado otra vez"},
        {u"ZT22", u"R01", u"ZG01", u"Llamado"},
        {u"ZT22", u"R02", u"ZG02", std::nullopt},  // the code of the type, in another group
        {u"ZT10", u"R01", u"ZG01", std::nullopt},
        {u"ZT22", u"R03", u"ZG01", std::nullopt},
    };
    for (const Key& k : keys) {
        const auto row = Code::findByAlertTypeAndResCode(k.type, k.code, k.group);
        EXPECT_EQ(row ? std::optional(row->RESULT_DESC()) : std::nullopt, k.found)
            << platform::u8(k.type + u"/" + k.code + u"/" + k.group);
    }
    ASSERT_TRUE(Status::findByPrimaryKey(u"E0003"));
    EXPECT_EQ(Status::findByPrimaryKey(u"E0003")->ALERT_STS_DESC(), u"Cerrada");
    EXPECT_EQ(Status::findByPrimaryKey(u"E0009"), nullptr);
    EXPECT_EQ(Status::findAll()->size(), 2);

    EXPECT_EQ(ZYR_KOLVAALERT_ACTIVE_LDCTRL::findAll()->size(), 0);
    insert(u"kolva_1_0_alert_active_ldctrl", u"\"a\",\"b\",\"c\"", {u"'A1','ALICE',1", u"'A2','BOB',2"});
    // Rows of both users come back: the finder applies no restriction to one user.
    EXPECT_EQ(sorted(values(ZYR_KOLVAALERT_ACTIVE_LDCTRL::findAll(), &ZYR_KOLVAALERT_ACTIVE_LDCTRL::USERID)),
              (std::vector<std::u16string>{u"ALICE", u"BOB"}));
}

// An object whose operation record cannot be written or cleared: the second write of an operation fails.
class UnwritableRecord final : public ZYRGeneratedEntityRBS {
  protected:
    void writeOperationRecord(const std::u16string&) override {
        throw ZYRPersistenceException(21012, std::u16string(u"the record cannot be written"));
    }
    void dropOperationRecord() override {
        throw ZYRPersistenceException(21012, std::u16string(u"the record cannot be dropped"));
    }
};

// Each operation writes the row and then its record; when the record's write fails, the row stays as it was and
// the object claims no change.
TEST_F(KolvaAlertTest, AnOperationFailingAtItsRecordWriteLeavesTheRowAsItWas) {
    alert(1, u"A1", u"1", u"2026-03-01", u"P1");
    comment(11, 1, u"A1", u"00", u"servidor");
    result(21, 1, u"A1", u"R02");
    Comment::find(11)->ALERT_UPDATE_COMMENTS(u"pendiente");  // a named record the delete must clear
    // The results' own operations write no record, so one is put in by hand; without it the
    // default delete would have nothing to clear and would not reach the failing step.
    exec(u"update kolva_1_0_a_alert_results set \"cvp_operation_header\" = 'viejo'");
    // The class information and the finder have to belong to the same entity, since the finder's
    // object is copied into one set up from that information. The finder is a plain function
    // pointer, so its lambdas cannot capture anything.
    struct Case {
        const char* name;
        const ZYRGeneratedClass& info;
        std::shared_ptr<ZYRGeneratedEntityRBS> (*find)();
        std::function<void(ZYRGeneratedEntityRBS&)> run;
        std::u16string table;
    };
    const Case cases[] = {
        {"ALERT_UPDATE_FCOMP", Alert::info(), [] { return std::static_pointer_cast<ZYRGeneratedEntityRBS>(Alert::find(1)); },
         [](ZYRGeneratedEntityRBS& o) { o.namedOperation(u"ALERT_UPDATE_FCOMP", nullptr, ZYRGeneratedEntityRBS::kOpUpdate); },
         u"kolva_1_0_alert_active"},
        {"ALERT_READ_ENTITY", Alert::info(), [] { return std::static_pointer_cast<ZYRGeneratedEntityRBS>(Alert::find(1)); },
         [](ZYRGeneratedEntityRBS& o) { o.namedOperation(u"ALERT_READ_ENTITY", nullptr, ZYRGeneratedEntityRBS::kOpUpdate); },
         u"kolva_1_0_alert_active"},
        {"ALERT_DELETE_COMMENTS_FROM_CDB", Comment::info(),
         [] { return std::static_pointer_cast<ZYRGeneratedEntityRBS>(Comment::find(11)); },
         [](ZYRGeneratedEntityRBS& o) { o.defaultDelete(); }, u"kolva_1_0_a_alert_comments"},
        {"ALERT_DELETE_RESULT", Result::info(),
         [] { return std::static_pointer_cast<ZYRGeneratedEntityRBS>(Result::find(21)); },
         [](ZYRGeneratedEntityRBS& o) { o.defaultDelete(); }, u"kolva_1_0_a_alert_results"},
    };
    for (const Case& c : cases) {
        const std::u16string state = u"select \"pending\", \"_pc\", \"_rc\", \"cvp_operation_header\" from " + c.table;
        const auto before = rows(state + u" order by \"pending\"", 4);
        const auto osBefore = count(c.table + u"_os");
        // The test class has no attributes of its own. It takes on the shape of the entity through
        // initGenerated, which must come before the values are copied in.
        const auto object = std::make_shared<UnwritableRecord>();
        object->initGenerated(c.info);
        const auto loaded = c.find();
        ASSERT_TRUE(loaded) << c.name;
        object->copyAll(*loaded);
        // After the copy the object has to look like a stored, unchanged row. Left as new, it
        // would take the path of a never-saved object and not reach the write under test.
        object->setIsNew(false);
        object->setIsDirty(false);
        // Differs between the cases: the comment already has a pending update, while the alert and
        // the result are clean. The flag is therefore compared with its own earlier value and not
        // with a fixed one.
        const bool wasPending = object->pending();
        EXPECT_THROW(c.run(*object), ZYRPersistenceException) << c.name;
        // The row was written first and the exception came second, so equal rows here mean that
        // the first write was undone. The original-state table is compared too, because a first
        // change also saves a copy there.
        EXPECT_EQ(rows(state + u" order by \"pending\"", 4), before) << c.name;
        EXPECT_EQ(count(c.table + u"_os"), osBefore) << c.name;
        // The object in memory must not run ahead of the database either: after the failure it may
        // not report itself deleted or newly pending.
        EXPECT_FALSE(object->isDeleted()) << c.name;
        EXPECT_EQ(object->pending(), wasPending) << c.name;
    }
    // ALERT_CLOSE's second write clears a record, and there is none once the guard let it through (a close over
    // any record is refused): it succeeds and leaves one consistent pending update.
    const auto close = std::make_shared<UnwritableRecord>();
    close->initGenerated(Alert::info());
    // The alert is still clean here, because the two failing cases on it were undone.
    close->copyAll(*Alert::find(1));
    close->setIsNew(false);
    // Set through the generic attribute access, as this object is not of the alert class and has
    // no setter named after the attribute.
    close->setAttributeNullableString(Alert::kIdSTATUS, u"E0003");
    EXPECT_NO_THROW(close->defaultUpdate());
    EXPECT_EQ(rows(u"select \"j\", \"_pc\", \"cvp_operation_header\" from kolva_1_0_alert_active where \"pending\" = 1",
                   3),
              (std::vector<std::u16string>{u"E0003,U,(null)"}));
}

TEST_F(KolvaAlertTest, AChildWithoutAlertCannotBeSubmittedAndWritesNothing) {
    const auto orphan = newComment(nullptr, u"00");
    // Saving an orphan is allowed; only the submit needs the alert. Both children therefore have a
    // row that the failing submit could damage.
    orphan->ALERT_UPSERT_COMMENTS(u"huerfano");
    const auto lonely = newResult(nullptr, u"R01");
    lonely->ALERT_ADD_RESULT();
    const auto before = rows(u"select \"_rp\", \"_rc\", \"_pc\" from kolva_1_0_a_alert_comments", 3);
    for (const auto& object : {std::static_pointer_cast<ZYRAbstractEntityRBS>(orphan),
                               std::static_pointer_cast<ZYRAbstractEntityRBS>(lonely)}) {
        // Caught by hand and not with EXPECT_THROW, because the reason text has to be checked as
        // well. The recorded failure covers the case that no exception comes.
        try {
            object->submitPending();
            ADD_FAILURE() << "an orphan must not be submitted";
        } catch (const ZYRPersistenceException& error) {
            EXPECT_EQ(error.reason().value_or(u""), u"object has no cascade parent.");
        }
    }
    // The row counters are unchanged, nothing waits in the replay table, and no alert was made up
    // to serve as a parent.
    EXPECT_EQ(rows(u"select \"_rp\", \"_rc\", \"_pc\" from kolva_1_0_a_alert_comments", 3), before);
    EXPECT_EQ(rows(u"select \"_rp\" from kolva_1_0_a_alert_results", 1), (std::vector<std::u16string>{u"0"}));
    EXPECT_EQ(count(u"kolva_1_0_operationreplay"), u"0");
    EXPECT_EQ(count(u"kolva_1_0_alert_active"), u"0");
}

TEST_F(KolvaAlertTest, AnAlertWithItsChildrenReadsBackAfterReopeningAndThroughJson) {
    alert(1, u"A1", u"1", u"2026-03-01", u"P1");
    comment(11, 1, u"A1", u"00", u"servidor");
    const auto parent = Alert::find(1);
    const auto downloaded = Comment::find(11);
    downloaded->setALERTACTIVE1(parent);
    downloaded->setTEXT(u"cambiado");
    // The parameter differs from the TEXT set just before, so reading it back proves that it came
    // from the record. Its quotation marks must survive being escaped in JSON and stored.
    downloaded->ALERT_UPDATE_COMMENTS(u"cambiado \"del todo\"");
    for (const std::u16string code : {u"R01", u"R02"})
        newResult(parent, code)->ALERT_ADD_RESULT();
    parent->setCOMPRO_DATE(platform::Date::fromTimeIntervalSince1970(1772582400.0));  // 2026-03-04
    parent->ALERT_UPDATE_FCOMP();
    // Snapshots of the stored rows, taken after the last operation and before the database is
    // reopened; the same queries run again afterwards and must give the same text.
    const auto pendingBefore =
        rows(u"select \"s\", \"_pc\", \"_rc\", \"cvp_operation_header\" from kolva_1_0_alert_active", 4);
    const auto childrenBefore = rows(u"select \"e\", \"_pc\", \"_rc\", \"cvp_operation_header\" from "
                                     u"kolva_1_0_a_alert_comments order by \"e\"",
                                     4);

    const auto reopened = family::reopenFile(*db_);
    // Found anew after the reopening, so its values come from the file. The old parent object is
    // used only for comparison.
    const auto back = Alert::findByAlertId(u"A1");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->COMPRO_DATE(), parent->COMPRO_DATE());
    EXPECT_EQ(back->getLastOperation(), u"ALERT_UPDATE_FCOMP");
    EXPECT_EQ(rows(u"select \"s\", \"_pc\", \"_rc\", \"cvp_operation_header\" from kolva_1_0_alert_active", 4),
              pendingBefore);
    EXPECT_EQ(rows(u"select \"e\", \"_pc\", \"_rc\", \"cvp_operation_header\" from kolva_1_0_a_alert_comments "
                   u"order by \"e\"",
                   4),
              childrenBefore);
    // Still one comment, although the downloaded and the pending state share the key 11: the list
    // shows the pending one, as the record read below confirms.
    ASSERT_EQ(back->ALERTCOMMENTSs()->size(), 1);
    const auto text = std::dynamic_pointer_cast<Comment>(back->ALERTCOMMENTSs()->item(0));
    EXPECT_EQ(text->ALERT_UPDATE_COMMENTSIM_TEXT(), u"cambiado \"del todo\"");
    EXPECT_EQ(text->getLastOperation(), u"ALERT_UPDATE_COMMENTS");
    EXPECT_EQ(sorted(values(back->ALERTRESULTSs(), &Result::RESULT_CODE)),
              (std::vector<std::u16string>{u"R01", u"R02"}));

    const auto json = Result::toJSONList(back->ALERTRESULTSs());
    ASSERT_EQ(json->size(), 2);
    const auto fromJson = Result::fromJSONList(json);
    ASSERT_EQ(fromJson->size(), 2);
    // Compared index by index, so the JSON round trip has to keep the order of the list too.
    for (int32_t i = 0; i < 2; ++i) {
        const auto original = std::dynamic_pointer_cast<Result>(back->ALERTRESULTSs()->item(i));
        const auto copy = std::dynamic_pointer_cast<Result>(fromJson->item(i));
        EXPECT_EQ(copy->RESULT_CODE(), original->RESULT_CODE());
        EXPECT_EQ(copy->ALERT_ID(), original->ALERT_ID());
        EXPECT_EQ(copy->surrogateKey(), original->surrogateKey());
        // The pending change and the foreign key travel in the JSON as well, so a copy still knows
        // that it is an unsent create and which alert it belongs to.
        EXPECT_EQ(copy->pendingChange(), original->pendingChange());
        EXPECT_TRUE(platform::isEqual(copy->ALERTACTIVE1FK(), original->ALERTACTIVE1FK()));
    }
    const auto alerts = Alert::toJSONList(Alert::findAll());
    const auto alertsBack = Alert::fromJSONList(alerts);
    // One alert for its downloaded and pending rows together; the copy must carry the commitment
    // date, which only the pending one has.
    ASSERT_EQ(alertsBack->size(), 1);
    const auto copy = std::dynamic_pointer_cast<Alert>(alertsBack->item(0));
    EXPECT_EQ(copy->ALERT_ID(), u"A1");
    EXPECT_EQ(copy->COMPRO_DATE(), back->COMPRO_DATE());
    EXPECT_EQ(copy->NUM_OPER_EXT(), back->NUM_OPER_EXT());
    EXPECT_EQ(copy->pendingChange(), back->pendingChange());
}

}  // namespace
}  // namespace kolva::testing::alerts
