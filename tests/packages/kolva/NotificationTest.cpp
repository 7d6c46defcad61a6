// The generated notification family on a real package database: the pending filter of the list and single
// finders, ordering and paging, the comment operations with their records (3212 over an unsubmitted upsert), the
// default and refused operations, the responsibles' base operations, the relationship accessors with their weak
// parent references, the pull-query row of the subscription, the default operations' one transaction, and a
// round trip through a reopened database and through JSON lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "KolvaFamilyTestSupport.h"
#include "KolvaTestPackage.h"
#include "objectlayer/json/ZYRJsonArray.h"
#include "objectlayer/json/ZYRJsonObject.h"
#include "objectlayer/json/ZYRJsonReader.h"
#include "objectlayer/query/ZYRAttributeTest.h"
#include "objectlayer/query/ZYRQuery.h"
#include "objectlayer/query/ZYRQueryModel.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "packages/kolva/Notifications.h"
#include "platform/core/Exception.h"
#include "platform/text/Utf.h"

namespace kolva::testing {
namespace {

using family::errorCodeOf;
using family::expectRefused;
using family::number;
using family::sorted;
using family::values;

using Notification = ZYR_KOLVANOTIFICATION;
using Comment = ZYR_KOLVANOTIF_COMMENTS;
using Responsible = ZYR_KOLVANOTIF_RESPONSIBLE;

// A row of a generated class without overrides, for operations the model does not name.
class PlainRow final : public ZYRGeneratedEntityRBS {};

// The insert helpers write rows by SQL and go past the entity classes, so a test can set up a
// state directly, such as a row that is both pending and shadowed by its original state. The tests
// then use the entity classes and compare either the objects or the raw columns with what is
// expected.
class KolvaNotificationTest : public KolvaFixture {
  protected:
    // A downloaded row (pending 1 as a pending update; `changed` leaves an original-state copy beside it).
    void notification(int64_t key, const std::u16string& id, const std::u16string& date, const std::u16string& time,
                      bool pending = false, bool changed = false) {
        // The column list and the values below must stay in step: eight data columns, then
        // pending, _pc and the four zero flags, fourteen in all. The same list serves both tables,
        // so the _os table has to have these columns too.
        const std::u16string columns =
            u" (\"a\",\"b\",\"c\",\"d\",\"f\",\"g\",\"h\",\"j\",\"pending\",\"_pc\",\"_rp\",\"_rf\",\"_rc\",\"_ds\") ";
        // For key 3, "N3" with pending set, this gives
        // ('N3','ZN01','ZA1','Aviso','2026-03-01','09:00:00','E0001',3,1,'U',0,0,0,0). Without
        // pending, the pair 1,'U' becomes 0,'N'.
        const std::u16string row = u"values ('" + id + u"','ZN01','ZA1','Aviso','" + date + u"','" + time +
                                   u"','E0001'," + number(key) + (pending ? u",1,'U'" : u",0,'N'") + u",0,0,0,0)";
        exec(u"insert into kolva_1_0_notification" + columns + row);
        // The two flags are independent. A copy beside a row that is not pending makes the finders
        // hide that row; a copy beside a pending row does not.
        if (changed)
            exec(u"insert into kolva_1_0_notification_os" + columns + row);
    }
    // The order of the arguments differs from that of the columns: textId goes to a, ind to b and
    // notifId to c. The parent is given twice, as the key for the foreign key and as the copied
    // identifier, and a test has to keep the two consistent.
    void comment(int64_t key, int64_t parent, const std::u16string& notifId, const std::u16string& textId,
                 const std::u16string& ind, const std::u16string& text, bool pending = false, bool changed = false,
                 bool disabled = false) {
        const std::u16string columns = u" (\"a\",\"b\",\"c\",\"d\",\"NOTIFICATION1FK\",\"e\",\"pending\",\"_pc\","
                                       u"\"_rp\",\"_rf\",\"_rc\",\"_ds\") ";
        // The last value is _ds, which is 1 for a disabled comment. The accessor with its second
        // flag set leaves such a row out.
        const std::u16string row = u"values ('" + textId + u"','" + ind + u"','" + notifId + u"','" + text + u"'," +
                                   number(parent) + u"," + number(key) + (pending ? u",1,'U'" : u",0,'N'") +
                                   u",0,0,0," + (disabled ? u"1)" : u"0)");
        exec(u"insert into kolva_1_0_notif_comments" + columns + row);
        if (changed)
            exec(u"insert into kolva_1_0_notif_comments_os" + columns + row);
    }
    // The identifier 'N1' and the name are fixed, so the parent passed in should be the row of
    // "N1". The row is always a downloaded one without a pending change.
    void responsible(int64_t key, int64_t parent, const std::u16string& user) {
        exec(u"insert into kolva_1_0_notif_responsible (\"a\",\"b\",\"c\",\"d\",\"e\",\"NOTIFICATION1FK\",\"g\","
             u"\"pending\",\"_pc\",\"_rp\",\"_rf\",\"_rc\",\"_ds\") values ('N1','Ana','Ruiz','" +
             user + u"',''," + number(parent) + u"," + number(key) + u",0,'N',0,0,0,0)");
    }
    // Rows come back as one string each, the columns joined by commas and a null written as
    // (null), for example "servidor,0,N,stale". The number passed is how many columns are read,
    // and ordering by the key makes the result stable.
    std::vector<std::u16string> commentRows() {
        return rows(u"select \"d\", \"pending\", \"_pc\", \"cvp_operation_header\" from kolva_1_0_notif_comments "
                    u"order by \"e\"",
                    4);
    }
};

TEST_F(KolvaNotificationTest, FindersKeepPendingRowsAndRowsWithoutOriginalState) {
    // Five rows cover the cases: 1 and 5 are plain, 2 has an original state without being pending,
    // 3 has one and is pending, and 4 has an empty identifier. The dates and times differ from the
    // order of the keys, so a missing sort would show.
    notification(1, u"N1", u"2026-03-02", u"10:00:00");
    notification(2, u"N2", u"2026-03-01", u"12:00:00", /*pending=*/false, /*changed=*/true);  // hidden
    notification(3, u"N3", u"2026-03-01", u"09:00:00", /*pending=*/true, /*changed=*/true);
    notification(4, u"", u"2026-01-01", u"08:00:00");
    notification(5, u"N5", u"2026-03-01", u"11:00:00");

    // The plain finder keeps the row with the empty identifier and drops only N2. The values are
    // sorted first, since the test expects no particular order from this finder.
    EXPECT_EQ(sorted(values(Notification::findAll(), &Notification::NOTIF_ID)),
              (std::vector<std::u16string>{u"", u"N1", u"N3", u"N5"}));
    // N3 and N5 share 2026-03-01 and are separated by 09:00 and 11:00, and N1 follows a day later.
    // N2 at 12:00 would stand between N5 and N1 if its original state did not hide it.
    EXPECT_EQ(values(Notification::findAllOrderdByDate(), &Notification::NOTIF_ID),
              (std::vector<std::u16string>{u"N3", u"N5", u"N1"}))
        << "no empty NOTIF_ID, by date then time";
    // Skipping one row and taking one from N3, N5, N1 leaves N5, so paging is applied after
    // filtering and sorting.
    EXPECT_EQ(values(Notification::findAllOrderdByDate(1, 1), &Notification::NOTIF_ID),
              (std::vector<std::u16string>{u"N5"}));
    ASSERT_TRUE(Notification::findByNotifId(u"N3"));
    EXPECT_EQ(Notification::findByNotifId(u"N3")->surrogateKey(), 3) << "a pending row";
    EXPECT_EQ(Notification::findByNotifId(u"N2"), nullptr) << "a row hidden by its original state";
    EXPECT_EQ(Notification::findByNotifId(u"N9"), nullptr);

    // The same three cases through the child finder, and the two-parameter finder's binding and order.
    comment(11, 1, u"N1", u"A001", u"02", u"clean");
    // IND runs against the keys here: 11 has "02", 12 has "01" and 13 has "00". A result in key
    // order would therefore fail the ordering check below.
    comment(12, 1, u"N1", u"A001", u"01", u"hidden", false, true);
    comment(13, 1, u"N1", u"A001", u"00", u"pending", true, true);
    comment(14, 1, u"N1", u"B002", u"03", u"other type");
    comment(15, 5, u"N5", u"A001", u"00", u"other parent");
    // This finder goes by the parent's surrogate key, passed boxed, and not by text type: it keeps
    // "other type", drops the hidden row 12, and leaves out row 15, which belongs to parent 5.
    EXPECT_EQ(sorted(values(Comment::getNOTIFCOMMENTSs_for_NOTIFICATION(platform::box(int64_t{1})), &Comment::TEXT)),
              (std::vector<std::u16string>{u"clean", u"other type", u"pending"}));
    // Of the four comments of N1, "other type" falls out by its text type and "hidden" by its
    // original state. The remaining two come in IND order, "00" before "02".
    EXPECT_EQ(values(Comment::findByNotifAndTextId(u"N1", u"A001"), &Comment::TEXT),
              (std::vector<std::u16string>{u"pending", u"clean"}))
        << "NOTIF_ID binds c, TEXT_ID binds a; ordered by IND";
    EXPECT_TRUE(Comment::findByNotifAndTextId(u"A001", u"N1")->size() == 0) << "the parameters are not swapped";
}

TEST_F(KolvaNotificationTest, UpsertRecordsItsTextAndAnUpdateOverItIsRefusedWithTheRecordKept) {
    notification(1, u"N1", u"2026-03-02", u"10:00:00");
    const auto parent = Notification::find(1);
    ASSERT_TRUE(parent);
    // The identifying attributes and the parent are set before the operation, because the
    // operation writes the row as the object stands at that moment.
    const auto added = Comment::getInstance();
    added->setTEXTID(u"A001");
    added->setIND(u"00");
    added->setTEXT(u"hola");
    added->setNOTIFICATION1(parent);
    EXPECT_EQ(added->NOTIF_ID(), u"N1") << "copied from the parent";
    EXPECT_TRUE(parent->isDirty()) << "a screen attaching a child marks the parent";
    added->NOTIF_UPSERT_COMMENTS(u"hola");
    // The new comment is a pending create, 1 and C, and the operation is kept beside it as JSON
    // with its name and parameters.
    EXPECT_EQ(commentRows(), (std::vector<std::u16string>{
                                 u"hola,1,C,{\"cvp_name\":\"NOTIF_UPSERT_COMMENTS\",\"cvp_params\":{\"IM_TEXT\":\"hola\"}}"}));
    // One row also shows that the upsert of a new comment leaves no second copy behind. Both links
    // to the parent are stored, the identifier N1 and the key 1.
    EXPECT_EQ(rows(u"select \"c\", \"NOTIFICATION1FK\" from kolva_1_0_notif_comments", 2),
              (std::vector<std::u16string>{u"N1,1"}));
    EXPECT_EQ(added->getLastOperation(), u"NOTIF_UPSERT_COMMENTS");
    // The parameter accessors read the stored record and answer only when it carries their own
    // operation's name; otherwise they give nullopt, as the next line shows.
    EXPECT_EQ(added->NOTIF_UPSERT_COMMENTSIM_TEXT(), u"hola");
    EXPECT_EQ(added->NOTIF_UPDATE_COMMENTSIM_TEXT(), std::nullopt) << "the record is of the other operation";

    // A different named update, and a default one, over the unsubmitted upsert: refused, the record kept.
    EXPECT_EQ(errorCodeOf([&] { added->NOTIF_UPDATE_COMMENTS(u"adios"); }), 3212);
    // The comment is loaded again so that the check concerns the stored record and not what the
    // object in memory still remembers.
    const auto again = Comment::find(added->surrogateKey());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->NOTIF_UPSERT_COMMENTSIM_TEXT(), u"hola");
    EXPECT_EQ(commentRows().front(),
              u"hola,1,C,{\"cvp_name\":\"NOTIF_UPSERT_COMMENTS\",\"cvp_params\":{\"IM_TEXT\":\"hola\"}}");
    // Comments have their named operations in place of a plain update and create, so both base
    // calls are refused on this class.
    expectRefused([&] { again->update(); }, "a comment's plain update");
    expectRefused([&] { again->create(); }, "a comment's plain create");

