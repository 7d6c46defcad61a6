// The generated KOLVA classes over a package database object of their own (not the process's instance), on a
// database file in the test's temporary home (packagetest::PackageDatabaseFixture). Server keys count from 1001,
// local keys from 101; the synchronisation user is "alice".
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "objectlayer/db/ZYRAbstractDBRBS.h"
#include "objectlayer/db/ZYRConnectionProfile.h"
#include "objectlayer/db/ZYRConnectionWrapper.h"
#include "objectlayer/db/ZYRDatabaseDelegate.h"
#include "objectlayer/db/ZYRLocalTransaction.h"
#include "objectlayer/db/ZYRPersonalizationSource.h"
#include "objectlayer/db/ZYRResultSetWrapper.h"
#include "objectlayer/db/ZYRStatementWrapper.h"
#include "objectlayer/persistence/ZYRAbstractEntityRBS.h"
#include "objectlayer/query/metadata/ZYRClassMap.h"
#include "objectlayer/query/metadata/ZYRDatabaseMetaDataRBS.h"
#include "objectlayer/trace/TraceTestSupport.h"
#include "objectlayer/util/ZYRTypedLists.h"
#include "packages/kolva/KolvaPackage.h"
#include "packages/kolva/SystemKeys.h"
#include "packages/kolva/SystemLogs.h"
#include "packages/kolva/SystemPersonalization.h"
#include "packages/kolva/ZYR_KOLVAKOLVADB.h"
#include "packages/kolva/ZYR_KOLVALoggerImpl.h"
#include "packages/support/PackageDatabaseFixture.h"
#include "packages/support/PackageSyncFixture.h"
#include "packages/support/PackageSyncSupport.h"
#include "platform/text/Utf.h"
#include "support/syncserver/SyncTestServer.h"

namespace kolva::testing {

using namespace objectlayer;

using packagetest::FixedPersonalisation;
using KolvaDatabaseFixture = packagetest::PackageDatabaseFixture<ZYR_KOLVAKOLVADB>;
using KolvaFixture = packagetest::PackageFixture<ZYR_KOLVAKOLVADB>;
// The same against the loopback synchronisation server.
using KolvaSyncFixture = packagetest::PackageSyncFixture<KolvaFixture>;

// The package as the behaviour tests that every package shares see it (packages/support/*Behaviour.h).
struct KolvaTraits {
    using Database = ZYR_KOLVAKOLVADB;
    using KeyGenerator = ZYR_KOLVAKeyGenerator;
    using LocalKeyGenerator = ZYR_KOLVALocalKeyGenerator;
    using PackageProperties = ZYR_KOLVAPackageProperties;
    using OperationReplay = ZYR_KOLVAOperationReplay;
    using LogRecordImpl = ZYR_KOLVALogRecordImpl;
    using ChangeLogImpl = ZYR_KOLVAChangeLogImpl;
    using ChangeLogKey = ZYR_KOLVAChangeLogKey;
    using SISSubscription = ZYR_KOLVASISSubscription;
    using SISSubscriptionKey = ZYR_KOLVASISSubscriptionKey;
    using PersonalizationParameters = ZYR_KOLVAPersonalizationParameters;
    using ClientPersonalization = ZYR_KOLVAClientPersonalization;
    using KeyPackageName = ZYR_KOLVAKeyPackageName;
    using OfflineAuthentication = ZYR_KOLVAOfflineAuthentication;
    using LoggerImpl = ZYR_KOLVALoggerImpl;
    // What the SQL of the shared tests writes "{p}" for: the prefix of the package's table names.
    static constexpr char16_t kTablePrefix[] = u"kolva_1_0_";
    // The prefix of the generated class names, the name the key generators are registered under.
    static constexpr char16_t kClassPrefix[] = u"ZYR_KOLVA";
    static constexpr char16_t kPackageName[] = u"KOLVA:1.0";
    // The script version a synchronisation of the package authenticates with (its synchronisation-parameters
    // version in the default domain).
    static constexpr char kScriptVersion[] = "KOLVAET_kolva.1_0";
    // The component of the package logger's records.
    static constexpr char16_t kLoggerComponent[] = u"KOLVADB";
    // Every generated class of the package.
    static std::span<const objectlayer::ZYRGeneratedClass* const> generatedClasses() {
        return kolva::generatedClasses();
    }
    // What the server key generator raises while no range has room.
    static constexpr int32_t kNoRangeCode = 10;
};

}  // namespace kolva::testing
