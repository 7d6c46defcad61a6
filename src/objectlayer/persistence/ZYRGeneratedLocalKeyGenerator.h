// ZYRGeneratedLocalKeyGenerator<Self>: the base template of a package's generated local key generator
// (<package>LocalKeyGenerator, over ZYRLocalKeyGenerator, under ZYRGeneratedClassBase), a process singleton:
// instance() makes it once under the class lock, initialises it with its package's choices (as
// ZYRGeneratedKeyGenerator does), registers it and loads the counter row ("*", 1) into it when the row exists.
// getInstance and newObject give the same object; it is never destroyed.
//
// A later binding of the package to another package database object (a test's next database) binds and loads the
// same generator anew, so that it never writes through a delegate of a database that is gone.
//
// Errors: kErrNoPackage without a bound package database; the base's errors pass unchanged.
// Threads: instance() under the class lock, then the generator's own lock while it binds.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "objectlayer/persistence/ZYRGeneratedKeyGenerator.h"
#include "objectlayer/persistence/ZYRLocalKeyGenerator.h"

namespace objectlayer {

namespace generated {

// Binds the generator to the package's delegate, table and batch size, registers it and loads the counter row.
// The caller holds the generator's lock.
void bindLocalKeyGenerator(const ZYRGeneratedClass& info, const std::shared_ptr<ZYRLocalKeyGenerator>& generator);
// A new 32-character identifier: upper-case hexadecimal digits of a random UUID.
std::u16string newGuid();

}  // namespace generated

template <typename Self>
class ZYRGeneratedLocalKeyGenerator : public ZYRLocalKeyGenerator {
  public:
    using Delegate = ZYRClassDelegate;

    // The one generator of the package.
    static std::shared_ptr<Self> instance() {
        static std::mutex classLock;
        static std::shared_ptr<Self> theInstance;  // guarded by classLock
        static uint64_t boundGeneration = 0;       // guarded by classLock
        const uint64_t generation = Self::info().package().generation();
        std::lock_guard<std::mutex> lock(classLock);
        if (!theInstance || boundGeneration != generation) {
            auto made = theInstance ? theInstance : std::make_shared<Self>();
            {
                std::lock_guard<std::recursive_mutex> hold(made->lock_);
                generated::bindLocalKeyGenerator(Self::info(), made);
            }
            theInstance = made;
            boundGeneration = generation;
        }
        return theInstance;
    }
    // The class's getInstance and newObject give the one generator too.
    static std::shared_ptr<Self> makeInstance() { return instance(); }
    // Copies give the one generator.
    static std::shared_ptr<Self> designateObjectForRetain(const std::shared_ptr<Self>& object) { return object; }

    // The class operations: the package database delegate's next local id, and a new 32-character identifier.
    static int64_t generateId() { return generated::nextLocalId(Self::info()); }
    static std::u16string generateGuid() { return generated::newGuid(); }
};

}  // namespace objectlayer