    // A default update over an unsubmitted named create, in a class that has a default update: refused too.
    const auto named = std::make_shared<PlainRow>();
    // Binding the row to the notification's class information lets the base class work on that
    // table without the generated overrides. It comes first, as the attribute identifiers used
    // next belong to that class.
    named->initGenerated(Notification::info());
    named->setAttributeString(Notification::kIdNOTIF_ID, u"N8");
    named->setAttributeString(Notification::kIdSTATUS, u"E0001");
    // The operation has no parameters, hence the null, and kOpCreate makes it a pending create
    // that the two default updates below then run into.
    named->namedOperation(u"CREATE_NOTIF", nullptr, ZYRGeneratedEntityRBS::kOpCreate);
    EXPECT_EQ(errorCodeOf([&] { named->defaultUpdate(); }), 3212);
    // The public update() must give the same code as defaultUpdate() called directly.
    EXPECT_EQ(errorCodeOf([&] { named->update(); }), 3212);
    EXPECT_EQ(Notification::findByNotifId(u"N8")->getLastOperation(), u"CREATE_NOTIF") << "the record is kept";

    // What the record holds comes back unchanged, whatever its characters.
    const std::u16string awkward = u"comillas \" barra \\ tab\t salto\n control\x01 ñandú €";
    const auto other = Comment::getInstance();
    other->setTEXTID(u"A001");
    other->setIND(u"01");
    other->setTEXT(u"x");
    other->setNOTIFICATION1Entity(parent);
    other->NOTIF_UPSERT_COMMENTS(awkward);
    // A fresh load makes the text pass through the database column before it is compared.
    const auto stored = Comment::find(other->surrogateKey());
    EXPECT_EQ(stored->NOTIF_UPSERT_COMMENTSIM_TEXT(), awkward);
    // The column is also read past the entity class and parsed here, so an error made alike in
    // writing and in reading by the accessor could not hide.
    const auto text = rows(u"select \"cvp_operation_header\" from kolva_1_0_notif_comments where \"e\" = " +
                               number(other->surrogateKey()),
                           1);
    ASSERT_EQ(text.size(), 1u);
    const auto record = std::dynamic_pointer_cast<ZYRJsonObject>(ZYRJsonReader::read(text.front()));
    ASSERT_TRUE(record) << "the stored record is JSON";
    EXPECT_EQ(record->getObject(u"cvp_params")->getNullableString(u"IM_TEXT"), awkward);
}

TEST_F(KolvaNotificationTest, DownloadedCommentTakesNamedUpdatesDefaultDeleteAndWithdrawal) {
    notification(1, u"N1", u"2026-03-02", u"10:00:00");
    comment(11, 1, u"N1", u"A001", u"00", u"servidor");
    // Starting from a downloaded row, the operations below become pending updates, unlike the
    // upsert of a new comment, which is a pending create.
    const auto downloaded = Comment::find(11);
    // A second call of the same operation is allowed and the later text wins, whereas a different
    // operation over an unsubmitted upsert ends in 3212.
    downloaded->NOTIF_UPDATE_COMMENTS(u"primero");
    downloaded->NOTIF_UPDATE_COMMENTS(u"segundo");
    EXPECT_EQ(Comment::find(11)->NOTIF_UPDATE_COMMENTSIM_TEXT(), u"segundo") << "the same operation replaces it";
    // The downloaded row stays beside the pending one.
    EXPECT_EQ(rows(u"select \"_pc\" from kolva_1_0_notif_comments order by \"pending\"", 1),
              (std::vector<std::u16string>{u"N", u"U"}));
    // Zero stands for no exception here, so this checks that a third update passes as well.
    EXPECT_EQ(errorCodeOf([&] { downloaded->NOTIF_UPDATE_COMMENTS(u"tercero"); }), 0);

    // The delete is a default operation and replaces the pending named update. Its row turns to D
    // and the record of the earlier updates is gone, so the column reads null.
    downloaded->NOTIF_DELETE_COMMENTS_FROM_CDB();
    EXPECT_EQ(downloaded->getLastOperation(), u"delete") << "a default operation records nothing";
    EXPECT_EQ(rows(u"select \"_pc\", \"cvp_operation_header\" from kolva_1_0_notif_comments where \"pending\" = 1", 2),
              (std::vector<std::u16string>{u"D,(null)"}));

    // This comment was never stored, so the delete has no row to act on and shows in the object's
    // flags alone.
    const auto unsaved = Comment::getInstance();
    unsaved->NOTIF_DELETE_COMMENTS_FROM_CDB();
    EXPECT_FALSE(unsaved->isNew());
    EXPECT_TRUE(unsaved->isDeleted());

    const auto parent = Notification::find(1);
    const auto added = Comment::getInstance();
    added->setTEXTID(u"A001");
    added->setIND(u"05");
    added->setTEXT(u"local");
    added->setNOTIFICATION1Entity(parent);
    // The comment has to be stored as a pending create first; deleting it then leaves nothing to
    // tell the server, so the row itself disappears instead of turning to D.
    added->NOTIF_UPSERT_COMMENTS(u"local");
    added->NOTIF_DELETE_COMMENTS_FROM_CDB();
    EXPECT_EQ(Comment::find(added->surrogateKey()), nullptr) << "an unsubmitted create is withdrawn";
}

TEST_F(KolvaNotificationTest, NotificationDefaultsRefusedDeleteAndResponsibleBaseOperations) {
    notification(1, u"N1", u"2026-03-02", u"10:00:00");
    const auto downloaded = Notification::findByNotifId(u"N1");
    downloaded->setSTATUS(u"E0003");
    downloaded->NOTIF_UPDATE_STATUS();
    // The downloaded row keeps its old status E0001 and the change lives in the pending row with
    // E0003. Neither has a record, since the status operation is a default update.
    EXPECT_EQ(rows(u"select \"h\", \"_pc\", \"cvp_operation_header\" from kolva_1_0_notification order by \"pending\"",
                   3),
              (std::vector<std::u16string>{u"E0001,N,(null)", u"E0003,U,(null)"}));
    EXPECT_EQ(downloaded->getLastOperation(), u"update");
    // The refusal must leave no trace. The table now holds two rows for key 1, and both finders
    // still return the notification once.
    expectRefused([&] { downloaded->delete_(); }, "a notification's delete");
    EXPECT_EQ(Notification::findAll()->size(), 1);
    EXPECT_EQ(Notification::findAllOrderdByDate()->size(), 1);

    const auto created = Notification::getInstance();
    created->setNOTIF_ID(u"N2");
    created->setNOTIF_TYPE(u"ZN01");
    created->setNOTIF_CAT(u"ZA3");
    created->setNOTIF_DESC(u"Nuevo");
    created->setSTATUS(u"E0001");
    // On a new object this operation acts as the default create, and the last operation reads
    // "create" and not the method's name.
    created->LOAD_NOTIF_DATA();
    EXPECT_EQ(created->getLastOperation(), u"create");
    // The server does not know this notification yet, so a change to it is folded into the pending
    // create; marking it as an update would refer to a row that does not exist there.
    created->setDECISION(u"A");
    created->update();
    EXPECT_EQ(created->getLastOperation(), u"create") << "a pending create stays a create";

    // The responsibles have no operations: the base's create, update and delete, the last operation from the
    // pending change alone even beside a record text.
    const auto person = Responsible::getInstance();
    person->setRESP_USERID(u"U100");
    person->setNAME_FIRST(u"Ana");
    // Attaching the parent copies its identifier, which is how column a of the stored row comes to
    // be N1 without being set here.
    person->setNOTIFICATION1(downloaded);
    person->create();
    EXPECT_EQ(person->getLastOperation(), u"create");
    EXPECT_EQ(rows(u"select \"a\", \"d\", \"_pc\" from kolva_1_0_notif_responsible", 3),
              (std::vector<std::u16string>{u"N1,U100,C"}));
    // This one stands for a row that came from the server, so its update becomes a real pending
    // update, unlike that of a row created locally.
    responsible(21, 1, u"U200");
    const auto server = Responsible::find(21);
    server->setNAME_LAST(u"Gil");
    server->update();
    // A text is planted in the record column by hand. It names no operation, and the answer has to
    // stay "update" because this class goes by the pending change.
    exec(u"update kolva_1_0_notif_responsible set \"cvp_operation_header\" = 'text' where \"g\" = 21");
    EXPECT_EQ(Responsible::find(21)->getLastOperation(), u"update");
    // The delete turns the pending update into a pending delete. The row can still be found
    // afterwards, unlike an unsubmitted create, which is withdrawn.
    server->delete_();
    EXPECT_EQ(Responsible::find(21)->getLastOperation(), u"delete");
}

TEST_F(KolvaNotificationTest, RelationshipAccessorsFilterPageAndHoldTheirParentWeakly) {
    notification(1, u"N1", u"2026-03-02", u"10:00:00");
    // The three comments differ in one step each: "uno" is plain, "dos" is pending, and "tres" is
    // pending and disabled. The flags tested below pick them apart.
    comment(11, 1, u"N1", u"A001", u"00", u"uno");
    comment(12, 1, u"N1", u"A001", u"01", u"dos", /*pending=*/true, /*changed=*/true);
    comment(13, 1, u"N1", u"A001", u"02", u"tres", /*pending=*/true, /*changed=*/true, /*disabled=*/true);
    responsible(21, 1, u"U1");

    auto parent = Notification::find(1);
    // Without arguments the accessor returns all three, the disabled one included.
    const auto all = parent->NOTIFCOMMENTSs();
    ASSERT_EQ(all->size(), 3);
    EXPECT_FALSE(parent->isDirty()) << "the back-reference leaves the parent clean";
    for (int32_t i = 0; i < all->size(); ++i) {
        const auto child = std::dynamic_pointer_cast<Comment>(all->item(i));
        EXPECT_EQ(child->NOTIFICATION1Entity(), parent);
        EXPECT_TRUE(child->NOTIFICATION1Valid());
    }
    // The pointers are compared, so the second call has to return the same list object and not an
    // equal one.
    EXPECT_EQ(parent->NOTIFCOMMENTSs(), all) << "fetched once";
    // The first flag keeps pending comments only, which drops "uno"; the second leaves out
    // disabled ones, which drops "tres".
    EXPECT_EQ(sorted(values(parent->NOTIFCOMMENTSs(true, false), &Comment::TEXT)),
              (std::vector<std::u16string>{u"dos", u"tres"}));
    EXPECT_EQ(sorted(values(parent->NOTIFCOMMENTSs(false, true), &Comment::TEXT)),
              (std::vector<std::u16string>{u"dos", u"uno"}));
    EXPECT_EQ(parent->NOTIFRESPONSIBLEs()->size(), 1);

    // Written as a function so that each call below gets a query object of its own.
    const auto byInd = [] { return family::linesOfText(u"A001"); };
    EXPECT_EQ(values(parent->getNOTIFCOMMENTSsFilterBy(byInd(), 1, 1), &Comment::TEXT),
              (std::vector<std::u16string>{u"dos"}))
        << "skip 1 and take 1: the second match";
    // Without paging the same query gives all three in the order of their IND values "00", "01"
    // and "02", so the page above is the middle one.
    EXPECT_EQ(values(parent->getNOTIFCOMMENTSsFilterBy(byInd()), &Comment::TEXT),
              (std::vector<std::u16string>{u"uno", u"dos", u"tres"}));
    EXPECT_EQ(parent->getNOTIFCOMMENTSsSize(byInd()), 3);

    // The child holds its parent weakly: once the parent object is gone, it looks the parent up again.
    const auto child = Comment::find(11);
    std::weak_ptr<Notification> first;
    {
        // Inside this block held is the one strong reference to the parent the child found. The
        // weak pointer outside only observes it and does not lengthen its life.
        const auto held = child->NOTIFICATION1();
        ASSERT_TRUE(held);
        first = held;
        EXPECT_EQ(child->NOTIFICATION1(), held) << "kept while someone holds it";
    }
    EXPECT_TRUE(first.expired()) << "the child alone does not keep its parent alive";
    // The result is kept in a variable, so the object stays alive here and the clearing below must
    // itself make the child forget it.
    const auto resolved = child->NOTIFICATION1();
    ASSERT_TRUE(resolved);
    EXPECT_EQ(resolved->NOTIF_ID(), u"N1");
    child->clearRelationshipObjects();
    EXPECT_FALSE(child->NOTIFICATION1Valid());
    // Passing false asks for what the attribute holds now; the accessor would look the parent up
    // again and the check would say nothing about the clearing.
    EXPECT_EQ(child->getAttributeObject(Comment::kIdNOTIFICATION1, false), nullptr);

    // Detaching clears the foreign key and keeps the copied identifier; the accessor marks the child changed.
    child->setNOTIFICATION1(nullptr);
    EXPECT_EQ(child->NOTIFICATION1FK(), nullptr);
    EXPECT_EQ(child->NOTIF_ID(), u"N1");
    // The parent forgets its list of children here, while the variable all still keeps that list
    // and its comments alive for the last check.
    parent->clearRelationshipObjects();
    EXPECT_EQ(parent->getAttributeObject(Notification::kIdNOTIFCOMMENTSs, false), nullptr);
    // This releases the test's own reference. The comments in the list hold their parent weakly,
    // so they do not prevent it from going.
    parent.reset();
    EXPECT_EQ(std::dynamic_pointer_cast<Comment>(all->item(0))->NOTIFICATION1Entity()->NOTIF_ID(), u"N1")
        << "a back-reference to a parent that is gone is looked up again";
}

TEST_F(KolvaNotificationTest, TwoSubscriptionsOfOneValueLeaveOnePullRow) {
    auto subscription = ZYR_KOLVANOTIFICATIONSubscription::getInstance();
    subscription->setSyncpUserid(u"ALICE");
    Notification::addSubscription(subscription);
    // The same subscription is added again on purpose. The pull row is identified by the user and
    // the parameter value together, so the second call finds its row already there.
    Notification::addSubscription(subscription);
    EXPECT_EQ(rows(u"select \"username\", \"SyncpUseridParam\" from kolva_1_0_notification_pull_pq", 2),
              (std::vector<std::u16string>{u"alice,ALICE"}));
    // The finder takes the pair in the same order as the columns above, the lower-case user name
    // first and the parameter value second.
    ASSERT_TRUE(ZYR_KOLVANOTIFICATION_pull_pq::findSub(u"alice", u"ALICE"));
    EXPECT_EQ(Notification::getSubscriptions()->size(), 1);
}

// A comment whose record cannot be dropped: the seam of the default operations' one transaction.
class UndroppableRecord final : public ZYRGeneratedEntityRBS {
  protected:
    // Dropping the record is one of several steps in a default operation. Throwing here interrupts
    // the operation from within, so whatever it wrote before has to be taken back.
    void dropOperationRecord() override {
        throw ZYRPersistenceException(21012, std::u16string(u"the record cannot be dropped"));
    }
};

TEST_F(KolvaNotificationTest, ADefaultOperationThatFailsHalfWayLeavesTheRowAsItWas) {
    notification(1, u"N1", u"2026-03-02", u"10:00:00");
    comment(11, 1, u"N1", u"A001", u"00", u"servidor");
    // The row is given a record text so that there is something to lose; the text must still be
    // there after the failed delete.
    exec(u"update kolva_1_0_notif_comments set \"cvp_operation_header\" = 'stale'");
    const auto object = std::make_shared<UndroppableRecord>();
    // The replacement object is made to look like the loaded comment: bound to the same class
    // information, filled from the stored row, and marked neither new nor dirty. Left as new, it
    // would not pass for a stored comment, and the delete would not reach the row this test is
    // about.
    object->initGenerated(Comment::info());
    const auto loaded = Comment::find(11);
    object->copyAll(*loaded);
    object->setIsNew(false);
    object->setIsDirty(false);
    EXPECT_THROW(object->defaultDelete(), ZYRPersistenceException);
    // The stored row must be exactly as before, with its text, no pending change and its old
    // record, and the next line checks that no original-state copy was left behind.
    EXPECT_EQ(commentRows(), (std::vector<std::u16string>{u"servidor,0,N,stale"}));
    EXPECT_EQ(rows(u"select count(*) from kolva_1_0_notif_comments_os", 1), (std::vector<std::u16string>{u"0"}));
    // The object in memory must not claim a delete that the database took back.
    EXPECT_FALSE(object->isDeleted());
    EXPECT_FALSE(object->pending());
}

TEST_F(KolvaNotificationTest, ANotificationWithItsChildrenReadsBackAfterReopeningAndThroughJson) {
    const auto made = Notification::getInstance();
    made->setNOTIF_ID(u"N7");
    made->setNOTIF_TYPE(u"ZN01");
    made->setNOTIF_CAT(u"ZA3");
    made->setNOTIF_DESC(u"Con hijos");
    made->setSTATUS(u"E0001");
    made->setCREA_DATE(platform::Date::fromTimeIntervalSince1970(1772582400.0));  // 2026-03-04
    // The notification is stored before its children are made, since they take over its key and
    // identifier when they are attached to it.
    made->LOAD_NOTIF_DATA();
    // The loop variable is a string object and not a pointer to characters, which is what allows
    // the text to be joined with + below.
    for (const std::u16string ind : {u"00", u"01"}) {
        const auto text = Comment::getInstance();
        text->setTEXTID(u"A001");
        text->setIND(ind);
        text->setTEXT(u"texto " + ind);
        text->setNOTIFICATION1(made);
        // Attribute and parameter get the same text here, so that after reopening each comment's
        // record can be compared with its own TEXT.
        text->NOTIF_UPSERT_COMMENTS(u"texto " + ind);
    }
    const auto person = Responsible::getInstance();
    person->setRESP_USERID(u"U1");
    person->setNAME_FIRST(u"Ana");
    person->setNOTIFICATION1(made);
    person->create();
    // The notification is changed after its children were attached, so reading it back shows that
    // the later update kept both the children and the pending create.
    made->setSTATUS(u"E0003");
    made->setDECISION(u"A");
    made->update();
    // The key is kept as a plain number, as it is what finds the notification again through the
    // reopened database.
    const int64_t key = made->surrogateKey();

    // The same file through a new package database object.
    const auto reopened = family::reopenFile(*db_);
    const auto back = Notification::find(key);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->NOTIF_ID(), u"N7");
    EXPECT_EQ(back->STATUS(), u"E0003");
    EXPECT_EQ(back->DECISION(), u"A");
    EXPECT_EQ(back->CREA_DATE(), made->CREA_DATE());
    EXPECT_EQ(back->getLastOperation(), u"create");
    EXPECT_EQ(sorted(values(back->NOTIFCOMMENTSs(), &Comment::TEXT)),
              (std::vector<std::u16string>{u"texto 00", u"texto 01"}));
    // Either comment may come first, so the check below compares the record with this comment's
    // own text and not with a fixed one.
    const auto first = std::dynamic_pointer_cast<Comment>(back->NOTIFCOMMENTSs()->item(0));
    EXPECT_EQ(first->NOTIF_ID(), u"N7");
    EXPECT_EQ(first->NOTIF_UPSERT_COMMENTSIM_TEXT(), first->TEXT());
    ASSERT_EQ(back->NOTIFRESPONSIBLEs()->size(), 1);
    EXPECT_EQ(std::dynamic_pointer_cast<Responsible>(back->NOTIFRESPONSIBLEs()->item(0))->NAME_FIRST(), u"Ana");

