// The runtime base of a package's generated change-log entity ("ChangeLogImpl"): rows that the server sends with
// the synchronisation to tell the device which rows of which entity it changed. The table is client-only and keeps
// no pending state, so its class delegate is a local-entity delegate. The key has two parts (entity id, surrogate
// key), given as the package's generated key structure ("ChangeLogKey"); both key setters mark the row new.
//
// deleteChangeLogs empties the table under the package's write lock: in a transaction of its own, committed when
// the statement ran and rolled back when it failed, or, when the calling thread already has a transaction open,
// inside that one, which it neither commits, rolls back nor ends. The connection hold it took and the lock are
// given back on every path; a failure is raised to the caller.
//
// Errors: the class delegate's and the database's exceptions pass unchanged.
// Threads: deleteChangeLogs from any thread; an object belongs to one thread at a time.
#pragma once

#include <cstdint>
#include <memory>

#include "objectlayer/persistence/ZYRGeneratedEntity.h"

namespace objectlayer {

namespace generated {
// The row of the key structure's values (in the key's attribute order), or nullptr; traced as "find".
std::shared_ptr<ZYRAbstractLocalEntity> findByKey(const ZYRGeneratedClass& info,
                                                  const std::shared_ptr<ZYRAbstractStructure>& key);
// The row of the key structure; ZYRObjectNotFoundException 22400 when there is none.
std::shared_ptr<ZYRAbstractLocalEntity> loadByKey(const ZYRGeneratedClass& info,
                                                  const std::shared_ptr<ZYRAbstractStructure>& key);
// Empties the class's table as described above.
void deleteChangeLogs(const ZYRGeneratedClass& info);
}  // namespace generated

template <typename Self>
class ZYRGeneratedChangeLog : public ZYRGeneratedLocalEntity {
  public:
    template <typename Key>
    static std::shared_ptr<Self> find(const std::shared_ptr<Key>& key) {
        return key ? std::dynamic_pointer_cast<Self>(generated::findByKey(Self::info(), key)) : nullptr;
    }
    template <typename Key>
    static std::shared_ptr<Self> load(const std::shared_ptr<Key>& key) {
        return std::dynamic_pointer_cast<Self>(generated::loadByKey(Self::info(), key));
    }
    static generated::ObjectListPtr findWithQuery(const std::shared_ptr<ZYRQuery>& query) {
        return generated::findWithQuery(Self::info(), query);
    }
    static int32_t getSize(const std::shared_ptr<ZYRQuery>& query) { return generated::getSize(Self::info(), query); }
    static void deleteChangeLogs() { generated::deleteChangeLogs(Self::info()); }

    // The row's key as an object of the package's key class (entity id, surrogate key).
    platform::ObjectPtr _pk() { return i_pk(); }
};

}  // namespace objectlayer
