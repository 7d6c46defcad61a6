// Completion of the operation replay rows after an exchange, and the count that tells whether replay operations
// still wait for upload.
#include "objectlayer/db/ZYRAbstractDBRBS.h"
#include "objectlayer/db/ZYRClassDelegate.h"
#include "objectlayer/db/ZYRConnectionProfile.h"
#include "objectlayer/db/ZYRConnectionWrapper.h"
#include "objectlayer/db/ZYRDatabaseDelegate.h"
#include "objectlayer/db/ZYRDatabaseShared.h"
#include "objectlayer/db/ZYRLocalStorage.h"
#include "objectlayer/db/ZYRLocalTransaction.h"
#include "objectlayer/db/ZYRPackageGuards.h"
#include "objectlayer/db/ZYRResultSetWrapper.h"
#include "objectlayer/db/ZYRStatementWrapper.h"
#include "objectlayer/db/sync/ZYRReplayFinisher.h"
#include "objectlayer/query/metadata/ZYRAttributeMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYRDatabaseMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYREntityMetaDataRBS.h"
#include "objectlayer/trace/ZYRCFSCTrace.h"
#include "objectlayer/trace/ZYRSqlTrace.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "objectlayer/util/ZYRReadWriteLock.h"
#include "platform/core/Exception.h"
#include "platform/core/Format.h"
#include "platform/text/Utf.h"

