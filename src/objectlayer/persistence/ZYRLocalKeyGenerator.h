// ZYRLocalKeyGenerator: ids that only have to be unique on the device, counted upwards from one counter row
// ("*", 1) of the package's local key-generator table. The row is created on first use with a first id from the
// clock (whole seconds since 2009-06-01 00:00:00 UTC); from then on the row's "next_id" stays above every id
// handed out, by at most kBlockSize, so a new process starts at the stored "next_id" without reusing an id.
//
// A failed write of the counter row hands out no id and leaves the generator as before the call, so it never
// hands out an id at or above the stored "next_id"; the next call writes again.
//
// Replay ids carry the home's identity in their low kReplayHomeBits bits, above them a local id. The identity is a
// random number kept in the row ("@home", 1) with the fingerprint of the database file it was drawn for (machine,
// file system, file and path); a home copied whole copies the row, finds a file that is not the one of the
// fingerprint at its first id, and draws an identity of its own. So two homes that count the same local ids never
// draw the same replay id, and row keys keep their generator. The row also keeps the first local id under the
// identity: a replay id of another identity from there on is another home's, one from before is of the history
// the two homes share.
//
// Threads: generateId and nextBatch hold the generator's lock; the registry is locked.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "objectlayer/persistence/ZYRKeyGenerator.h"

namespace objectlayer {

class ZYRLocalKeyGenerator : public ZYRKeyGeneratorRow {
  public:
    // Ids reserved per counter-row write.
    static constexpr int64_t kBlockSize = 20;
    // Seconds from 1970-01-01 to 2009-06-01 00:00:00 UTC, the origin of the first id.
    static constexpr double kEpochOffset = -1243814400.0;
    // The last id of the counter row.
    static constexpr int64_t kCounterLastId = INT64_MAX;

    using Ptr = std::shared_ptr<ZYRLocalKeyGenerator>;
    // Seconds since 1970-01-01 00:00:00 UTC.
    using Clock = std::function<double()>;

    // The bits of a replay id that carry the home's identity.
    static constexpr int kReplayHomeBits = 20;
    // The key of the identity row: neither the counter ("*") nor a floor of the server generator ("#...").
    static constexpr std::u16string_view kIdentityRemoteId = u"@home";
    static constexpr int64_t kIdentityBatchId = 1;

    // The class a package's generator is made from by name: the package name followed by this.
    static constexpr std::u16string_view kClassSuffix = u"LocalKeyGenerator";

    static Ptr getInstance() { return std::make_shared<ZYRLocalKeyGenerator>(); }
    // As ZYRKeyGenerator's: the registered generator, else one of the class named by the package name and
    // kClassSuffix, else nullptr.
    static Ptr getObjectInstance(const std::u16string& packageName);
    static Ptr registeredInstance(const std::u16string& packageName);
    static void setObjectInstance(const std::u16string& packageName, Ptr generator);

    // The next local id. A failure is written to the call trace and raised again unchanged. Thread-safe.
    int64_t generateId();
    // The replay id of a local id this generator handed out: the local id with the home's identity. Raises
    // ZYRPersistenceException when the local ids have outgrown replay ids. Thread-safe.
    int64_t replayIdOf(int64_t localId);
    // Whether the replay id was drawn by another home after this home took its identity. Thread-safe.
    bool isAnotherHomesReplayId(int64_t replayId);
    // Creates the counter row, or takes a batch from it, and sets the generator's range.
    void nextBatch();

    Ptr find(const ZYRKeyGeneratorPK& key) { return std::static_pointer_cast<ZYRLocalKeyGenerator>(findRow(key)); }
    Ptr load(const ZYRKeyGeneratorPK& key) { return find(key); }
    std::vector<Ptr> findAll();

    // The class conversions of the JSON form.
    using ZYRKeyGeneratorRow::fromJson;
    using ZYRKeyGeneratorRow::toJson;
    static Ptr fromJson(const std::shared_ptr<ZYRJsonObject>& json) {
        return generatorFromJson<ZYRLocalKeyGenerator>(json);
    }
    static std::shared_ptr<ZYRJsonObject> toJson(const Ptr& generator) { return rowToJson(generator); }
    static std::shared_ptr<ZYRObjectList> fromJSONList(const std::shared_ptr<ZYRJsonArray>& array) {
        return generatorsFromJson<ZYRLocalKeyGenerator>(array);
    }
    static std::shared_ptr<ZYRJsonArray> toJSONList(const std::shared_ptr<ZYRObjectList>& list) {
        return rowsToJson(list);
    }

    int64_t inMemNextId() const { return inMemNextId_; }
    void setInMemNextId(int64_t id) { inMemNextId_ = id; }
    // Replaces the clock (tests); nullptr restores the system clock.
    void setClock(Clock clock) { clock_ = std::move(clock); }

  protected:
    ZYRKeyGeneratorRow::Ptr makeSibling() const override;
    bool wrapsWriteFailures() const override { return false; }

  private:
    int64_t clockSeed() const;
    // Reads the identity row, or draws a new identity when it is missing or names another file; once per object.
    void checkHomeIdentity();

    int64_t inMemNextId_ = 0;  // guarded by lock_; 0 while not yet set
    bool identityChecked_ = false;  // guarded by lock_
    int64_t homeIdentity_ = 0;      // guarded by lock_; below 2^kReplayHomeBits
    int64_t identityFrom_ = 0;      // guarded by lock_; the first local id under homeIdentity_
    int64_t firstIdOfProcess_ = 0;  // guarded by lock_; the first id this object handed out, 0 before
    Clock clock_;
};

// Where a package's generators come from: a generated package gives functions that answer its generated classes'
// generators (made on first use); an empty function stands for the package's registered generator.
struct ZYRKeyGeneratorSources {
    std::function<ZYRKeyGenerator::Ptr()> server;
    std::function<ZYRLocalKeyGenerator::Ptr()> local;
};

// Installs the package's generators (the registered ones, unless `sources` names others) as the database delegate's
// key sources, the server generator's rows as its source of remote ids, and the server generator's initSync as
// its check whether a synchronisation must be initial. Without `sources`, a generator is the registered one or one
// of the package's class made by name (getObjectInstance); a package with neither raises ZYRPersistenceException
// 21012 when such a key is asked for.
void installKeyGenerators(ZYRDatabaseDelegate& delegate, const std::u16string& packageName,
                          ZYRKeyGeneratorSources sources = {});

}  // namespace objectlayer
