// The generated CMKT classes over a package database object of their own (not the process's instance), on a
// database file in the test's temporary home (packagetest::PackageDatabaseFixture). CmktFixture's server keys
// count from 1001, local keys from 101; the synchronisation user is "alice".
#pragma once

#include <gtest/gtest.h>

#include <span>
#include <string>

#include "packages/cmkt/CmktPackage.h"
#include "packages/cmkt/SystemKeys.h"
#include "packages/cmkt/SystemLogs.h"
#include "packages/cmkt/SystemPersonalization.h"
#include "packages/cmkt/ZYR_CMKTCMKTDB.h"
#include "packages/cmkt/ZYR_CMKTLoggerImpl.h"
#include "packages/support/PackageDatabaseFixture.h"
#include "packages/support/PackageSyncFixture.h"
#include "platform/text/Utf.h"

namespace cmkt::testing {

using namespace objectlayer;
using packagetest::FixedPersonalisation;
// The package's own key generators serve.
using CmktDatabaseFixture = packagetest::PackageDatabaseFixture<ZYR_CMKTCMKTDB>;
// Stand-in key sources.
using CmktFixture = packagetest::PackageFixture<ZYR_CMKTCMKTDB>;
// The package's own key generators, against the loopback synchronisation server.
using CmktSyncFixture = packagetest::PackageSyncFixture<CmktDatabaseFixture>;

// The package as the behaviour tests that every package shares see it (packages/support/*Behaviour.h).
struct CmktTraits {
    using Database = ZYR_CMKTCMKTDB;
    using KeyGenerator = ZYR_CMKTKeyGenerator;
    using LocalKeyGenerator = ZYR_CMKTLocalKeyGenerator;
    using PackageProperties = ZYR_CMKTPackageProperties;
    using OperationReplay = ZYR_CMKTOperationReplay;
    using LogRecordImpl = ZYR_CMKTLogRecordImpl;
    using ChangeLogImpl = ZYR_CMKTChangeLogImpl;
    using ChangeLogKey = ZYR_CMKTChangeLogKey;
    using SISSubscription = ZYR_CMKTSISSubscription;
    using SISSubscriptionKey = ZYR_CMKTSISSubscriptionKey;
    using PersonalizationParameters = ZYR_CMKTPersonalizationParameters;
    using ClientPersonalization = ZYR_CMKTClientPersonalization;
    using KeyPackageName = ZYR_CMKTKeyPackageName;
    using OfflineAuthentication = ZYR_CMKTOfflineAuthentication;
    using LoggerImpl = ZYR_CMKTLoggerImpl;
    // What the SQL of the shared tests writes "{p}" for: the prefix of the package's table names.
    static constexpr char16_t kTablePrefix[] = u"cmkt_1_0_";
    // The prefix of the generated class names, the name the key generators are registered under.
    static constexpr char16_t kClassPrefix[] = u"ZYR_CMKT";
    static constexpr char16_t kPackageName[] = u"CMKT:1.0";
    // The script version a synchronisation of the package authenticates with (its synchronisation-parameters
    // version in the default domain).
    static constexpr char kScriptVersion[] = "KOLVAET_cmkt.1_0";
    // The component of the package logger's records.
    static constexpr char16_t kLoggerComponent[] = u"CMKTDB";
    // Every generated class of the package.
    static std::span<const objectlayer::ZYRGeneratedClass* const> generatedClasses() {
        return cmkt::generatedClasses();
    }
    // What the server key generator raises while no range has room.
    static constexpr int32_t kNoRangeCode = 23501;
};

}  // namespace cmkt::testing
