// What the package database and the system classes of every package share (packages/support/*Behaviour.h), run on
// CMKT's: the package database class, the key generators, package properties and protocol check, operation replay,
// log records, change logs and subscriptions, personalisation and offline authentication.
#include <gtest/gtest.h>

#include "CmktTestPackage.h"
#include "packages/support/DatabaseBehaviour.h"
#include "packages/support/KeysBehaviour.h"
#include "packages/support/LogsBehaviour.h"
#include "packages/support/PersonalisationBehaviour.h"

namespace packagetest {
INSTANTIATE_TYPED_TEST_SUITE_P(Cmkt, PackageDatabaseTest, cmkt::testing::CmktTraits);
INSTANTIATE_TYPED_TEST_SUITE_P(Cmkt, PackageKeysTest, cmkt::testing::CmktTraits);
INSTANTIATE_TYPED_TEST_SUITE_P(Cmkt, PackagePropertiesTest, cmkt::testing::CmktTraits);
INSTANTIATE_TYPED_TEST_SUITE_P(Cmkt, PackageProtocolCheckTest, cmkt::testing::CmktTraits);
INSTANTIATE_TYPED_TEST_SUITE_P(Cmkt, PackageReplayTest, cmkt::testing::CmktTraits);
INSTANTIATE_TYPED_TEST_SUITE_P(Cmkt, PackageLogsTest, cmkt::testing::CmktTraits);
INSTANTIATE_TYPED_TEST_SUITE_P(Cmkt, PackagePersonalisationTest, cmkt::testing::CmktTraits);
INSTANTIATE_TYPED_TEST_SUITE_P(Cmkt, PackageOfflineAuthenticationTest, cmkt::testing::CmktTraits);
}  // namespace packagetest
