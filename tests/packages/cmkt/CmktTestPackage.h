// The generated CMKT classes over a package database object of their own (not the process's instance), on a
// database file in the test's temporary home (packagetest::PackageDatabaseFixture). CmktFixture's server keys
// count from 1001, local keys from 101; the synchronisation user is "alice".
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "packages/cmkt/CmktPackage.h"
#include "packages/cmkt/ZYR_CMKTCMKTDB.h"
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

}  // namespace cmkt::testing
