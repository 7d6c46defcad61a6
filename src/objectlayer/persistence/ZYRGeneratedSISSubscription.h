// The runtime base of a package's generated server-initiated synchronisation subscription ("SISSubscription";
// its key's is ZYRGeneratedSISSubscriptionKey). Rows, fields, keys and JSON are ZYRSISSubscription's, with its
// fixed statements on "zyr_sis_subscription"; what the generated class adds is its metadata, which puts the table
// into the package's schema, and its class delegate. The table keeps no pending state, so the entity's class
// delegate is a local-entity delegate.
//
// Errors: as ZYRSISSubscription. Threads: an object belongs to one thread at a time.
#pragma once

#include "objectlayer/db/ZYRAbstractDBRBS.h"
#include "objectlayer/db/ZYRDatabaseDelegate.h"
#include "objectlayer/db/sync/ZYRSISSubscription.h"
#include "objectlayer/persistence/ZYRGeneratedClass.h"
#include "objectlayer/persistence/ZYRLocalEntityDelegate.h"
#include "objectlayer/util/ZYRExceptions.h"

namespace objectlayer {

template <typename Self>
class ZYRGeneratedSISSubscription : public ZYRSISSubscription {
  public:
    using Delegate = ZYRLocalEntityDelegate;

    // A new subscription works on the bound package's database; without a bound package it has no delegate
    // until one is set, and its reads and writes fail as ZYRSISSubscription's do without one.
    void initGenerated(const ZYRGeneratedClass& info) {
        try {
            setDbDelegate(info.package().database()->delegate());
        } catch (const ZYRPersistenceException&) {
            setDbDelegate(nullptr);
        }
    }
    // The record has no relationships.
    void clearRelationshipObjects() {}
};

}  // namespace objectlayer
