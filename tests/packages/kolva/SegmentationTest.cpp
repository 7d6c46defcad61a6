// The point of sale's segmentation and multi-line segmentation on a real package database: every finder keeps
// pending rows and hides rows that only their original state still names; the segmentation's load is a pending create
// and its update marks the row first, so that it is stored even unchanged, while delete is refused; the multi-line
// load records its name beside the default create's empty record, the default delete flags, withdraws or records
// as the row's state asks, update is refused, and a load whose record cannot be written leaves neither row nor
// record; setPDV1 against setPDV1Entity and the weak parent reference; the point of sale's two lists; and a round trip
// through a reopened database and through JSON lists.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "KolvaFamilyTestSupport.h"
#include "KolvaTestPackage.h"
#include "objectlayer/json/ZYRJsonArray.h"
#include "objectlayer/json/ZYRJsonObject.h"
#include "packages/kolva/PointsOfSale.h"
#include "packages/kolva/Segmentation.h"

namespace kolva::testing::segmentation {
namespace {

using family::expectRefused;
using family::number;
using family::sorted;

using Pdv = ZYR_KOLVAPDV;
using Segmentation = ZYR_KOLVASEGMENTATION;
using Multiline = ZYR_KOLVASEGMENTATION_MULTILINE;
using Row = ZYRGeneratedEntityRBS;
using RowPtr = std::shared_ptr<Row>;
using ListPtr = objectlayer::generated::ObjectListPtr;
using Texts = std::vector<std::u16string>;

constexpr const char16_t* kLoadRecord = u"{\"cvp_name\":\"LOAD_PDV_SEGM_MULTILINE\",\"cvp_params\":{}}";

std::vector<int64_t> keysOf(const ListPtr& list) {
    std::vector<int64_t> out;
    if (!list) {
        ADD_FAILURE() << "a list finder gave nil";
        return out;
    }
    for (int32_t i = 0; i < list->size(); ++i)
        out.push_back(std::dynamic_pointer_cast<Row>(list->item(i))->_pk());
    return sorted(out);
}

int64_t fkOf(Row& row, int32_t id) {
    const auto boxed = std::dynamic_pointer_cast<platform::NumberBox>(row.getAttributeNullableLong(id));
    return boxed ? boxed->int64Value() : -1;
}

// A multi-line row whose operation record cannot be written for a reason outside the persistence errors.
class RecordFailure final : public ZYRGeneratedEntityRBS {
  protected:
    void writeOperationRecord(const std::u16string&) override { throw std::runtime_error("disk gone"); }
};

// What the shared cases need of either class.
struct Kid {
    std::string name;
    const ZYRGeneratedClass& (*info)();
    std::u16string table;
    std::u16string keyColumn;
    int32_t roleId, listId, fkId, validId;
    int32_t copyId;  // PDV_KEY, which takes the point of sale's
    std::function<RowPtr()> make;  // a new row with its required texts set
};

const std::vector<Kid>& kids() {
    static const std::vector<Kid> all = {
        {"SEGMENTATION", &Segmentation::info, u"kolva_1_0_segmentation", u"j", Segmentation::kIdPDV1,
         Pdv::kIdSEGMENTATIONs, Segmentation::kIdPDV1FK, Segmentation::kIdPDV1Valid, Segmentation::kIdPDV_KEY,
         [] {
             const auto made = Segmentation::getInstance();
             for (int32_t id : {Segmentation::kIdZGC_SGNIVELIMG, Segmentation::kIdZGC_TIPOESTAB, Segmentation::kIdZGC_OPB,
                                Segmentation::kIdZGC_ZONA, Segmentation::kIdZGC_PUBLICO, Segmentation::kIdZGC_SUBCANAL,
                                Segmentation::kIdZGC_TIPO_TEMATICO})
                 made->setAttributeString(id, u"");
             return RowPtr(made);
         }},
        {"SEGMENTATION_MULTILINE", &Multiline::info, u"kolva_1_0_segmentation_multiline", u"d", Multiline::kIdPDV1,
         Pdv::kIdSEGMENTATIONMULTILINEs, Multiline::kIdPDV1FK, Multiline::kIdPDV1Valid, Multiline::kIdPDV_KEY,
         [] {
             const auto made = Multiline::getInstance();
             made->setATTRIB_NAME(u"ZGC_EXTRA");
             made->setATTRIB_VALUE(u"01");
             return RowPtr(made);
         }},
    };
    return all;
}

class KolvaSegmentationTest : public KolvaFixture {
  protected:
    void pdv(int64_t key, const std::u16string& pdvKey) {
        exec(u"insert into kolva_1_0_pdv (\"a\",\"i\",\"pending\",\"_pc\",\"_rp\",\"_rf\",\"_rc\",\"_ds\") values ('" +
             pdvKey + u"'," + number(key) + u",0,'N',0,0,0,0)");
    }
    // A row as downloaded, or (`pending`) with a pending update; `changed` keeps an original-state copy beside it.
    void insert(const std::u16string& table, const std::u16string& columns, const std::u16string& values,
                bool pending, bool changed) {
        const std::u16string all = columns + u",\"pending\",\"_pc\",\"_rp\",\"_rf\",\"_rc\",\"_ds\"";
        const std::u16string row = values + (pending ? u",1,'U'" : u",0,'N'") + u",0,0,0,0";
        exec(u"insert into " + table + u" (" + all + u") values (" + row + u")");
        if (changed)
            exec(u"insert into " + table + u"_os (" + all + u") values (" + values + u",0,'N',0,0,0,0)");
    }
    void segmentation(int64_t key, int64_t parent, const std::u16string& pdvKey, bool pending = false,
                      bool changed = false, const std::u16string& tipo = u"01") {
        insert(u"kolva_1_0_segmentation", u"\"a\",\"c\",\"d\",\"e\",\"f\",\"g\",\"h\",\"i\",\"PDV1FK\",\"j\"",
               u"'" + pdvKey + u"','A','" + tipo + u"','P','Z1','Joven','Tapas','Rock'," + number(parent) + u"," +
                   number(key),
               pending, changed);
    }
    void multiline(int64_t key, int64_t parent, const std::u16string& pdvKey, const std::u16string& name,
                   const std::u16string& value, bool pending = false, bool changed = false) {
        insert(u"kolva_1_0_segmentation_multiline", u"\"a\",\"b\",\"c\",\"PDV1FK\",\"d\"",
               u"'" + pdvKey + u"','" + name + u"','" + value + u"'," + number(parent) + u"," + number(key), pending,
               changed);
    }
    std::shared_ptr<Pdv> newPdv(const std::u16string& pdvKey) {
        const auto made = Pdv::getInstance();
        made->setPDV_KEY(pdvKey);
        made->LOAD_PDV_GEN_DATA();
        return made;
    }
    // The rows of a table, with the original-state copies after them: key, copied key, pending, change, record.
    Texts state(const std::u16string& table, const std::u16string& key) {
        auto out = rows(u"select \"" + key + u"\", \"a\", \"pending\", \"_pc\", \"_rp\", \"cvp_operation_header\" from " +
                            table + u" order by \"" + key + u"\", \"pending\"",
                        6);
        const auto copies = rows(u"select \"" + key + u"\", \"_pc\" from " + table + u"_os order by \"" + key + u"\"", 2);
        out.insert(out.end(), copies.begin(), copies.end());
        return out;
    }
    Texts pendingRows(const std::u16string& table) {
        return rows(u"select \"a\", \"_pc\", \"cvp_operation_header\" from " + table + u" where \"pending\" = 1", 3);
    }
};

TEST_F(KolvaSegmentationTest, EveryFinderKeepsPendingRowsAndHidesRowsThatOnlyTheirOriginalStateNames) {
    pdv(1, u"0000000001");
    pdv(2, u"0000000002");
    segmentation(11, 1, u"0000000001");
    segmentation(12, 1, u"0000000003", /*pending=*/false, /*changed=*/true);  // hidden by its original state
    segmentation(13, 1, u"0000000001", /*pending=*/true, /*changed=*/true);
    segmentation(14, 2, u"0000000002");
    multiline(21, 1, u"0000000001", u"ZGC_X", u"01");
    multiline(22, 1, u"0000000001", u"ZGC_X", u"02", false, true);  // hidden
    multiline(23, 1, u"0000000001", u"ZGC_Y", u"01", true, true);
    multiline(24, 2, u"0000000002", u"ZGC_X", u"01");

    EXPECT_EQ(keysOf(Segmentation::findAll()), (std::vector<int64_t>{11, 13, 14})) << "not in the metadata, answered";
    EXPECT_EQ(keysOf(Segmentation::getSEGMENTATIONs_for_PDV(platform::box(int64_t{1}))), (std::vector<int64_t>{11, 13}));
    EXPECT_EQ(keysOf(Segmentation::getSEGMENTATIONs_for_PDV(platform::box(int64_t{3}))), std::vector<int64_t>{});
    EXPECT_EQ(keysOf(Segmentation::getSEGMENTATIONs_for_PDV(nullptr)), std::vector<int64_t>{}) << "an unset key";
    const auto shared = Segmentation::findByPrimaryKey(u"0000000001");
    ASSERT_TRUE(shared);
    EXPECT_TRUE(shared->surrogateKey() == 11 || shared->surrogateKey() == 13) << shared->surrogateKey();
    EXPECT_EQ(Segmentation::findByPrimaryKey(u"0000000002")->ZGC_TIPOESTAB(), u"01");
    EXPECT_EQ(Segmentation::findByPrimaryKey(u"0000000003"), nullptr) << "its only row is hidden";
    EXPECT_EQ(Segmentation::findByPrimaryKey(u"0000000009"), nullptr);
    EXPECT_EQ(Segmentation::findByPrimaryKey(u"%"), nullptr) << "a wildcard matches only itself";

    EXPECT_EQ(keysOf(Multiline::findAll()), (std::vector<int64_t>{21, 23, 24}));
    EXPECT_EQ(keysOf(Multiline::findByPDV_KEY(u"0000000001")), (std::vector<int64_t>{21, 23}));
    EXPECT_EQ(Multiline::findByPDV_KEY(u"0000000001", 1, 1)->size(), 1);
    EXPECT_EQ(keysOf(Multiline::findByPDV_KEY(u"0000000009")), std::vector<int64_t>{});
    EXPECT_EQ(keysOf(Multiline::findByATTRIB_NAME(u"ZGC_X")), (std::vector<int64_t>{21, 24}));
    EXPECT_EQ(keysOf(Multiline::findByATTRIB_VALUE(u"01")), (std::vector<int64_t>{21, 23, 24}));
    EXPECT_EQ(keysOf(Multiline::findByATTRIB_VALUE(u"0_")), std::vector<int64_t>{});
    EXPECT_EQ(keysOf(Multiline::getSEGMENTATIONMULTILINEs_for_PDV(platform::box(int64_t{1}))),
              (std::vector<int64_t>{21, 23}));
    const auto one = Multiline::findByPrimaryKey(u"0000000001", u"ZGC_Y", u"01");
    ASSERT_TRUE(one);
    EXPECT_EQ(one->surrogateKey(), 23);
    EXPECT_EQ(Multiline::findByPrimaryKey(u"0000000001", u"ZGC_X", u"02"), nullptr) << "hidden";
    EXPECT_EQ(Multiline::findByPrimaryKey(u"0000000002", u"ZGC_Y", u"01"), nullptr) << "every part must match";
    EXPECT_EQ(Multiline::findByPrimaryKey(u"0000000001", u"ZGC_X", u"03"), nullptr);
}

TEST_F(KolvaSegmentationTest, TheLoadIsAPendingCreateTheUpdateStoresEvenUnchangedAndDeleteIsRefused) {
    const auto parent = newPdv(u"0000012345");
    const auto made = std::dynamic_pointer_cast<Segmentation>(kids()[0].make());
    made->setPDV1(parent);
    EXPECT_EQ(made->PDV_KEY(), u"0000012345");
    made->LOAD_PDV_SEGMENTATION();
    EXPECT_EQ(pendingRows(u"kolva_1_0_segmentation"), (Texts{u"0000012345,C,(null)"}));
    EXPECT_EQ(made->getLastOperation(), u"create");

    pdv(1, u"0000000001");
    segmentation(900, 1, u"0000000001");
    const auto downloaded = Segmentation::find(900);
    ASSERT_TRUE(downloaded);
    const auto before = state(u"kolva_1_0_segmentation", u"j");
    for (const auto& row : {RowPtr(made), RowPtr(downloaded)})
        expectRefused([&] { row->delete_(); }, "delete");
    EXPECT_EQ(state(u"kolva_1_0_segmentation", u"j"), before);

    // Nothing changed, and still a pending update: the operation marks the row first.
    EXPECT_FALSE(downloaded->isDirty());
    downloaded->UPDATE_PDV_SEGMENTATION();
    EXPECT_EQ(downloaded->getLastOperation(), u"update");
    EXPECT_EQ(rows(u"select \"_pc\", \"cvp_operation_header\" from kolva_1_0_segmentation where \"j\" = 900 and "
                   u"\"pending\" = 1",
                   2),
              (Texts{u"U,(null)"}));
    EXPECT_EQ(rows(u"select \"_pc\", \"d\" from kolva_1_0_segmentation_os where \"j\" = 900", 2), (Texts{u"N,01"}))
        << "the downloaded state is kept beside the change";
    downloaded->setZGC_TIPOESTAB(u"07");
    downloaded->UPDATE_PDV_SEGMENTATION();
    EXPECT_EQ(Segmentation::find(900)->ZGC_TIPOESTAB(), u"07");
    EXPECT_EQ(Segmentation::find(900)->STSSERTAN(), std::nullopt);
}

TEST_F(KolvaSegmentationTest, TheMultiLineLoadRecordsItsNameBesideTheDefaultCreateAndUpdateIsRefused) {
    const auto parent = newPdv(u"0000012345");
    const auto loaded = Multiline::getInstance();
    loaded->setATTRIB_NAME(u"ZGC_EXTRA");
    loaded->setATTRIB_VALUE(u"01");
    loaded->setPDV1(parent);
    loaded->LOAD_PDV_SEGM_MULTILINE();
    const auto created = Multiline::getInstance();
    created->setATTRIB_NAME(u"ZGC_EXTRA");
    created->setATTRIB_VALUE(u"02");
    created->setPDV1(parent);
    created->CREATE_PDV_SEGM_MULTILINE();
    EXPECT_EQ(rows(u"select \"c\", \"_pc\", \"cvp_operation_header\" from kolva_1_0_segmentation_multiline where "
                   u"\"pending\" = 1 order by \"c\"",
                   3),
              (Texts{u"01,C," + std::u16string(kLoadRecord), u"02,C,(null)"}));
    EXPECT_EQ(loaded->getLastOperation(), u"LOAD_PDV_SEGM_MULTILINE");
    EXPECT_EQ(created->getLastOperation(), u"create");
    EXPECT_EQ(Multiline::find(loaded->surrogateKey())->getLastOperation(), u"LOAD_PDV_SEGM_MULTILINE")
        << "read back from the row";

    pdv(1, u"0000000001");
    multiline(900, 1, u"0000000001", u"ZGC_X", u"01");
    const auto downloaded = Multiline::find(900);
    const auto before = state(u"kolva_1_0_segmentation_multiline", u"d");
    for (const auto& row : {RowPtr(loaded), RowPtr(created), RowPtr(downloaded)}) {
        row->setAttributeString(Multiline::kIdATTRIB_VALUE, u"99");
        expectRefused([&] { row->update(); }, "update");
    }
    EXPECT_EQ(state(u"kolva_1_0_segmentation_multiline", u"d"), before);
}

TEST_F(KolvaSegmentationTest, TheMultiLineDeletesFlagWithdrawOrRecordAndPendingDeletionsAreStillFound) {
    pdv(1, u"0000000001");
    const auto parent = Pdv::find(1);
    const auto count = [&] { return rows(u"select count(*) from kolva_1_0_segmentation_multiline", 1)[0]; };
    const auto newRow = [&](const std::u16string& value) {
        const auto made = Multiline::getInstance();
        made->setATTRIB_NAME(u"ZGC_X");
        made->setATTRIB_VALUE(value);
        made->setPDV1Entity(parent);
        return made;
    };

    // Never stored: only flagged, nothing recorded.
    const auto unsaved = newRow(u"01");
    unsaved->DELETE_PDV_SEGM_MULTILINE();
    EXPECT_TRUE(unsaved->isDeleted());
    EXPECT_FALSE(unsaved->isNew());
    EXPECT_EQ(count(), u"0");

    // Created and not submitted since: the creation is withdrawn, by the operation and by delete alike.
    for (const bool plain : {false, true}) {
        const auto made = newRow(u"02");
        made->LOAD_PDV_SEGM_MULTILINE();
        const auto stored = Multiline::find(made->surrogateKey());
        if (plain)
            stored->delete_();
        else
            stored->DELETE_PDV_SEGM_MULTILINE();
        EXPECT_EQ(count(), u"0") << (plain ? "delete" : "DELETE_PDV_SEGM_MULTILINE");
    }

    // Created and submitted: a pending delete without a record.
    const auto submitted = newRow(u"03");
    submitted->CREATE_PDV_SEGM_MULTILINE();
    exec(u"update kolva_1_0_segmentation_multiline set \"_rp\" = \"_rc\"");
    Multiline::find(submitted->surrogateKey())->DELETE_PDV_SEGM_MULTILINE();
    EXPECT_EQ(pendingRows(u"kolva_1_0_segmentation_multiline"), (Texts{u"0000000001,D,(null)"}));

    // Downloaded: a pending delete beside the downloaded state; a second delete changes nothing.
    multiline(900, 1, u"0000000001", u"ZGC_X", u"09");
    const auto downloaded = Multiline::find(900);
    downloaded->DELETE_PDV_SEGM_MULTILINE();
    EXPECT_EQ(downloaded->getLastOperation(), u"delete");
    const auto deleted = state(u"kolva_1_0_segmentation_multiline", u"d");
    EXPECT_EQ(rows(u"select \"_pc\" from kolva_1_0_segmentation_multiline_os where \"d\" = 900", 1), (Texts{u"N"}));
    downloaded->delete_();
    Multiline::find(900)->delete_();
    Multiline::find(900)->DELETE_PDV_SEGM_MULTILINE();
    EXPECT_EQ(state(u"kolva_1_0_segmentation_multiline", u"d"), deleted);

    // The pending filter alone decides: the deletions are still found, and say so.
    const auto found = Multiline::findByPDV_KEY(u"0000000001");
    ASSERT_EQ(keysOf(found), sorted(std::vector<int64_t>{submitted->surrogateKey(), 900}));
    for (int32_t i = 0; i < found->size(); ++i) {
        const auto row = std::dynamic_pointer_cast<Multiline>(found->item(i));
        EXPECT_EQ(row->pendingChange(), u'D');
        EXPECT_TRUE(row->isDeletedOrPendingDelete());
    }
}

TEST_F(KolvaSegmentationTest, AMultiLineLoadWhoseRecordCannotBeWrittenLeavesNeitherRowNorRecord) {
    pdv(1, u"0000000001");
    const auto object = std::make_shared<RecordFailure>();
    object->initGenerated(Multiline::info());
    object->setAttributeString(Multiline::kIdATTRIB_NAME, u"ZGC_X");
    object->setAttributeString(Multiline::kIdATTRIB_VALUE, u"01");
    object->setParentLink(Multiline::kIdPDV1, Pdv::find(1), true);
    EXPECT_THROW(object->namedOperation(u"LOAD_PDV_SEGM_MULTILINE", nullptr, ZYRGeneratedEntityRBS::kOpCreate),
                 std::runtime_error);
    EXPECT_EQ(rows(u"select count(*) from kolva_1_0_segmentation_multiline", 1), (Texts{u"0"}));
    EXPECT_FALSE(object->pending());
    EXPECT_TRUE(object->isNew()) << "the object claims no row";

    // The same row through the class is stored with its record.
    const auto made = Multiline::getInstance();
    made->setATTRIB_NAME(u"ZGC_X");
    made->setATTRIB_VALUE(u"01");
    made->setPDV1Entity(Pdv::find(1));
    made->LOAD_PDV_SEGM_MULTILINE();
    EXPECT_EQ(pendingRows(u"kolva_1_0_segmentation_multiline"),
              (Texts{u"0000000001,C," + std::u16string(kLoadRecord)}));
}

TEST_F(KolvaSegmentationTest, SetPDV1CopiesTheKeyMarksWhatItShouldAndHoldsTheParentWeakly) {
    pdv(1, u"0000000001");
    pdv(2, u"0000000002");
    segmentation(11, 1, u"0000000001");
    multiline(11, 1, u"0000000001", u"ZGC_X", u"01");
    for (const Kid& k : kids()) {
        SCOPED_TRACE(k.name);
        const auto first = Pdv::find(1);
        const auto second = Pdv::find(2);
        const auto row =
            std::dynamic_pointer_cast<Row>(objectlayer::generated::find(k.info(), platform::box(int64_t{11})));
        ASSERT_TRUE(row);
        row->setAttributeString(k.copyId, u"viejo");
        row->setIsDirty(false);

        // The first parent, from the parent's side: the child stays clean, the parent too.
        row->setParentLink(k.roleId, first, /*fromParent=*/true);
        EXPECT_FALSE(row->isDirty());
        EXPECT_FALSE(first->isDirty());
        EXPECT_EQ(row->getAttributeString(k.copyId), u"0000000001");
        EXPECT_EQ(fkOf(*row, k.fkId), 1);
        EXPECT_TRUE(row->getAttributeBoolean(k.validId));

        // Another parent by setPDV1: the child and the new parent are marked, key and foreign key copied.
        row->setParentLink(k.roleId, second, /*fromParent=*/false);
        EXPECT_TRUE(row->isDirty());
        EXPECT_TRUE(second->isDirty());
        EXPECT_EQ(row->getAttributeString(k.copyId), u"0000000002");
        EXPECT_EQ(fkOf(*row, k.fkId), 2);
        EXPECT_EQ(row->parentOf(k.roleId), second);

        // The same parent again leaves a clean child clean.
        row->setIsDirty(false);
        row->setParentLink(k.roleId, second, false);
        EXPECT_FALSE(row->isDirty()) << "the same point of sale again";

        // Nil clears the foreign key and keeps the copied key.
        row->setParentLink(k.roleId, nullptr, false);
        EXPECT_EQ(row->getAttributeNullableLong(k.fkId), nullptr);
        EXPECT_EQ(row->getAttributeString(k.copyId), u"0000000002");

        // Weak: a released point of sale is looked up again from PDV1FK, never left dangling.
        const auto again =
            std::dynamic_pointer_cast<Row>(objectlayer::generated::find(k.info(), platform::box(int64_t{11})));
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
    }

    // A foreign key that names no point of sale resolves to nil and is not looked up again until the links are
    // cleared.
    segmentation(12, 77, u"0000000077");
    multiline(12, 77, u"0000000077", u"ZGC_X", u"01");
    for (const Kid& k : kids()) {
        SCOPED_TRACE(k.name);
        const auto orphan =
            std::dynamic_pointer_cast<Row>(objectlayer::generated::find(k.info(), platform::box(int64_t{12})));
        ASSERT_TRUE(orphan);
        EXPECT_EQ(orphan->parentOf(k.roleId), nullptr);
        pdv(77, u"0000000077");
        EXPECT_EQ(orphan->parentOf(k.roleId), nullptr) << "not looked up again";
        orphan->clearRelationshipObjects();
        EXPECT_FALSE(orphan->getAttributeBoolean(k.validId));
        ASSERT_TRUE(orphan->parentOf(k.roleId));
        exec(u"delete from kolva_1_0_pdv where \"i\" = 77");
    }

    // The typed members copy the point of sale's key into PDV_KEY.
    const auto second = Pdv::find(2);
    const auto segmentation = Segmentation::find(11);
    segmentation->setPDV1Entity(second);
    EXPECT_EQ(segmentation->PDV_KEY(), u"0000000002");
    EXPECT_FALSE(second->isDirty()) << "setPDV1Entity leaves the point of sale clean";
    EXPECT_EQ(segmentation->PDV1Entity(), second);
    const auto multi = Multiline::find(11);
    multi->setPDV1(second);
    EXPECT_EQ(multi->PDV_KEY(), u"0000000002");
    EXPECT_TRUE(second->isDirty()) << "setPDV1 marks the point of sale";
    multi->setPDV1(nullptr);
    EXPECT_EQ(multi->PDV1FK(), nullptr);
    EXPECT_EQ(multi->PDV_KEY(), u"0000000002") << "nil keeps the key";
}

TEST_F(KolvaSegmentationTest, APointOfSaleWithItsSegmentationIsSavedSubmittedAndWithdrawnWithIt) {
    // The segmentation screen: the answers stored, then the point of sale's own update, over children whose delete
    // or update the model refuses.
    pdv(1, u"0000000001");
    segmentation(11, 1, u"0000000001");
    multiline(21, 1, u"0000000001", u"ZGC_X", u"01");
    const auto downloaded = Pdv::find(1);
    ASSERT_EQ(downloaded->SEGMENTATIONs()->size(), 1);
    ASSERT_EQ(downloaded->SEGMENTATIONMULTILINEs()->size(), 1);
    const auto answers = Segmentation::find(11);
    answers->setZGC_OPB(u"O");
    answers->setPDV1(downloaded);
    answers->UPDATE_PDV_SEGMENTATION();
    EXPECT_NO_THROW(downloaded->UPDATE_PDV_GEN_DATA());
    EXPECT_NO_THROW(downloaded->submitPending());
    EXPECT_EQ(rows(u"select \"_pc\", \"e\" from kolva_1_0_segmentation where \"pending\" = 1 and \"_rp\" = \"_rc\"", 2),
              (Texts{u"U,O"}))
        << "submitted with its point of sale";
    EXPECT_EQ(rows(u"select \"pending\", \"_pc\" from kolva_1_0_segmentation_multiline where \"d\" = 21", 2),
              (Texts{u"0,N"}))
        << "the unchanged answer stays as downloaded";

    // The on-demand download of a new point of sale, withdrawn with its load requests.
    const auto made = newPdv(u"0000099999");
    const auto segment = std::dynamic_pointer_cast<Segmentation>(kids()[0].make());
    segment->setPDV1(made);
    segment->LOAD_PDV_SEGMENTATION();
    const auto line = Multiline::getInstance();
    line->setATTRIB_NAME(u"ZGC_X");
    line->setATTRIB_VALUE(u"01");
    line->setPDV1(made);
    line->LOAD_PDV_SEGM_MULTILINE();
    made->cancelPending();
    for (const Kid& k : kids()) {
        EXPECT_EQ(rows(u"select count(*) from " + k.table + u" where \"a\" = '0000099999'", 1), (Texts{u"0"}))
            << k.name << ": withdrawn with its point of sale";
    }
}

TEST_F(KolvaSegmentationTest, ThePointOfSaleListsBothAndTheChangedRowsSurviveReopeningAndJson) {
    pdv(1, u"0000000001");
    segmentation(11, 1, u"0000000001");
    multiline(21, 1, u"0000000001", u"ZGC_X", u"01");
    multiline(22, 1, u"0000000001", u"ZGC_X", u"02");
    const auto parent = Pdv::find(1);
    ASSERT_TRUE(parent);
    EXPECT_EQ(keysOf(parent->SEGMENTATIONs()), (std::vector<int64_t>{11}));
    EXPECT_EQ(keysOf(parent->SEGMENTATIONMULTILINEs()), (std::vector<int64_t>{21, 22}));
    EXPECT_EQ(std::dynamic_pointer_cast<Multiline>(parent->SEGMENTATIONMULTILINEs()->item(0))->PDV1(), parent);

    // The user's answers: one attribute changed, one value removed and one added, on the downloaded rows.
    const auto segmentation = Segmentation::find(11);
    segmentation->setZGC_SGNIVELIMG(u"B");
    segmentation->setSTSSERTAN(u"Servicio");
    segmentation->UPDATE_PDV_SEGMENTATION();
    Multiline::find(22)->DELETE_PDV_SEGM_MULTILINE();
    const auto added = Multiline::getInstance();
    added->setATTRIB_NAME(u"ZGC_X");
    added->setATTRIB_VALUE(u"03");
    added->setPDV1(parent);
    added->LOAD_PDV_SEGM_MULTILINE();
    const auto table = state(u"kolva_1_0_segmentation", u"j");
    const auto multiTable = state(u"kolva_1_0_segmentation_multiline", u"d");

    const auto reopened = family::reopenFile(*db_);
    EXPECT_EQ(state(u"kolva_1_0_segmentation", u"j"), table);
    EXPECT_EQ(state(u"kolva_1_0_segmentation_multiline", u"d"), multiTable);
    const auto back = Segmentation::findByPrimaryKey(u"0000000001");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->ZGC_SGNIVELIMG(), u"B");
    EXPECT_EQ(back->STSSERTAN(), u"Servicio");
    EXPECT_EQ(back->pendingChange(), u'U');
    const auto lines = Multiline::findByPDV_KEY(u"0000000001");
    EXPECT_EQ(keysOf(lines), sorted(std::vector<int64_t>{21, 22, added->surrogateKey()}));
    for (int32_t i = 0; i < lines->size(); ++i) {
        const auto line = std::dynamic_pointer_cast<Multiline>(lines->item(i));
        const char16_t expected = line->surrogateKey() == 21 ? u'N' : line->surrogateKey() == 22 ? u'D' : u'C';
        EXPECT_EQ(line->pendingChange(), expected) << line->surrogateKey();
    }
    EXPECT_EQ(Multiline::findByPrimaryKey(u"0000000001", u"ZGC_X", u"03")->getLastOperation(),
              u"LOAD_PDV_SEGM_MULTILINE");

    for (const Kid& k : kids()) {
        SCOPED_TRACE(k.name);
        const auto list = objectlayer::generated::findAll(k.info(), 0, objectlayer::kGeneratedTakeAll);
        const auto json = objectlayer::generated::toJSONList(k.info(), list);
        ASSERT_EQ(json->size(), list->size());
        const auto copy = objectlayer::generated::fromJSONList(k.info(), json);
        ASSERT_EQ(copy->size(), list->size());
        for (int32_t i = 0; i < list->size(); ++i) {
            const auto row = std::dynamic_pointer_cast<Row>(list->item(i));
            const auto same = std::dynamic_pointer_cast<Row>(copy->item(i));
            EXPECT_EQ(same->_pk(), row->_pk());
            EXPECT_EQ(same->getAttributeString(k.copyId), row->getAttributeString(k.copyId));
            EXPECT_EQ(fkOf(*same, k.fkId), fkOf(*row, k.fkId));
            EXPECT_EQ(same->pendingChange(), row->pendingChange());
        }
    }
}

}  // namespace
}  // namespace kolva::testing::segmentation
