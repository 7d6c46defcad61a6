// The six point-of-sale children of KOLVA on a real package database, in one table where they behave alike: each
// load request is a default create without a record; each update operation a default update; the refused update,
// delete and updating save change nothing; the pending filter of every finder; setPDV1 against setPDV1Entity; the
// weak parent reference; the point of sale's lists with filters and paging. Then what is their own: the single
// finders, the origins' finders of two and three values, the reseller preference against the plain update, the
// cascade of a point of sale over children whose update and delete are refused, and a round trip through a reopened
// database and through JSON lists.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "KolvaFamilyTestSupport.h"
#include "KolvaTestPackage.h"
#include "objectlayer/json/ZYRJsonArray.h"
#include "objectlayer/json/ZYRJsonObject.h"
#include "objectlayer/query/ZYRAttributeTest.h"
#include "objectlayer/query/ZYRQuery.h"
#include "objectlayer/query/ZYRQueryModel.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "packages/kolva/PdvChildrenB.h"
#include "packages/kolva/PointsOfSale.h"
#include "platform/core/Exception.h"

namespace kolva::testing::pdv_children {
namespace {

using family::errorCodeOf;
using family::expectRefused;
using family::number;
using family::sorted;

using Pdv = ZYR_KOLVAPDV;
using Row = ZYRGeneratedEntityRBS;
using RowPtr = std::shared_ptr<Row>;
using Status = ZYR_KOLVASTATUS;
using Requestor = ZYR_KOLVAREQUESTOR;
using OtherData = ZYR_KOLVAOTHER_DATA;
using Reseller = ZYR_KOLVAPDV_RESELLER;
using Address = ZYR_KOLVAPDV_ADDRESS;
using Origins = ZYR_KOLVAORIGINS;

// What the table tests need of one child class; everything else goes through the generated base by attribute id.
struct Kid {
    std::string name;
    const ZYRGeneratedClass& (*info)();
    std::u16string table;
    std::u16string keyColumn;
    int32_t roleId;         // PDV1
    int32_t listId;         // the point of sale's list
    int32_t copyId;         // the attribute that takes the point of sale's PDV_KEY
    int32_t changeId;       // a nullable text attribute the tests change
    int32_t fkId;           // PDV1FK
    int32_t validId;        // PDV1Valid
    std::vector<int32_t> requiredIds;          // other texts that may not be null
    std::vector<std::u16string> requiredColumns;  // their columns, for rows inserted as downloaded
    std::function<RowPtr()> make;
    std::function<void(Row&)> load;
    std::function<void(Row&)> update;  // empty: the model has no update, so update, delete and an updating save fail
    std::function<objectlayer::generated::ObjectListPtr(int64_t)> forParent;
};

template <typename T>
Kid kid(std::string name, std::u16string table, std::u16string keyColumn, int32_t listId, int32_t copyId,
        int32_t changeId, std::vector<int32_t> requiredIds, std::vector<std::u16string> requiredColumns,
        void (T::*load)(), void (T::*update)(),
        objectlayer::generated::ObjectListPtr (*forParent)(const platform::ObjectPtr&)) {
    Kid k{std::move(name),
          &T::info,
          std::move(table),
          std::move(keyColumn),
          T::kIdPDV1,
          listId,
          copyId,
          changeId,
          T::kIdPDV1FK,
          T::kIdPDV1Valid,
          std::move(requiredIds),
          std::move(requiredColumns),
          [] { return std::static_pointer_cast<Row>(T::getInstance()); },
          [load](Row& row) { (static_cast<T&>(row).*load)(); },
          {},
          [forParent](int64_t key) { return forParent(platform::box(key)); }};
    if (update)
        k.update = [update](Row& row) { (static_cast<T&>(row).*update)(); };
    return k;
}

const std::vector<Kid>& kids() {
    static const std::vector<Kid> all = {
        kid<Status>("STATUS", u"kolva_1_0_status", u"f", Pdv::kIdSTATUSs, Status::kIdPDV_KEY, Status::kIdREASON, {},
                    {}, &Status::LOAD_PDV_STATUS, nullptr, &Status::getSTATUSs_for_PDV),
        kid<Requestor>("REQUESTOR", u"kolva_1_0_requestor", u"f", Pdv::kIdREQUESTORs, Requestor::kIdPDV_KEY,
                       Requestor::kIdREQUESTOR_NAME, {}, {}, &Requestor::LOAD_PDV_REQUESTOR, nullptr,
                       &Requestor::getREQUESTORs_for_PDV),
        kid<OtherData>("OTHER_DATA", u"kolva_1_0_other_data", u"m", Pdv::kIdOTHERDATA, OtherData::kIdPDV_KEY,
                       OtherData::kIdTEL_NUMBER, {}, {}, &OtherData::LOAD_PDV_OTHER_DATA,
                       &OtherData::UPDATE_PDV_OTHER_DATA, &OtherData::getOTHERDATA_for_PDV),
        kid<Reseller>("PDV_RESELLER", u"kolva_1_0_pdv_reseller", u"e", Pdv::kIdPDVRESELLERs, Reseller::kIdPDV_KEY,
                      Reseller::kIdRESELLER_NAME, {Reseller::kIdRESELLER_COD, Reseller::kIdDISTRIB_PREFER},
                      {u"c", u"d"}, &Reseller::LOAD_PDV_RESELLERS, &Reseller::UPDATE_RESELLER_PREF,
                      &Reseller::getPDVRESELLERs_for_PDV),
        kid<Address>("PDV_ADDRESS", u"kolva_1_0_pdv_address", u"s", Pdv::kIdPDVADDRESSs, Address::kIdBP_NUMBER,
                     Address::kIdCITY, {Address::kIdADDRNUMBER}, {u"b"}, &Address::LOAD_PDV_ADDRESS, nullptr,
                     &Address::getPDVADDRESSs_for_PDV),
        kid<Origins>("ORIGINS", u"kolva_1_0_origins", u"e", Pdv::kIdORIGINSs, Origins::kIdPDV_KEY, Origins::kIdDESC,
                     {Origins::kIdCLID, Origins::kIdBP_ID}, {u"b", u"d"}, &Origins::LOAD_PDV_ORIGINS, nullptr,
                     &Origins::getORIGINSs_for_PDV),
    };
    return all;
}

std::vector<int64_t> keysOf(const objectlayer::generated::ObjectListPtr& list) {
    std::vector<int64_t> out;
    for (int32_t i = 0; list && i < list->size(); ++i)
        out.push_back(std::dynamic_pointer_cast<Row>(list->item(i))->_pk());
    return sorted(out);
}

int64_t fkOf(Row& row, int32_t id) {
    const auto value = row.getAttributeNullableLong(id);
    const auto boxed = std::dynamic_pointer_cast<platform::NumberBox>(value);
    return boxed ? boxed->int64Value() : -1;
}

class KolvaPdvChildrenTest : public KolvaFixture {
  protected:
    // A downloaded point of sale.
    void pdv(int64_t key, const std::u16string& pdvKey) {
        exec(u"insert into kolva_1_0_pdv (\"a\",\"i\",\"pending\",\"_pc\",\"_rp\",\"_rf\",\"_rc\",\"_ds\") values ('" +
             pdvKey + u"'," + number(key) + u",0,'N',0,0,0,0)");
    }
    // A downloaded child row: its copied key in "a", its parent's key, the other required texts empty; `pending`
    // makes it a pending update and `changed` leaves an original-state copy beside it.
    void child(const Kid& k, int64_t key, int64_t parent, const std::u16string& pdvKey, bool pending = false,
               bool changed = false, const std::vector<std::pair<std::u16string, std::u16string>>& more = {}) {
        std::u16string columns = u"\"a\",\"PDV1FK\",\"" + k.keyColumn + u"\",\"pending\",\"_pc\",\"_rp\",\"_rf\",\"_rc\",\"_ds\"";
        std::u16string values = u"'" + pdvKey + u"'," + number(parent) + u"," + number(key) +
                                (pending ? u",1,'U'" : u",0,'N'") + u",0,0,0,0";
        for (const std::u16string& column : k.requiredColumns) {
            columns += u",\"" + column + u"\"";
            values += u",''";
        }
        for (const auto& [column, value] : more) {
            columns += u",\"" + column + u"\"";
            values += u",'" + value + u"'";
        }
        exec(u"insert into " + k.table + u" (" + columns + u") values (" + values + u")");
        if (changed)
            exec(u"insert into " + k.table + u"_os (" + columns + u") values (" + values + u")");
    }
    // A new point of sale, stored by its load request.
    std::shared_ptr<Pdv> newPdv(const std::u16string& pdvKey) {
        const auto made = Pdv::getInstance();
        made->setPDV_KEY(pdvKey);
        made->LOAD_PDV_GEN_DATA();
        return made;
    }
    // A new child with its required texts set, linked to `parent` and not stored.
    RowPtr newChild(const Kid& k, const std::shared_ptr<Pdv>& parent) {
        const auto made = k.make();
        made->setAttributeString(k.copyId, u"");
        for (int32_t id : k.requiredIds)
            made->setAttributeString(id, u"");
        made->setParentLink(k.roleId, parent, false);
        return made;
    }
    // Everything a refused operation must leave alone: the rows with their pending state and record, and the
    // original-state copies.
    std::vector<std::u16string> state(const Kid& k) {
        auto out = rows(u"select \"" + k.keyColumn + u"\", \"a\", \"pending\", \"_pc\", \"_rc\", \"cvp_operation_header\" from " +
                            k.table + u" order by \"" + k.keyColumn + u"\", \"pending\"",
                        6);
        const auto copies = rows(u"select count(*) from " + k.table + u"_os", 1);
        out.insert(out.end(), copies.begin(), copies.end());
        return out;
    }
    std::vector<std::u16string> pendingRows(const Kid& k) {
        return rows(u"select \"a\", \"_pc\", \"cvp_operation_header\" from " + k.table + u" where \"pending\" = 1", 3);
    }
};

TEST_F(KolvaPdvChildrenTest, LoadsAreDefaultCreatesUpdatesDefaultUpdatesAndRefusedOperationsChangeNothing) {
    pdv(1, u"0000000001");
    const auto parent = newPdv(u"0000012345");
    for (const Kid& k : kids()) {
        SCOPED_TRACE(k.name);
        const auto made = newChild(k, parent);
        EXPECT_EQ(made->getAttributeString(k.copyId), u"0000012345") << "the point of sale's key is copied";
        k.load(*made);
        EXPECT_EQ(pendingRows(k), (std::vector<std::u16string>{u"0000012345,C,(null)"}));
        EXPECT_EQ(made->getLastOperation(), u"create");
        EXPECT_EQ(rows(u"select \"PDV1FK\" from " + k.table, 1),
                  (std::vector<std::u16string>{number(parent->surrogateKey())}));

        child(k, 900, 1, u"0000000001");
        const auto downloaded = std::dynamic_pointer_cast<Row>(objectlayer::generated::find(k.info(), platform::box(int64_t{900})));
        ASSERT_TRUE(downloaded);
        const auto before = state(k);
        if (!k.update) {
            // Neither the pending create nor the downloaded row can be changed, deleted or saved with a change.
            for (const RowPtr& row : {made, downloaded}) {
                row->setAttributeNullableString(k.changeId, u"cambio");
                expectRefused([&] { row->update(); }, k.name + " update");
                expectRefused([&] { row->save(); }, k.name + " save of a change");
                expectRefused([&] { row->delete_(); }, k.name + " delete");
            }
            EXPECT_EQ(state(k), before);
            continue;
        }
        expectRefused([&] { downloaded->delete_(); }, k.name + " delete");
        EXPECT_EQ(state(k), before);
        downloaded->setAttributeNullableString(k.changeId, u"cambio");
        k.update(*downloaded);
        EXPECT_EQ(downloaded->getLastOperation(), u"update");
        EXPECT_EQ(rows(u"select \"_pc\", \"cvp_operation_header\" from " + k.table + u" where \"" + k.keyColumn +
                           u"\" = 900 and \"pending\" = 1",
                       2),
                  (std::vector<std::u16string>{u"U,(null)"}));
        EXPECT_EQ(rows(u"select \"_pc\" from " + k.table + u"_os where \"" + k.keyColumn + u"\" = 900", 1),
                  (std::vector<std::u16string>{u"N"}))
            << "the downloaded state is kept beside the change";
    }
}

TEST_F(KolvaPdvChildrenTest, FindersKeepPendingRowsAndRowsWithoutOriginalState) {
    pdv(1, u"0000000001");
    pdv(2, u"0000000002");
    for (const Kid& k : kids()) {
        SCOPED_TRACE(k.name);
        child(k, 11, 1, u"0000000001");
        child(k, 12, 1, u"0000000001", /*pending=*/false, /*changed=*/true);  // hidden by its original state
        child(k, 13, 1, u"0000000001", /*pending=*/true, /*changed=*/true);
        child(k, 14, 2, u"0000000002");
        EXPECT_EQ(keysOf(k.forParent(1)), (std::vector<int64_t>{11, 13}));
        EXPECT_EQ(keysOf(k.forParent(3)), std::vector<int64_t>{}) << "an unknown point of sale: an empty list";
        ASSERT_TRUE(k.forParent(3));
        EXPECT_EQ(keysOf(objectlayer::generated::findAll(k.info(), 0, objectlayer::kGeneratedTakeAll)),
                  (std::vector<int64_t>{11, 13, 14}));
        EXPECT_EQ(keysOf(objectlayer::generated::findAll(k.info(), 1, 1)).size(), 1u);
    }

    // The single finders: one of two rows of a key, nil for none and for a key whose only row is hidden.
    EXPECT_EQ(keysOf(Address::findByBP_NUMBER(u"0000000001")), (std::vector<int64_t>{11, 13}));
    EXPECT_EQ(Address::findByBP_NUMBER(u"0000000009")->size(), 0);
    for (const auto& single : std::vector<std::pair<std::string, std::function<RowPtr(const std::u16string&)>>>{
             {"STATUS", [](const std::u16string& key) { return RowPtr(Status::findByPrimaryKey(key)); }},
             {"REQUESTOR", [](const std::u16string& key) { return RowPtr(Requestor::findByPrimaryKey(key)); }},
             {"OTHER_DATA", [](const std::u16string& key) { return RowPtr(OtherData::findByPrimaryKey(key)); }}}) {
        SCOPED_TRACE(single.first);
        const auto one = single.second(u"0000000001");
        ASSERT_TRUE(one);
        EXPECT_TRUE(one->_pk() == 11 || one->_pk() == 13) << one->_pk();
        EXPECT_EQ(single.second(u"0000000002")->_pk(), 14);
        EXPECT_EQ(single.second(u"0000000009"), nullptr);
    }
    const Kid& status = kids()[0];
    child(status, 21, 2, u"0000000003", /*pending=*/false, /*changed=*/true);
    EXPECT_EQ(Status::findByPrimaryKey(u"0000000003"), nullptr) << "its only row is hidden";
}

TEST_F(KolvaPdvChildrenTest, OriginsAreFoundByKeyPartnerAndBothOrAllThree) {
    pdv(1, u"0000000001");
    const Kid& origins = kids()[5];
    child(origins, 11, 1, u"0000000001", false, false, {{u"b", u"CRM"}, {u"d", u"BP1"}, {u"c", u"Uno>x:01/02/2026"}});
    child(origins, 12, 1, u"0000000001", false, false, {{u"b", u"ERP"}, {u"d", u"BP2"}});
    child(origins, 13, 1, u"0000000002", false, false, {{u"b", u"CRM"}, {u"d", u"BP1"}});
    child(origins, 14, 1, u"0000000001", false, false, {{u"b", u"CRM"}, {u"d", u"BP3"}});

    EXPECT_EQ(keysOf(Origins::findByPDV_KEY(u"0000000001")), (std::vector<int64_t>{11, 12, 14}));
    EXPECT_EQ(keysOf(Origins::findByPDV_KEY(u"0000000009")), std::vector<int64_t>{});
    EXPECT_EQ(keysOf(Origins::findByBP_ID(u"BP1")), (std::vector<int64_t>{11, 13})) << "the partner is column d";
    EXPECT_EQ(keysOf(Origins::findByPDV_KEY_CLID(u"0000000001", u"CRM")), (std::vector<int64_t>{11, 14}));
    EXPECT_EQ(keysOf(Origins::findByPDV_KEY_CLID(u"0000000001", u"SAP")), std::vector<int64_t>{})
        << "the key alone does not match";
    EXPECT_EQ(keysOf(Origins::findByPDV_KEY_CLID(u"0000000002", u"ERP")), std::vector<int64_t>{})
        << "the source alone does not match";
    EXPECT_EQ(keysOf(Origins::findByPDV_KEY_CLID(u"0000000001", u"CRM", 1, 1)).size(), 1u);
    const auto one = Origins::findByPrimaryKey(u"0000000001", u"CRM", u"BP3");
    ASSERT_TRUE(one);
    EXPECT_EQ(one->surrogateKey(), 14);
    EXPECT_EQ(Origins::findByPrimaryKey(u"0000000001", u"ERP", u"BP3"), nullptr);
    EXPECT_EQ(Origins::findByPrimaryKey(u"0000000001", u"CRM", u"BP2"), nullptr);
    EXPECT_EQ(Origins::find(11)->DESC(), u"Uno>x:01/02/2026");
    EXPECT_EQ(Origins::find(12)->DESC(), std::nullopt);
}

TEST_F(KolvaPdvChildrenTest, ThePreferenceUpdateAndThePlainUpdateOfAPendingCreateKeepTheCreate) {
    const auto parent = newPdv(u"0000012345");
    const auto reseller = Reseller::getInstance();
    reseller->setRESELLER_COD(u"");
    reseller->setDISTRIB_PREFER(u"");
    reseller->setPDV1(parent);
    reseller->LOAD_PDV_RESELLERS();
    const auto rowsOf = [&] {
        return rows(u"select \"d\", \"pending\", \"_pc\", \"cvp_operation_header\" from kolva_1_0_pdv_reseller", 4);
    };
    ASSERT_EQ(rowsOf(), (std::vector<std::u16string>{u",1,C,(null)"}));

    // Changed and stored either way, the row stays the pending create, with no record.
    reseller->setDISTRIB_PREFER(u"X");
    reseller->UPDATE_RESELLER_PREF();
    EXPECT_EQ(rowsOf(), (std::vector<std::u16string>{u"X,1,C,(null)"}));
    EXPECT_EQ(reseller->getLastOperation(), u"create");
    reseller->setDISTRIB_PREFER(u"");
    reseller->update();
    EXPECT_EQ(rowsOf(), (std::vector<std::u16string>{u",1,C,(null)"}));
    EXPECT_EQ(reseller->getLastOperation(), u"create");
    reseller->UPDATE_RESELLER_PREF();  // unchanged: marked changed by the operation itself, and stored
    EXPECT_EQ(rowsOf(), (std::vector<std::u16string>{u",1,C,(null)"}));

    // A record on the pending create (which this class never writes) is dropped by neither: the base refuses an
    // update over a row that holds a record before anything is written.
    exec(u"update kolva_1_0_pdv_reseller set \"cvp_operation_header\" = '{\"cvp_name\":\"OTRA\"}'");
    const auto stored = Reseller::find(reseller->surrogateKey());
    ASSERT_TRUE(stored);
    const auto withRecord = rowsOf();
    EXPECT_EQ(errorCodeOf([&] { stored->UPDATE_RESELLER_PREF(); }), 3212);
    stored->setRESELLER_NAME(u"Distribuciones");
    EXPECT_EQ(errorCodeOf([&] { stored->update(); }), 3212);
    EXPECT_EQ(rowsOf(), withRecord);
}

TEST_F(KolvaPdvChildrenTest, SetPDV1CopiesTheKeyMarksWhatItShouldAndHoldsTheParentWeakly) {
    pdv(1, u"0000000001");
    pdv(2, u"0000000002");
    for (const Kid& k : kids()) {
        SCOPED_TRACE(k.name);
        child(k, 11, 1, u"0000000001");
        const auto first = Pdv::find(1);
        const auto second = Pdv::find(2);
        const auto row = std::dynamic_pointer_cast<Row>(objectlayer::generated::find(k.info(), platform::box(int64_t{11})));
        ASSERT_TRUE(row);
        row->setAttributeString(k.copyId, u"viejo");
        row->setIsDirty(false);

        // The first parent: linked without marking the child; setPDV1Entity leaves the parent clean.
        row->setParentLink(k.roleId, first, /*fromParent=*/true);
        EXPECT_FALSE(row->isDirty()) << "linking a first parent";
        EXPECT_FALSE(first->isDirty());
        EXPECT_EQ(row->getAttributeString(k.copyId), u"0000000001");
        EXPECT_EQ(fkOf(*row, k.fkId), 1);
        EXPECT_TRUE(row->getAttributeBoolean(k.validId));

        // Another parent replaces it: the child is marked, and setPDV1 marks the parent too.
        row->setParentLink(k.roleId, second, /*fromParent=*/false);
        EXPECT_TRUE(row->isDirty()) << "replacing one parent by another";
        EXPECT_TRUE(second->isDirty());
        EXPECT_EQ(row->getAttributeString(k.copyId), u"0000000002");
        EXPECT_EQ(fkOf(*row, k.fkId), 2);
        EXPECT_EQ(row->parentOf(k.roleId), second);

        // Nil clears the foreign key and keeps the copied key.
        row->setParentLink(k.roleId, nullptr, false);
        EXPECT_EQ(row->getAttributeNullableLong(k.fkId), nullptr);
        EXPECT_EQ(row->getAttributeString(k.copyId), u"0000000002");

        // The reference is weak: a released point of sale is looked up again from PDV1FK.
        const auto again = std::dynamic_pointer_cast<Row>(objectlayer::generated::find(k.info(), platform::box(int64_t{11})));
        std::weak_ptr<platform::Object> gone;
        {
            const auto held = again->parentOf(k.roleId);
            ASSERT_TRUE(held);
            gone = held;
        }
        EXPECT_TRUE(gone.expired()) << "the child alone does not keep its parent alive";
        const auto found = std::dynamic_pointer_cast<Pdv>(again->parentOf(k.roleId));
        ASSERT_TRUE(found);
        EXPECT_EQ(found->PDV_KEY(), u"0000000001");

        // A foreign key that names no point of sale resolves to nil and stays so until the links are cleared.
        child(k, 12, 77, u"0000000077");
        const auto orphan = std::dynamic_pointer_cast<Row>(objectlayer::generated::find(k.info(), platform::box(int64_t{12})));
        EXPECT_EQ(orphan->parentOf(k.roleId), nullptr);
        EXPECT_TRUE(orphan->getAttributeBoolean(k.validId));
        pdv(77, u"0000000077");
        EXPECT_EQ(orphan->parentOf(k.roleId), nullptr) << "not looked up again";
        orphan->clearRelationshipObjects();
        EXPECT_FALSE(orphan->getAttributeBoolean(k.validId));
        ASSERT_TRUE(orphan->parentOf(k.roleId));
        exec(u"delete from kolva_1_0_pdv where \"i\" = 77");
    }
}

TEST_F(KolvaPdvChildrenTest, ThePointOfSaleListsFilterPageAndReadAgainAfterClearing) {
    pdv(1, u"0000000001");
    pdv(2, u"0000000002");
    for (const Kid& k : kids()) {
        child(k, 11, 1, u"0000000001");
        child(k, 12, 1, u"0000000001", /*pending=*/true, /*changed=*/true);
        child(k, 13, 2, u"0000000002");
    }
    auto parent = Pdv::find(1);
    ASSERT_TRUE(parent);
    EXPECT_EQ(keysOf(parent->OTHERDATA()), (std::vector<int64_t>{11, 12})) << "the role without a trailing s";
    EXPECT_EQ(keysOf(parent->ORIGINSs(true, false)), (std::vector<int64_t>{12})) << "pending only";
    for (const Kid& k : kids()) {
        SCOPED_TRACE(k.name);
        const auto list = parent->children(k.listId, false, false);
        EXPECT_EQ(keysOf(list), (std::vector<int64_t>{11, 12}));
        for (int32_t i = 0; i < list->size(); ++i)
            EXPECT_EQ(std::dynamic_pointer_cast<Row>(list->item(i))->parentOf(k.roleId), parent)
                << "each child gets its parent";
        EXPECT_EQ(parent->children(k.listId, false, false), list) << "loaded once";
        EXPECT_FALSE(parent->isDirty()) << "the back-reference leaves the parent clean";

        const auto ordered = [&] {
            auto query = ZYRQuery::getInstance();
            auto order = ZYRSortCriteria::getInstance();
            order->add(ZYRAttributeSort::descending(u"surrogateKey"));
            query->setSortCriteria(order);
            return query;
        };
        EXPECT_EQ(keysOf(parent->childrenFilterBy(k.listId, ordered(), 0, objectlayer::kGeneratedTakeAll)),
                  (std::vector<int64_t>{11, 12}));
        const auto second = parent->childrenFilterBy(k.listId, ordered(), 1, 1);
        ASSERT_EQ(second->size(), 1) << "skip 1, take 1";
        EXPECT_EQ(std::dynamic_pointer_cast<Row>(second->item(0))->_pk(), 11);
        EXPECT_EQ(parent->childrenSize(k.listId, ordered()), 2);

        // A row that arrives later is seen once the kept lists are dropped.
        child(k, 14, 1, u"0000000001");
        EXPECT_EQ(parent->children(k.listId, false, false)->size(), 2) << "still the kept list";
        parent->clearRelationshipObjects();
        EXPECT_EQ(keysOf(parent->children(k.listId, false, false)), (std::vector<int64_t>{11, 12, 14}));
    }
}

TEST_F(KolvaPdvChildrenTest, APointOfSaleWithChildrenOfEveryKindCanBeChangedSubmittedAndWithdrawn) {
    // A new point of sale with one load request of each child: submitted together.
    const auto made = newPdv(u"0000012345");
    for (const Kid& k : kids())
        k.load(*newChild(k, made));
    made->setGC_FNAME(u"Ana");
    made->UPDATE_PDV_GEN_DATA();
    made->submitPending();
    for (const Kid& k : kids()) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(rows(u"select \"_pc\" from " + k.table + u" where \"pending\" = 1 and \"_rp\" = \"_rc\"", 1),
                  (std::vector<std::u16string>{u"C"}))
            << "submitted with its point of sale";
    }

