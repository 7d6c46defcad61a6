// The interface's parts for tools that inspect a database file without opening a database on it (dbdump): the
// file's header and page map as the store reads them, and the database check. Each call registers an engine
// context of its own, so that a tool needs nothing beyond CVApi.h.
#include <cstring>
#include <string>

#include "engine/api/CVApi.h"
#include "engine/core/CVCurrent.h"
#include "engine/core/CVMemory.h"
#include "engine/core/db/CVCheck.h"
#include "engine/core/db/CVConnection.h"
#include "engine/core/storage/CVCipher.h"
#include "engine/core/storage/CVDbFormat.h"
#include "engine/core/storage/CVPageMap.h"
#include "engine/core/storage/CVStore.h"

namespace {

// A context registered for one call and shut down on every way out of it.
class CallContext {
  public:
    // The flag keeps the outcome of the registration, so that the destructor shuts down only a
    // context that was really registered. A failed registration still leaves ctx_ readable, and
    // the callers take the error from it.
    CallContext() : registered_(cvRegisterContext(&ctx_)) {}
    ~CallContext() {
        if (registered_)
            cvShutdownEngine(&ctx_);
    }
    // A copy would shut the engine context down a second time from its own destructor.
    CallContext(const CallContext&) = delete;
    CallContext& operator=(const CallContext&) = delete;

    bool registered() const { return registered_; }
    CVContext* get() { return &ctx_; }

  private:
    // ctx_ must stay declared before registered_: members are built in this order, and the
    // initializer of registered_ passes the address of ctx_ to the registration.
    CVContext ctx_;
    bool registered_;
};

void copyError(const CVContext* ctx, CVError* error) {
    if (error != nullptr)
        error->CopyFromContext(ctx);
}

CVFileHeaderDescription describeHeader(const uint8_t* h) {
    CVFileHeaderDescription d;
    d.formatVersion = cvGet16(h + kCVHdrVersion);
    d.formatMinor = cvGet16(h + kCVHdrMinor);
    d.pageSize = cvGet16(h + kCVHdrPageSize);
    d.pageSizeLog2 = h[kCVHdrLog2];
    d.checksumLevel = h[kCVHdrChecksumLevel];
    d.flags = cvGet32(h + kCVHdrFlags);
    d.state = h[kCVHdrState];
    d.openFlag = h[kCVHdrOpenFlag];
    d.checkpoints = cvGet32(h + kCVHdrCheckpoints);
    d.rootRecord = cvGet32(h + kCVHdrRootRecord);
    d.records = cvGet32(h + kCVHdrRecordCount);
    d.mapCopy = h[kCVHdrMapCopy];
    d.logicalHigh = cvGet32(h + kCVHdrLogicalHigh);
    d.logicalInUse = cvGet32(h + kCVHdrLogicalInUse);
    d.physicalPages = cvGet32(h + kCVHdrPhysicalPages);
    d.opens = cvGet32(h + kCVHdrOpens);
    d.cleanCloses = cvGet32(h + kCVHdrCleanCloses);
    d.encrypted = !cvKeyCheckIsPlain(h + kCVHdrKeyCheck);
    std::memcpy(d.uuid, h + kCVHdrUuid, sizeof d.uuid);
    return d;
}

// The search starts again at p + 1 after each page found and ends at kCVNoPage, so pages come out
// in ascending order of their logical number. The mask keeps just the physical page number of the
// map entry.
void describeMap(CVStore* store, CVFileDescription* out) {
    const CVPageMap* map = store->maps[kCVMainFile].get();
    uint32_t tag = 0;
    for (uint32_t p = cvPageMapNextInUse(map, 0, &tag); p != kCVNoPage; p = cvPageMapNextInUse(map, p + 1, &tag))
        out->pages.push_back({p, map->Entry(p) & kCVMapPhysMask, tag});
    out->pendingPages = map->pending;
}

}  // namespace

// description must point to an object, which is emptied first, so a failed call leaves no values
// of an earlier one. error may be null.
bool cvApiDescribeFile(const char* path, const char* key, CVFileDescription* description, CVError* error) {
    *description = CVFileDescription{};
    CallContext call;
    if (!call.registered()) {
        copyError(call.get(), error);
        return false;
    }
    bool opened = false;
    {
        CVEngineRequest request(call.get());
        CVDbState state;
        cvCurrent().database = &state;
        CVStoreParams p;
        p.path = path != nullptr ? path : "";
        p.key = key;
        p.database = &state;
        p.readOnly = true;  // the file's bytes stay as they are
        uint8_t reported = 0;
        if (auto store = cvStoreOpen(p, &reported)) {
            // Header and map are read from the open store and copied into the description, so this
            // has to come before the close.
            description->header = describeHeader(cvStoreHeader(store.get()));
            describeMap(store.get(), description);
            cvStoreClose(std::move(store), false);
            opened = true;
        }
        // state ends with this block, so the current context must stop pointing to it first.
        cvCurrent().database = nullptr;
        copyError(call.get(), error);
    }
    return opened;
}

// The result is the check's own sqlcode, or the registration's if no context could be registered.
int32_t cvApiCheckFile(const char* path, const char* key, CVError* error) {
    CallContext call;
    if (!call.registered()) {
        copyError(call.get(), error);
        return call.get()->sqlcode;
    }
    std::string parameters = std::string("DBF=") + (path != nullptr ? path : "");
    if (key != nullptr) {
        // A key that contains a double quote is put in single quotes: a"b becomes ;DBKEY='a"b',
        // while abc becomes ;DBKEY="abc".
        const char quote = std::strchr(key, '"') ? '\'' : '"';
        parameters += std::string(";DBKEY=") + quote + key + quote;
    }
    const int32_t code = cvCheckDatabase(call.get(), parameters.c_str());
    copyError(call.get(), error);
    // The string may hold the key, so its bytes are overwritten before it is freed.
    cvWipe(parameters.data(), parameters.size());
    return code;
}
