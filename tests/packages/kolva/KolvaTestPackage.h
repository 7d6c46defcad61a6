// The generated KOLVA classes over a package database object of their own (not the process's instance), on a
// database file in the test's temporary home (packagetest::PackageDatabaseFixture). Server keys count from 1001,
// local keys from 101; the synchronisation user is "alice".
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <stdexcept>
#include <mutex>
#include <optional>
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
#include "packages/kolva/ZYR_KOLVAKOLVADB.h"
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

}  // namespace kolva::testing