    const auto json = Comment::toJSONList(back->NOTIFCOMMENTSs());
    ASSERT_EQ(json->size(), 2);
    const auto element = json->getObject(0);
    // The record attributes stay in an object's JSON, as the operation-replay row carries them to the server.
    EXPECT_TRUE(element->containsKey(u"cvpOperation")) << platform::utf16ToUtf8(element->toString()).value_or("");
    // The flag attributes travel in the JSON as well, under their column name.
    EXPECT_TRUE(element->containsKey(u"_rc"));
    const auto fromJson = Comment::fromJSONList(json);
    ASSERT_EQ(fromJson->size(), 2);
    for (int32_t i = 0; i < 2; ++i) {
        // Asking for the list in each round is fine, because the accessor fetches it once and then
        // returns the same list, so position i stays the same comment.
        const auto original = std::dynamic_pointer_cast<Comment>(back->NOTIFCOMMENTSs()->item(i));
        const auto copy = std::dynamic_pointer_cast<Comment>(fromJson->item(i));
        EXPECT_EQ(copy->TEXT(), original->TEXT());
        EXPECT_EQ(copy->NOTIF_ID(), original->NOTIF_ID());
        EXPECT_EQ(copy->surrogateKey(), original->surrogateKey());
        EXPECT_EQ(copy->pendingChange(), original->pendingChange());
        // Foreign keys are boxed numbers, so they are compared by value; comparing the pointers
        // would fail for two equal keys.
        EXPECT_TRUE(platform::isEqual(copy->NOTIFICATION1FK(), original->NOTIFICATION1FK()));
    }
    // A missing list stays missing and does not become an empty one.
    EXPECT_EQ(Notification::fromJSONList(nullptr), nullptr);
}

}  // namespace
}  // namespace kolva::testing
