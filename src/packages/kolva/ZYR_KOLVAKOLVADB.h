// ZYR_KOLVAKOLVADB: the package database of KOLVA, the one object through which the shell and the package's
// classes reach its database file, its synchronisation and its profiles; the package database class of every
// package over KOLVA's constants and generated parts (packages::PackageDatabaseFor, which says what it does).
//
// Profiles: the connection profile has the page size 4096; the default stream is "https" (see the base).
#pragma once

#include <cstdint>
#include <string_view>

#include "packages/common/PackageDatabaseFor.h"

namespace kolva {

// The package constants.
struct KolvaDatabaseConstants {
    static constexpr std::u16string_view kClassName = u"ZYR_KOLVAKOLVADB";
    static constexpr std::u16string_view kDatabaseName = u"KOLVA1_0";
    static constexpr std::u16string_view kDefaultDomainName = u"KOLVAET";
    static constexpr int32_t kDefaultPort = 2480;
    static constexpr int32_t kPageSize = 4096;
    // The synchronisation server of a fresh installation, until the server pushes its own host.
    static constexpr std::u16string_view kDefaultSyncHost = u"sync.kolvaet.invalid";
    static constexpr std::u16string_view kDefaultStreamType = u"https";
};
// The package's generated classes and lookups (ZYR_KOLVAKOLVADB.cpp).
struct KolvaDatabaseParts;

class ZYR_KOLVAKOLVADB final
    : public packages::PackageDatabaseFor<ZYR_KOLVAKOLVADB, KolvaDatabaseConstants, KolvaDatabaseParts> {
  public:
    using PackageDatabaseFor::PackageDatabaseFor;
};

}  // namespace kolva

extern template class packages::PackageDatabaseFor<kolva::ZYR_KOLVAKOLVADB, kolva::KolvaDatabaseConstants,
                                                   kolva::KolvaDatabaseParts>;
