// ZYRGeneratedKeyGenerator<Self>: the base template of a package's generated server key generator
// (<package>KeyGenerator, over ZYRKeyGenerator), under ZYRGeneratedClassBase. The class adds only its package's
// choices to its base: the package database's delegate, its table (from the class's metadata), the batch size
// kKeyGeneratorBatchSize and the registration under the package's name (the class name without the entity name,
// "ZYR_KOLVA"), the name the database delegate looks its generators up by. Every getInstance makes another
// generator, and the one made last is the registered one.
//
// Errors: a class of a package without a bound package database raises ZYRGeneratedPackage::kErrNoPackage; the
// base's errors pass unchanged, but for the synchronise-required failure before any range has been synchronised,
// which has the packages' code kErrKeyRangesNotSynchronized.
// Threads: as the base; the registry is locked.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "objectlayer/persistence/ZYRGeneratedClass.h"
#include "objectlayer/persistence/ZYRKeyGenerator.h"

namespace objectlayer {

class ZYRLocalEntityDelegate;
class ZYRLocalKeyGenerator;

namespace generated {

// The batch size of the packages' key generators.
inline constexpr int64_t kKeyGeneratorBatchSize = 100000;
// A package's server generator asked for an id before synchronisation filled a range (ZYRSynchronizeRequired-
// Exception); the object layer's own generator answers ZYRKeyGenerator::kErrNotPopulated.
inline constexpr int32_t kErrKeyRangesNotSynchronized = 10;

// The name a class's generator registers under: its class name without its entity name ("ZYR_KOLVA").
std::u16string registrationName(const ZYRGeneratedClass& info);
// The delegate of the package database that the class's package is bound to.
std::shared_ptr<ZYRDatabaseDelegate> packageDelegate(const ZYRGeneratedClass& info);
// init of a server generator: the package's delegate, the class's table and the batch size, then registered.
void initKeyGenerator(const ZYRGeneratedClass& info, const std::shared_ptr<ZYRKeyGenerator>& generator);
// The registered generator of the class's package when it serves the bound package database; otherwise nullptr.
std::shared_ptr<ZYRKeyGenerator> currentKeyGenerator(const ZYRGeneratedClass& info);
// The package database delegate's next server id and next local id.
int64_t nextServerId(const ZYRGeneratedClass& info);
int64_t nextLocalId(const ZYRGeneratedClass& info);

}  // namespace generated

template <typename Self>
class ZYRGeneratedKeyGenerator : public ZYRKeyGenerator {
  public:
    using Delegate = ZYRClassDelegate;

    // A new generator, initialised and registered as its package's generator (the class's getInstance and
    // newObject).
    static std::shared_ptr<Self> makeInstance() {
        auto generator = std::make_shared<Self>();
        generated::initKeyGenerator(Self::info(), generator);
        return generator;
    }
    // The registered generator while it serves the bound package database, else a new one (which registers). Under
    // the class lock: two generators of one table would each take the same block.
    static std::shared_ptr<ZYRKeyGenerator> registered() {
        static std::mutex classLock;
        std::lock_guard<std::mutex> lock(classLock);
        if (auto found = generated::currentKeyGenerator(Self::info()))
            return found;
        return makeInstance();
    }

    // The class operation: the package database delegate's next server id (the registered generator's).
    static int64_t generateId() { return generated::nextServerId(Self::info()); }

  protected:
    // The packages' code of the synchronise-required failure before the server has filled a range.
    // The class's own code where its model states one (kKeyRangeErrorCode), else the packages' common one.
    int32_t notPopulatedCode() const override {
        if constexpr (requires { Self::kKeyRangeErrorCode; })
            return Self::kKeyRangeErrorCode;
        else
            return generated::kErrKeyRangesNotSynchronized;
    }
};

}  // namespace objectlayer
