// ZYRCFSCTraceSync: the row counts of one synchronisation, sent and received, per kind of change, and the
// package's map from table names to entity names.
//
// Its text, folded into the synchronisation's trace record, is
//     "\n{" ["MBOS = a,b,c\n" at call-trace level 2] "tables=3, SentInserts=.., ..., RcvdDeletes=..}\n"
// Threads: not synchronised; filled by one thread, then handed over.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/core/Object.h"

namespace objectlayer {

class ZYRCFSCTraceSync : public platform::Object {
  public:
    ZYRCFSCTraceSync() = default;
    static std::shared_ptr<ZYRCFSCTraceSync> getInstance() { return std::make_shared<ZYRCFSCTraceSync>(); }

    // Takes over the other record's map (shared, not copied) and its six counts.
    void copyAll(const ZYRCFSCTraceSync& other);

    // Table name -> entity name (string boxes), in the map's order; may be nullptr.
    const std::shared_ptr<platform::DictionaryBox>& MBOMap() const { return mboMap_; }
    void setMBOMap(std::shared_ptr<platform::DictionaryBox> map) { mboMap_ = std::move(map); }

    int64_t insertRowsRecvd() const { return insertRowsRecvd_; }
    void setInsertRowsRecvd(int64_t value) { insertRowsRecvd_ = value; }
    int64_t insertRowsSent() const { return insertRowsSent_; }
    void setInsertRowsSent(int64_t value) { insertRowsSent_ = value; }
    int64_t updateRowsRecvd() const { return updateRowsRecvd_; }
    void setUpdateRowsRecvd(int64_t value) { updateRowsRecvd_ = value; }
    int64_t updateRowsSent() const { return updateRowsSent_; }
    void setUpdateRowsSent(int64_t value) { updateRowsSent_ = value; }
    int64_t deleteRowsRecvd() const { return deleteRowsRecvd_; }
    void setDeleteRowsRecvd(int64_t value) { deleteRowsRecvd_ = value; }
    int64_t deleteRowsSent() const { return deleteRowsSent_; }
    void setDeleteRowsSent(int64_t value) { deleteRowsSent_ = value; }

    // The text above; reads the current call-trace level.
    std::u16string description() const override;

  private:
    std::shared_ptr<platform::DictionaryBox> mboMap_;
    int64_t insertRowsRecvd_ = 0;
    int64_t insertRowsSent_ = 0;
    int64_t updateRowsRecvd_ = 0;
    int64_t updateRowsSent_ = 0;
    int64_t deleteRowsRecvd_ = 0;
    int64_t deleteRowsSent_ = 0;
};

}  // namespace objectlayer
