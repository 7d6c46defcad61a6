// Helpers of the KOLVA family tests: numbers as the object layer writes them, sorted lists, the outcome of an operation
// that must fail, the values of an object list, wide parameter values, reopening the test's file, and the
// operation-replay rows a synchronisation uploaded.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "objectlayer/persistence/ZYRGeneratedClass.h"
#include "objectlayer/query/ZYRAttributeTest.h"
#include "objectlayer/query/ZYRQuery.h"
#include "objectlayer/query/ZYRQueryModel.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "packages/kolva/ZYR_KOLVAKOLVADB.h"
#include "packages/support/PackageDatabaseFixture.h"
#include "packages/support/PackageSyncSupport.h"
#include "platform/core/Exception.h"
#include "platform/core/Object.h"

namespace kolva::testing::family {

// A key as the object layer writes it into texts (records, messages).
inline std::u16string number(int64_t value) {
    return platform::NumberBox::fromInt64(value)->description();
}

template <typename T>
std::vector<T> sorted(std::vector<T> items) {
    std::sort(items.begin(), items.end());
    return items;
}

// The persistence error code an operation raises; 0 when it passes.
inline int32_t errorCodeOf(const std::function<void()>& operation) {
    try {
        operation();
    } catch (const objectlayer::ZYRPersistenceException& error) {
        return error.errorCode();
    }
    return 0;
}

// The unrecognised-operation error of a plain operation the model refuses.
inline void expectRefused(const std::function<void()>& operation, const std::string& what) {
    try {
        operation();
        ADD_FAILURE() << what << " must be refused";
    } catch (const platform::Exception& error) {
        EXPECT_EQ(error.name(), u"InvalidArgumentException") << what;
    }
}

// What the getter answers for each object of the list, in list order.
template <typename T, typename V>
std::vector<V> values(const objectlayer::generated::ObjectListPtr& list, V (T::*getter)()) {
    std::vector<V> out;
    for (int32_t i = 0; list && i < list->size(); ++i)
        out.push_back((*std::dynamic_pointer_cast<T>(list->item(i)).*getter)());
    return out;
}

// The query of a text's lines: those of the text id, in the order of their IND.
inline objectlayer::ZYRQuery::Ptr linesOfText(const std::u16string& textId) {
    auto query = objectlayer::ZYRQuery::getInstance();
    query->setTestCriteria(objectlayer::ZYRAttributeTest::equal(u"TEXTID", platform::box(textId)));
    auto order = objectlayer::ZYRSortCriteria::getInstance();
    order->add(objectlayer::ZYRAttributeSort::ascending(u"IND"));
    query->setSortCriteria(order);
    return query;
}

// A text of `length` characters, some beyond ASCII, so that a column's width in bytes matters.
inline std::u16string valueOfLength(std::size_t length) {
    const std::u16string pattern = u"ZONA\u00d1o-\u20ac";
    std::u16string out;
    while (out.size() < length)
        out += pattern[out.size() % pattern.size()];
    return out;
}

// Closes the test's database and opens its file again through a new package database object for `user`, as the
// application does after a restart, flushing to storage as the closed one did. With the fixture's stand-in key
// counters the new object's key sources count on from them, installed before the file opens as the fixture installs
// its own. The caller keeps the answer alive for as long as it reads through it.
inline std::shared_ptr<ZYR_KOLVAKOLVADB> reopenFile(ZYR_KOLVAKOLVADB& db, const std::u16string& user = u"alice",
                                                    int64_t* nextServerId = nullptr, int64_t* nextLocalId = nullptr) {
    const bool flush = db.getConnectionProfile()->getFlushForTesting();
    db.closeConnection();
    const auto reopened = std::make_shared<ZYR_KOLVAKOLVADB>(ZYR_KOLVAKOLVADB::Token{});
    reopened->getConnectionProfile()->setFlushForTesting(flush);
    reopened->getSynchronizationProfile()->setUser(user);
    if (nextServerId && nextLocalId)
        reopened->delegate()->setKeySources([nextServerId] { return ++*nextServerId; },
                                            [nextLocalId] { return ++*nextLocalId; });
    reopened->createDatabase();
    reopened->delegate();
    return reopened;
}

// Gives the database a personalisation whose PK_USERID is `userId`, the value an unset parameter answers.
inline void personaliseAs(ZYR_KOLVAKOLVADB& db, const std::u16string& userId) {
    const auto personalisation = std::make_shared<packagetest::FixedPersonalisation>();
    personalisation->userId = userId;
    db.delegate()->setPersonalizationParameters(personalisation);
}

// Saves `value` as the synchronisation parameter of each root in turn, for the database's present user.
template <class... Roots>
void saveParameters(const std::u16string& value) {
    const auto save = [&](const auto& parameters) {
        parameters->setSyncpUserid(value);
        parameters->save();
    };
    (save(Roots::getSynchronizationParameters()), ...);
}

// The tables of the points of sale's synchronisation group (SyncGrpPdvData) as its publication lists them.
inline const std::vector<std::string>& pdvDataTables() {
    static const std::vector<std::string> tables = {"kolva_1_0_pdv_head",          "kolva_1_0_segmentation_multiline",
                                                    "kolva_1_0_origins",           "kolva_1_0_pdv_vol_pot_comp",
                                                    "kolva_1_0_other_data",        "kolva_1_0_pdv_vol_pot_own",
                                                    "kolva_1_0_pdv_comm_cond",     "kolva_1_0_status",
                                                    "kolva_1_0_pdv_address",       "kolva_1_0_pdv_reseller",
                                                    "kolva_1_0_pdv_volcat_acum",   "kolva_1_0_segmentation",
                                                    "kolva_1_0_requestor",         "kolva_1_0_pdv",
                                                    "kolva_1_0_pdv_comment",       "kolva_1_0_pdv_contact_person",
                                                    "kolva_1_0_changelogimpl",     "kolva_1_0_logrecordimpl",
                                                    "kolva_1_0_operationreplay",   "zyr_sis_subscription",
                                                    "kolva_1_0_packageproperties", "kolva_1_0_pdv_pull_pq",
                                                    "kolva_1_0_pdv_head_pull_pq",  "kolva_1_0_keygenerator"};
    return tables;
}

// The operation-replay rows, "operation key; " each, for failure messages.
inline std::string replayList(const std::vector<packagetest::ReplayRecord>& replays) {
    std::string out;
    for (const packagetest::ReplayRecord& replay : replays)
        out += replay.operation + " " + replay.entityKey + "; ";
    return out;
}

// Whether one of the rows replays the operation on the object of that key.
inline bool hasReplay(const std::vector<packagetest::ReplayRecord>& replays, std::string_view operation,
                      std::string_view entityKey) {
    return std::any_of(replays.begin(), replays.end(), [&](const packagetest::ReplayRecord& replay) {
        return replay.operation == operation && replay.entityKey == entityKey;
    });
}

// The rows that carry the named operation's record: its own row, or a parent's whose parameters hold it (a root
// submits its pending children with it).
inline std::vector<const packagetest::ReplayRecord*> replaysCarrying(
    const std::vector<packagetest::ReplayRecord>& replays, std::string_view operation) {
    std::vector<const packagetest::ReplayRecord*> out;
    for (const packagetest::ReplayRecord& replay : replays) {
        if (replay.operation == operation || replay.parametersText.find(operation) != std::string::npos)
            out.push_back(&replay);
    }
    return out;
}

// A text operation's record went up, in its own row or in its parent's, with its IM_TEXT parameter and `text` in it.
inline void expectTextRecordUploaded(const std::vector<packagetest::ReplayRecord>& replays, std::string_view operation,
                                     std::string_view text) {
    const auto carrying = replaysCarrying(replays, operation);
    for (const packagetest::ReplayRecord* replay : carrying) {
        EXPECT_NE(replay->parametersText.find("IM_TEXT"), std::string::npos) << replay->parametersText;
        EXPECT_NE(replay->parametersText.find(text), std::string::npos) << replay->parametersText;
    }
    EXPECT_FALSE(carrying.empty()) << operation << " went up in no row: " << replayList(replays);
}

}  // namespace kolva::testing::family