    // A downloaded point of sale with downloaded children: changed and submitted, the children untouched.
    pdv(1, u"0000000001");
    for (const Kid& k : kids())
        child(k, 11, 1, u"0000000001");
    const auto downloaded = Pdv::find(1);
    for (const Kid& k : kids())
        ASSERT_EQ(downloaded->children(k.listId, false, false)->size(), 1) << k.name;
    downloaded->setGC_FNAME(u"Eva");
    EXPECT_NO_THROW(downloaded->UPDATE_PDV_GEN_DATA());
    EXPECT_NO_THROW(downloaded->submitPending());
    for (const Kid& k : kids()) {
        EXPECT_EQ(rows(u"select \"pending\", \"_pc\" from " + k.table + u" where \"" + k.keyColumn + u"\" = 11", 2),
                  (std::vector<std::u16string>{u"0,N"}))
            << k.name;
    }

    // Another new one withdrawn with its children.
    const auto withdrawn = newPdv(u"0000099999");
    for (const Kid& k : kids())
        k.load(*newChild(k, withdrawn));
    withdrawn->cancelPending();
    EXPECT_EQ(Pdv::findByPrimaryKey(u"0000099999"), nullptr);
    for (const Kid& k : kids()) {
        EXPECT_EQ(rows(u"select count(*) from " + k.table + u" where \"a\" = '0000099999'", 1),
                  (std::vector<std::u16string>{u"0"}))
            << k.name << ": withdrawn with its point of sale";
    }
}

TEST_F(KolvaPdvChildrenTest, APointOfSaleWithItsChildrenReadsBackAfterReopeningAndThroughJson) {
    const auto made = newPdv(u"0000012345");
    const auto status = Status::getInstance();
    status->setPDV1(made);
    status->setCREATION_DATE(platform::Date::fromTimeIntervalSince1970(1772582400.0));  // 2026-03-04
    status->setLEAVING_DATE(std::nullopt);
    status->setACTIVATIONSTS(u"ACTIVO");
    status->LOAD_PDV_STATUS();
    const auto requestor = Requestor::getInstance();
    requestor->setPDV1(made);
    requestor->setREQUESTOR_TAXTYPE(u"NIF1");
    requestor->setREQUESTOR_TAXNUM(u"B12345678901234567Z9");  // twenty characters, stored whole
    requestor->LOAD_PDV_REQUESTOR();
    const auto other = OtherData::getInstance();
    other->setPDV1(made);
    other->LOAD_PDV_OTHER_DATA();
    other->setSMT_ADR(u"bar@example.com");
    other->setAPERTURE_DATE_INI(platform::Date::fromTimeIntervalSince1970(1775001600.0));  // 2026-04-01
    other->UPDATE_PDV_OTHER_DATA();
    const auto reseller = Reseller::getInstance();
    reseller->setRESELLER_COD(u"R1");
    reseller->setDISTRIB_PREFER(u"X");
    reseller->setPDV1(made);
    reseller->LOAD_PDV_RESELLERS();
    const auto address = Address::getInstance();
    address->setADDRNUMBER(u"");
    address->setPDV1(made);
    address->setSTANDARDADDRESS(u"X");
    address->setLATITUDE(platform::Decimal::fromString(std::u16string_view(u"40.41677500")));
    address->setLONGITUDE(platform::Decimal::fromString(std::u16string_view(u"-3.70379000")));
    address->LOAD_PDV_ADDRESS();
    const auto origin = Origins::getInstance();
    origin->setCLID(u"");
    origin->setBP_ID(u"");
    origin->setPDV1(made);
    origin->LOAD_PDV_ORIGINS();
    const int64_t key = made->surrogateKey();

    const auto reopened = family::reopenFile(*db_);
    const auto back = Pdv::find(key);
    ASSERT_TRUE(back);
    for (const Kid& k : kids()) {
        SCOPED_TRACE(k.name);
        const auto list = back->children(k.listId, false, false);
        ASSERT_EQ(list->size(), 1);
        const auto row = std::dynamic_pointer_cast<Row>(list->item(0));
        EXPECT_EQ(row->getAttributeString(k.copyId), u"0000012345");
        EXPECT_EQ(fkOf(*row, k.fkId), key);
        EXPECT_TRUE(row->pending());
        EXPECT_EQ(row->getLastOperation(), u"create") << "a pending create stays a create";

        // The JSON list carries every stored value back.
        const auto json = objectlayer::generated::toJSONList(k.info(), list);
        ASSERT_EQ(json->size(), 1);
        const auto copy = std::dynamic_pointer_cast<Row>(objectlayer::generated::fromJSONList(k.info(), json)->item(0));
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->_pk(), row->_pk());
        EXPECT_EQ(copy->getAttributeString(k.copyId), u"0000012345");
        EXPECT_EQ(fkOf(*copy, k.fkId), key);
        EXPECT_EQ(copy->pendingChange(), row->pendingChange());
        EXPECT_EQ(copy->getAttributeNullableString(k.changeId), row->getAttributeNullableString(k.changeId));
    }
    const auto statusBack = Status::findByPrimaryKey(u"0000012345");
    ASSERT_TRUE(statusBack);
    EXPECT_EQ(statusBack->CREATION_DATE(), status->CREATION_DATE());
    EXPECT_EQ(statusBack->LEAVING_DATE(), std::nullopt);
    EXPECT_EQ(statusBack->ACTIVATIONSTS(), u"ACTIVO");
    EXPECT_EQ(Requestor::findByPrimaryKey(u"0000012345")->REQUESTOR_TAXNUM(), u"B12345678901234567Z9");
    EXPECT_EQ(Requestor::findByPrimaryKey(u"0000012345")->REQUESTOR_TAXTYPE(), u"NIF1");
    const auto otherBack = OtherData::findByPrimaryKey(u"0000012345");
    ASSERT_TRUE(otherBack);
    EXPECT_EQ(otherBack->SMT_ADR(), u"bar@example.com");
    EXPECT_EQ(otherBack->APERTURE_DATE_INI(), other->APERTURE_DATE_INI());
    EXPECT_EQ(otherBack->pendingChange(), u'C') << "an update of a pending create keeps the create";
    const auto resellers = back->PDVRESELLERs();
    EXPECT_EQ(std::dynamic_pointer_cast<Reseller>(resellers->item(0))->DISTRIB_PREFER(), u"X");
    const auto addresses = Address::findByBP_NUMBER(u"0000012345");
    ASSERT_EQ(addresses->size(), 1);
    const auto addressBack = std::dynamic_pointer_cast<Address>(addresses->item(0));
    EXPECT_EQ(addressBack->LATITUDE(), address->LATITUDE());
    EXPECT_EQ(addressBack->LONGITUDE(), address->LONGITUDE());
    EXPECT_EQ(addressBack->STANDARDADDRESS(), u"X");
    const auto originsBack = Origins::findByPrimaryKey(u"0000012345", u"", u"");
    ASSERT_TRUE(originsBack);
    EXPECT_EQ(originsBack->DESC(), std::nullopt);
    EXPECT_EQ(Origins::fromJSONList(nullptr), nullptr);
}

}  // namespace
}  // namespace kolva::testing::pdv_children