namespace objectlayer {

namespace {

constexpr std::u16string_view kReplayEntity = u"OperationReplay";
constexpr std::u16string_view kReplayPublication = u"operationReplay";
constexpr std::u16string_view kDeletedReplayRowCount = u"deletedReplayRowCount";
constexpr std::u16string_view kSystemGroup = u"system";
// The class delegate's component ends with "_rs" after the entity name.
constexpr size_t kComponentSuffixLength = 3;

using db_shared::describeCurrent;

// At most this much of the server's text goes into an error.
constexpr size_t kServerTextShown = 200;

std::u16string replayRowFailure(const ZYRReplayRow& row, const std::u16string& operation,
                                const std::optional<std::u16string>& reason) {
    std::u16string sent = row.parameters.value_or(u"(null)");
    if (sent.size() > kServerTextShown) {
        size_t cut = kServerTextShown;
        if (sent[cut - 1] >= 0xD800 && sent[cut - 1] <= 0xDBFF)
            --cut;  // never half a character
        sent = sent.substr(0, cut) + u"...";
    }
    return platform::format(
        u"replay row %@ (component %@, operation %@) could not be finished: %@; the server sent: %@",
        platform::u16(std::to_string(row.id)), row.component, operation.empty() ? std::u16string(u"(none)") : operation,
        reason.value_or(u"(null)"), sent);
}

std::u16string columnOf(const ZYREntityMetaDataRBS& entity, std::u16string_view attribute) {
    const auto found = entity.tryGetAttribute(attribute);
    return found ? found->column().value_or(u"") : std::u16string();
}

}  // namespace

void ZYRDatabaseDelegate::operationReplayFinish(const std::u16string& groups) {
    const auto db = database();
    const auto metadata = db->metaData();
    const auto replay = entityNamed(kReplayEntity);
    if (!replay)
        return;
    const auto idAttribute = replay->keyList() && replay->keyList()->size() > 0
                                 ? std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(replay->keyList()->item(0))
                                 : nullptr;
    if (!idAttribute)
        return;
    const std::u16string table = quotedStringFor(replay->table().value_or(u""));
    const std::u16string idColumn = quotedStringFor(idAttribute->column().value_or(u""));

    const auto transaction = beginTransaction();
    try {
        auto wrapper = getConnectionWrapper();
        package_guards::PooledConnection pooled(wrapper);
        std::vector<ZYRReplayRow> completed;
        std::vector<std::u16string> operations;  // of each completed row, for an error that names it
        {
            // The server's error text, when the replay entity keeps it, tells a failed replay from a good one.
            const std::u16string exceptionColumn = columnOf(*replay, u"exception");
            const std::u16string operationColumn = columnOf(*replay, u"operation");
            const auto statement = wrapper->prepareStatement(platform::format(
                u"select %@, %@, %@%@%@ from %@ where %@ = 1", idColumn,
                quotedStringFor(columnOf(*replay, u"component")), quotedStringFor(columnOf(*replay, u"parameters")),
                exceptionColumn.empty() ? std::u16string() : u", " + quotedStringFor(exceptionColumn),
                operationColumn.empty() ? std::u16string() : u", " + quotedStringFor(operationColumn), table,
                quotedStringFor(columnOf(*replay, u"completed"))));
            package_guards::Closer<ZYRStatementWrapper> closeStatement(statement);
            const auto rows = statement->executeQuery();
            package_guards::Closer<ZYRResultSetWrapper> closeRows(rows);
            while (rows->next()) {
                completed.push_back(
                    {rows->getLong(1, u"id"), rows->getString(2, u"component").value_or(u""),
                     rows->getString(3, u"parameters"),
                     exceptionColumn.empty() ? std::nullopt : rows->getNullableString(4, u"exception")});
                operations.push_back(
                    operationColumn.empty()
                        ? std::u16string()
                        : rows->getNullableString(exceptionColumn.empty() ? 4 : 5, u"operation").value_or(u""));
            }
        }
        const auto names = ZYRStringList::split(groups, u",");
        const auto synchronised = [&](const std::u16string& group) {
            if (group == kSystemGroup)
                return true;
            for (int32_t i = 0; i < names->size(); ++i) {
                if (names->item(i) == group)
                    return true;
            }
            return false;
        };
        int32_t finished = 0;
        for (size_t at = 0; at < completed.size(); ++at) {
            const ZYRReplayRow& row = completed[at];
            if (row.component == metadata->databaseName()) {
                // A marker row of asynchronous replay: nothing to apply.
                const auto remove = wrapper->prepareStatement(
                    platform::format(u"delete from %@ where %@ = ?", table, idColumn));
                package_guards::Closer<ZYRStatementWrapper> closeRemove(remove);
                remove->setLong(1, u"id", row.id);
                remove->executeDelete(false);
                ++finished;
                continue;
            }
            const size_t dot = row.component.rfind(u'.');
            std::u16string entityName = dot == std::u16string::npos ? row.component : row.component.substr(dot + 1);
            if (entityName.size() < kComponentSuffixLength)
                continue;
            entityName.resize(entityName.size() - kComponentSuffixLength);
            const auto classDelegate = getDelegate(entityName);
            const auto entity = classDelegate ? std::dynamic_pointer_cast<ZYREntityMetaDataRBS>(classDelegate->metaData())
                                              : nullptr;
            auto* finisher = dynamic_cast<ZYRReplayFinisher*>(classDelegate.get());
            if (!entity || !finisher || !synchronised(entity->synchronizationGroup().value_or(u"")))
                continue;
            try {
                finisher->finishRbsReplayInternal(*wrapper, row);
            } catch (const ZYRPersistenceException& failure) {
                // Every row of this call is rolled back and the group fails until the row can be finished: the
                // error names the row and what the server sent, so that someone can act on it.
                throw ZYRPersistenceException(failure.errorCode(),
                                              replayRowFailure(row, operations[at], failure.reason()), std::nullopt,
                                              std::current_exception());
            } catch (const ZYRBaseException& failure) {
                // A failure of another family (a result the parser refuses) stays outside the persistence
                // family, so that the synchronisation reports it as such (23300, the failed status).
                throw ZYRBaseException(failure.errorCode(), replayRowFailure(row, operations[at], failure.reason()),
                                       std::nullopt, std::current_exception());
            }
            ++finished;
        }
        setDeletedReplayRowCount(finished);
        transaction->commit();
    } catch (...) {
        // Any failure: the cleanup here runs, and the failure goes on as it came.
        ZYRCFSCTrace::logError(
            platform::format(u"ZYRPersistenceException from %@: -- %@", u"operationReplayFinish", describeCurrent()));
        try {
            transaction->rollback();
        } catch (...) {
            // The first failure is the one reported.
        }
        throw;
    }
}

bool ZYRDatabaseDelegate::isReplayQueueEmpty() {
    const auto db = database();
    const auto lock = db->dblock();
    lock->readLock();
    struct Unlock {
        std::shared_ptr<ZYRReadWriteLockManager> lock;
        ~Unlock() { lock->unlock(); }
    } unlock{lock};
    try {
        auto wrapper = getConnectionWrapper();
        package_guards::PooledConnection pooled(wrapper);
        auto* cv = dynamic_cast<ZYRConnectionWrapperCV*>(wrapper.get());
        const int32_t rows = cv ? cv->countUploadRows(std::u16string(kReplayPublication)) : 0;
        return rows - getDeletedReplayRowCount() <= 0;
    } catch (...) {
        // Not swallowed: the failure is traced and raised again as this operation's.
        const std::u16string text =
            platform::format(u"ZYRPersistenceException from %@: -- %@", u"isReplayQueueEmpty", describeCurrent());
        ZYRCFSCTrace::logError(text);
        ZYRSqlTrace::traceErrorAndRethrow(connectionProfile(), std::current_exception(), u"%@", text);
    }
}

int32_t ZYRDatabaseDelegate::getDeletedReplayRowCount() {
    const auto variable = localStorage()->getLocalVariable(kDeletedReplayRowCount);
    if (!variable || !variable->varValue())
        return 0;
    try {
        return std::stoi(platform::u8(*variable->varValue()));
    } catch (const std::exception&) {
        return 0;  // a stored value that is not a number counts as none
    }
}

void ZYRDatabaseDelegate::setDeletedReplayRowCount(int32_t count) {
    localStorage()->setLocalVariable(
        *ZYRLocalVariable::getInstance(std::u16string(kDeletedReplayRowCount), platform::format(u"%d", count)));
}

}  // namespace objectlayer
