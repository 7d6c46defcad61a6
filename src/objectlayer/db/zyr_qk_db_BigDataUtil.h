// zyr_qk_db_BigDataUtil: what the large-binary and large-string streams share. Class operations only, no state:
// the binding check of a handle, the statement texts that select or update an attribute's value or length column
// (the owner's row addressed by its key columns and its pending flag), the binding of those values, the one-row
// cursor a stream reads or writes through (taking the package lock for the stream's open life), the stored length and
// null state, and turning a downloaded owner into a pending one before it is written.
//
// Errors (see each operation): ZYRObjectNotSavedException 22600 for an unbound handle; 3222 opening; 3034 (cause
// 3033 or the failure) for the length; ZYRObjectNotFoundException 3006 for a missing row in the null test; the
// owner's own 22400 when its row is gone. Only platform exceptions are wrapped; the wrapping keeps the cause.
// Threads: every operation runs on the calling thread, on its pooled connection of the owner's package.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "objectlayer/db/ZYRBigData.h"

namespace objectlayer {

class ZYRConnectionWrapper;

class zyr_qk_db_BigDataUtil {
  public:
    static constexpr int32_t kErrOpen = 3222;
    static constexpr int32_t kErrLength = 3034;
    static constexpr int32_t kErrNoLengthRow = 3033;
    static constexpr int32_t kErrNoRow = 3006;

    zyr_qk_db_BigDataUtil() = delete;

    // Throws ZYRObjectNotSavedException 22600 unless the handle has a package, a saved owner and an attribute name;
    // then has the owner check that its row still exists (its 22400 passes through).
    static void checkIfInitialized(const ZYRBigData& handle);

    // "select <column> from <table>[_os ]<where>", lower case; <column> is "<attributeName>_length" or the value
    // column. Throws ZYRNoSuchAttributeException 22100 for an unknown attribute.
    static std::u16string constructReadQuery(bool lengthColumn, const ZYREntityMetaDataRBS& entity,
                                             std::u16string_view attributeName, bool ownTable);
    // "update <table> set <column>=<value><where>", lower case; the length column and the value text are quoted
    // as the column kind requires (only the length form is used).
    static std::u16string constructUpdateQuery(bool lengthColumn, std::u16string_view value,
                                               const ZYREntityMetaDataRBS& entity, std::u16string_view attributeName);
    // "update <table> set "<value column>"=?<where>", lower case: the whole value as parameter 1, the row's key and
    // pending flag from parameter 2 on.
    static std::u16string constructValueUpdateQuery(const ZYREntityMetaDataRBS& entity,
                                                    std::u16string_view attributeName);
    // " where "k1"=? and "k2"=?[ and "pending"=?]".
    static std::u16string whereClause(const ZYREntityMetaDataRBS& entity);
    // Binds the owner's key values from offset + 1 on, then the pending flag (the owner's current value when
    // `pending`, else false) when the entity has one.
    static void bindValueToStatement(ZYRStatementWrapper& statement, int32_t offset, const ZYRBigDataOwner& owner,
                                     bool pending);

    // The cursor on the owner's row (before it), its value as column 1. Takes the package's read lock (forRead) or
    // write lock and leaves it held for the caller, who gives it back with unlock() when the stream closes. On any
    // failure nothing is held: the handle is marked closed with length and position 0 and 3222 "open operation
    // exception" is raised with the cause. A missing handle or connection: 3222 "exception at open, either bigClass
    // or qkConn is null". Binding-check failures pass through.
    static std::shared_ptr<ZYRResultSetWrapper> open(bool forRead, ZYRBigData* handle,
                                                     const std::shared_ptr<ZYRConnectionWrapper>& connection);
    // The stored length (-1 for null). 3034 "exception at length for bigstring" with the cause (3033 "unable to find
    // record length" when the row is missing).
    static int64_t length(const ZYRBigData& handle);
    // Stores the length in the owner's length column, committing unless a package transaction is active. 3034 with
    // the cause (3201 when no row was changed).
    static void updateLengthDB(const ZYRBigData& handle, int64_t length);
    static bool isNull(const ZYRBigData& handle) { return isNull(handle, false); }
    // With checkPending and the handle's "pending" parameter set for an owner that is not pending, the value is looked
    // up in the original-state table. ZYRObjectNotFoundException 3006 when there is no row.
    static bool isNull(const ZYRBigData& handle, bool checkPending);
    // With allowPendingState and an owner that is not pending: the owner becomes pending (ZYRBigDataOwner::
    // becomePending).
    static void updateMBOIfNeeded(const ZYRBigData& handle, bool allowPendingState);
};

}  // namespace objectlayer
