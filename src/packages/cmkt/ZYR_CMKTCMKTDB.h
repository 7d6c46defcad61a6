// ZYR_CMKTCMKTDB: the package database of CMKT, the one object through which the shell and the package's
// classes reach its database file, its synchronisation and its profiles; the package database class of every
// package over CMKT's constants and generated parts (packages::PackageDatabaseFor, which says what it does).
//
// Profiles: the connection profile has the page size 2048; the default stream is "https" (see the base).
//
// Registry: the message listeners cover every entity but the local key generator (42 names).
//
// Entity names: getEntityName answers the class of a business entity (ids 0 to 28 of the replicated and
// download-only entities; not the pull queries, the system entities, the survey-response operation or the
// synchronisation parameters).
#pragma once

#include <cstdint>
#include <string_view>

#include "packages/common/PackageDatabaseFor.h"

namespace cmkt {

// The package constants.
struct CmktDatabaseConstants {
    static constexpr std::u16string_view kClassName = u"ZYR_CMKTCMKTDB";
    static constexpr std::u16string_view kDatabaseName = u"CMKT1_0";
    static constexpr std::u16string_view kDefaultDomainName = u"KOLVAET";
    static constexpr int32_t kDefaultPort = 2480;
    static constexpr int32_t kPageSize = 2048;
    // The synchronisation server of a fresh installation, until the server pushes its own host.
    static constexpr std::u16string_view kDefaultSyncHost = u"sync.kolvaet.invalid";
    static constexpr std::u16string_view kDefaultStreamType = u"https";
};
// The package's generated classes and lookups (ZYR_CMKTCMKTDB.cpp).
struct CmktDatabaseParts;

class ZYR_CMKTCMKTDB final
    : public packages::PackageDatabaseFor<ZYR_CMKTCMKTDB, CmktDatabaseConstants, CmktDatabaseParts> {
  public:
    using PackageDatabaseFor::PackageDatabaseFor;
};

}  // namespace cmkt

extern template class packages::PackageDatabaseFor<cmkt::ZYR_CMKTCMKTDB, cmkt::CmktDatabaseConstants,
                                                   cmkt::CmktDatabaseParts>;
