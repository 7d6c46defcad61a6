// The runtime base of a package's generated log-record entity ("LogRecordImpl"), and the log-record lookups
// (also those of every generated row's getLogRecords(), declared in ZYRGeneratedEntity.h).
//
// A log-record entity is a replicated entity without an operation record and without named operations: its
// plain create, update and delete are the template's, its last operation follows its pending change. Its typed
// accessors are generated from the model and, since their signatures are ZYRLogRecord's, implement that interface
// for the package's logger.
//
// Order of records: newest request first. Request ids are decimal numbers written as text, so they are compared
// as numbers (a text order would put "9" before "10"); texts that are not numbers follow, in text order.
//
// Errors: the class delegate's and the database's exceptions pass unchanged; a package without a log-record
// class raises ZYRPersistenceException kErrNoLogRecords from getLogRecords().
// Threads: as every generated class: an object belongs to one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "objectlayer/persistence/ZYRGeneratedEntity.h"
#include "objectlayer/trace/ZYRLogger.h"

namespace objectlayer {

namespace generated {

// The name under which a package registers its log-record class.
inline constexpr std::u16string_view kLogRecordEntity = u"LogRecordImpl";
inline constexpr int32_t kErrNoLogRecords = 21999;

// Sorts the records by their "requestId", newest first (the order above).
void sortByRequestIdDescending(ZYRObjectList& records);
// The log records of one row: "component" equal to the entity name and "entityKey" to the key text, in the order
// above; an empty list when there are none.
ObjectListPtr findByEntity(const ZYRGeneratedClass& logRecordClass, const std::u16string& entity,
                           const std::u16string& key);

}  // namespace generated

template <typename Self>
class ZYRGeneratedLogRecord : public ZYRGeneratedEntityRBS, public ZYRLogRecord, public ZYRGeneratedPendingStatics<Self> {
  public:
    // ZYRLogRecord's save is the entity's.
    void save() override { ZYRGeneratedEntityRBS::save(); }

    static std::shared_ptr<Self> find(int64_t key) {
        return std::dynamic_pointer_cast<Self>(generated::find(Self::info(), platform::box(key)));
    }
    static std::shared_ptr<Self> load(int64_t key) {
        return std::dynamic_pointer_cast<Self>(generated::load(Self::info(), platform::box(key)));
    }
    static generated::ObjectListPtr findWithQuery(const std::shared_ptr<ZYRQuery>& query) {
        return generated::findWithQuery(Self::info(), query);
    }
    static int32_t getSize(const std::shared_ptr<ZYRQuery>& query) { return generated::getSize(Self::info(), query); }
    static generated::ObjectListPtr findByEntity(const std::u16string& entity, const std::u16string& key) {
        return generated::findByEntity(Self::info(), entity, key);
    }
};

}  // namespace objectlayer
