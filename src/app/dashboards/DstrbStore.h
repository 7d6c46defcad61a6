// DstrbStore: what the distributor screens read and record in the main data package. The real store reads the
// reseller family of the KOLVA package; tests give a store of their own rows.
//
// Threads: resellers() is called from the list's background reads and must be safe there (the package's
// finders are); everything else runs on the main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/dashboards/DstrbRows.h"

namespace app {

class DstrbStore {
  public:
    virtual ~DstrbStore() = default;

    // Every reseller in the finder's order.
    virtual std::vector<DstrbRow> resellers() = 0;
    // Every reseller type in the finder's order.
    virtual std::vector<DstrbType> types() = 0;
    // The reseller with its addresses, store addresses and managers; nothing for an unknown key.
    virtual std::optional<DstrbInfo> info(const std::u16string& key) = 0;
    // Writes `email` into the reseller's EMAIL and records "RESELLER_UPDATE_EMAIL" (a pending update).
    virtual void storeEmail(const std::u16string& key, const std::u16string& email) = 0;

    // The comment rows through the reseller's relationship (its order), deleted ones included.
    virtual std::vector<DstrbCommentRow> comments(const std::u16string& key) = 0;
    // The comment rows of the key ordered by IND, deleted ones (an earlier save's, not yet confirmed) marked.
    virtual std::vector<DstrbCommentRow> commentsByIndex(const std::u16string& key) = 0;
    // "DELETE_RESELLER_COMMENT_FROM_CDB" on the row.
    virtual void deleteComment(std::int64_t id) = 0;
    // The row becomes the main comment ("00") of the reseller and records "UPDATE_RESELLER_COMMENT" with the text.
    virtual void updateComment(std::int64_t id, const std::u16string& key, const std::u16string& text) = 0;
    // A new main comment row ("00") recorded with "UPSERT_RESELLER_COMMENT" and the text.
    virtual void upsertComment(const std::u16string& key, const std::u16string& text) = 0;
    // The reseller's default update ("UPDATE_RESELLER"); none when the reseller is already waiting to be sent.
    virtual void updateReseller(const std::u16string& key) = 0;
    // Marks the reseller's pending changes, with its children's, for submission; opens no connection.
    virtual void submitPending(const std::u16string& key) = 0;

    // The logistic relations of the key with that type, in the finder's order.
    virtual std::vector<DstrbLogisticRow> logistics(const std::u16string& key, const std::u16string& type) = 0;
};

// The store over the KOLVA package.
std::shared_ptr<DstrbStore> makeKolvaDstrbStore();

}  // namespace app
