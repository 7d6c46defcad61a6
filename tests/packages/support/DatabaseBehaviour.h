// The package database class of a package on a database file in a temporary home, as every package has it (see
// PackageBehaviour.h): its generated classes found by name, how its profile defaults combine with the server's
// pushed settings and the application's own, the synchronisation of an unknown group, its one queue connection,
// the online login without credentials and the personalisation header.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "objectlayer/db/ZYRCallbackHandler.h"
#include "objectlayer/db/ZYRConnectionProfile.h"
#include "objectlayer/mbs/ZYRApplication.h"
#include "objectlayer/mbs/application/ZYRQueueConnectionImpl.h"
#include "objectlayer/persistence/ZYRAbstractStructure.h"
#include "objectlayer/persistence/ZYRKeyGenerator.h"
#include "objectlayer/query/metadata/ZYRClassRegistry.h"
#include "objectlayer/trace/TraceTestSupport.h"
#include "objectlayer/util/ZYRBase64Encoding.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "packages/support/PackageDatabaseFixture.h"
#include "platform/text/Utf.h"

namespace packagetest {

using namespace objectlayer;

// Type-parameterised tests run against a package's database class, with small doubles standing in
// for the application, the callbacks, the listener and the personalisation. A test gets its
// database object from make(), which leaves the file uncreated, and then drives the profile, queue
// connection, login or header through it. Two pieces of state outlive a single database object:
// the installed ZYRApplication, which has to be taken away again, and the package's queue
// connection. The type P supplies the database class, the package name and the list of generated
// classes.
class PackagePushedSettings final : public ZYRApplicationSettings {
  public:
    // A name that is not in the map gives nullopt rather than an empty text, so a caller can tell
    // "not pushed" from "pushed as empty".
    std::optional<std::u16string> getStringFromSettings(std::u16string_view name) const override {
        const auto it = values.find(std::u16string(name));
        return it == values.end() ? std::nullopt : std::optional<std::u16string>(it->second);
    }
    bool getBooleanProperty(int32_t) const override { return false; }
    std::optional<std::u16string> getStringProperty(int32_t) const override { return std::nullopt; }
    std::optional<std::u16string> domainName() const override { return std::nullopt; }
    // Open to the tests, because one of them changes a value after the database object is made and
    // then applies the settings again.
    std::map<std::u16string, std::u16string> values;
};

class PackageConfiguredApplication final : public ZYRApplication {
  public:
    bool connectionInfoConfigured() const override { return true; }
    std::optional<std::u16string> applicationDomainName() const override { return std::nullopt; }
    std::shared_ptr<ZYRApplicationSettings> applicationSettings() const override { return settings; }
    // Kept by its concrete type so that a test can reach values; applicationSettings() hands out
    // this same object, so later edits are seen through it.
    std::shared_ptr<PackagePushedSettings> settings = std::make_shared<PackagePushedSettings>();
};

// Overrides the synchronise callback alone, so calls counts that one event and no other.
class PackageCountingHandler final : public ZYRDefaultCallbackHandler {
  public:
    int32_t onSynchronize(const std::shared_ptr<ZYRObjectList>&,
                          const std::shared_ptr<ZYRSynchronizationContext>&) override {
        ++calls;
        return 1;
    }
    int calls = 0;
};

class PackageRecordingListener final : public ZYRMessageListener {
  public:
    void onMessage(const std::shared_ptr<ZYRJsonMessage>&) override { ++messages; }
    int messages = 0;
};

class PackageKeyedPersonalisation final : public FixedPersonalisation {
  public:
    // One key for each case the header must tell apart: a plain value, the login name and
    // password, a value listed as encrypted, and a key without a value.
    KeyValues getAllPersonalizationKeys() override {
        return {{u"PK_USERID", u"rep01"},
                {u"username", u"rep01"},
                {u"password", u"secret"},
                {u"PK_PIN", u"1234"},
                {u"PK_EMPTY", std::nullopt}};
    }
    std::vector<std::u16string> encryptedKeyNames() override { return {u"PK_PIN"}; }
};

// Package database objects of the test's own, made by make(), on a fresh home; no file until a test creates it.
template <class P>
class PackageDatabaseTest : public ::testing::Test {
  protected:
    // Each call builds a separate object, so a test can hold two at once and see what they share.
    std::shared_ptr<typename P::Database> make() {
        auto db = std::make_shared<typename P::Database>(typename P::Database::Token{});
        db->getConnectionProfile()->setFlushForTesting(false);  // as the package fixtures open their files
        return db;
    }

    // GoogleTest makes a new fixture for each test, and the objects a test holds as locals are
    // destroyed before this home is.
    objectlayer::testing::TempHome home_;
};
TYPED_TEST_SUITE_P(PackageDatabaseTest);

TYPED_TEST_P(PackageDatabaseTest, TheGeneratedClassesAreFoundByNameOnceThePackageHasItsDelegate) {
    using P = TypeParam;
    const auto db = this->make();
    db->createDatabase();  // the local key generator reads its counter row when it is made
    // Called for its effect, the result being dropped: the class names are looked up after the
    // package has its delegate.
    db->delegate();
    // With an empty list the loop below would pass without checking anything.
    ASSERT_FALSE(P::generatedClasses().empty());
    for (const ZYRGeneratedClass* info : P::generatedClasses()) {
        SCOPED_TRACE(platform::u8(info->className));
        ASSERT_EQ(ZYRClassRegistry::classNamed(info->className), info->descriptor->klass);
        const auto made = ZYRClassRegistry::newInstanceOf(info->className);
        ASSERT_TRUE(made);
        // The subscription classes sit on the fixed subscription layout and the key generators on the generator
        // rows, not on the structure base.
        if (const auto object = std::dynamic_pointer_cast<ZYRAbstractStructure>(made)) {
            ASSERT_TRUE(object->classMetaData());
            EXPECT_EQ(object->classMetaData()->name(), std::u16string(info->entityName));
        } else if (const auto generator = std::dynamic_pointer_cast<ZYRKeyGeneratorRow>(made)) {
            EXPECT_NE(std::u16string(info->className).find(u"KeyGenerator"), std::u16string::npos);
        } else {
            // What is neither a structure nor a generator row must be a subscription class, so a
            // class of an unexpected kind fails here.
            EXPECT_NE(std::u16string(info->className).find(u"SISSubscription"), std::u16string::npos);
        }
    }
}

TYPED_TEST_P(PackageDatabaseTest, PushedSettingsBeatTheDefaultsAndTypedSettersBeatBoth) {
    const auto application = std::make_shared<PackageConfiguredApplication>();
    application->settings->values = {
        {u"SyncServerHost", u"pushed.host"}, {u"SyncServerPort", u"8443"}, {u"SyncServerProtocol", u"HTTPS"}};
    ZYRApplication::install(application);
    // A guard object, so the application is uninstalled even if the test throws or an assertion
    // ends it early; otherwise these settings would reach later tests.
    struct Uninstall {
        ~Uninstall() { ZYRApplication::install(nullptr); }
    } uninstall;

    const auto db = this->make();
    const auto sync = db->getSynchronizationProfile();
    EXPECT_EQ(sync->item(u"qzHost"), u"pushed.host");
    EXPECT_EQ(sync->item(u"qzPort"), u"8443");
    // Pushed as "HTTPS" and held in lower case.
    EXPECT_EQ(sync->item(u"qzStreamType"), u"https");
    EXPECT_EQ(sync->item(u"qzUrlSuffix"), u"url_suffix=") << "nothing pushed: the default stays";

    // The map still pushes pushed.host, so the host set below competes with it, while the protocol
    // was never set by hand and follows the push from https to http.
    application->settings->values[u"SyncServerProtocol"] = u"http";
    sync->setServerName(u"own.host");
    sync->applyPropertiesFromApplication();
    EXPECT_EQ(sync->item(u"qzHost"), u"own.host") << "the application's own choice wins";
    EXPECT_EQ(sync->item(u"qzStreamType"), u"http") << "a pushed plain protocol still counts";
}

TYPED_TEST_P(PackageDatabaseTest, SynchronisingAnUnknownGroupOnlyCreatesTheFile) {
    const auto db = this->make();
    const auto handler = std::make_shared<PackageCountingHandler>();
    db->registerCallbackHandler(handler);
    // Neither making the object nor registering a handler creates the file, so its existence
    // afterwards is the work of synchronize().
    ASSERT_FALSE(db->databaseExists());
    db->synchronize(std::u16string(u"test"));
    EXPECT_TRUE(db->databaseExists());
    EXPECT_EQ(handler->calls, 0);
}

TYPED_TEST_P(PackageDatabaseTest, ThePackageHasOneQueueConnection) {
    using P = TypeParam;
    const auto db = this->make();
    const auto connection = std::dynamic_pointer_cast<ZYRQueueConnectionImpl>(db->queueConnection());
    // Also guards the comparison below, where two failed casts would be equal as null pointers.
    ASSERT_TRUE(connection);
    // The second database object is a temporary, yet it reaches the same connection: the
    // connection belongs to the package, not to the object.
    EXPECT_EQ(connection, std::dynamic_pointer_cast<ZYRQueueConnectionImpl>(this->make()->queueConnection()));
    EXPECT_EQ(connection->package(), P::kPackageName);
    const std::filesystem::path file(platform::u8(connection->cidfilename()));
    EXPECT_EQ(file.filename(), platform::u8(P::kPackageName) + "_cid.txt");
    EXPECT_EQ(file.parent_path().filename(), "Documents");
    auto listener = std::make_shared<PackageRecordingListener>();
    connection->setListener(listener);
    EXPECT_EQ(connection->listener(), listener);
    listener.reset();
    EXPECT_FALSE(connection->listener());  // the package database's listener is not kept alive by its channel
    // The package name becomes part of a file name, so an empty name and names with either kind of
    // path separator are refused.
    for (const std::u16string bad : {u"", u"../PKG", u"a/b", u"a\\b"})
        EXPECT_THROW(ZYRQueueConnectionImpl::getInstance(db->connectionProfile(), bad), platform::Exception);
}

TYPED_TEST_P(PackageDatabaseTest, AnOnlineLoginWithoutCredentialsFails) {
    // A fresh profile on which the test sets neither user nor password.
    const auto db = this->make();
    EXPECT_THROW(db->onlineLogin(), ZYRPersistenceException);
}

TYPED_TEST_P(PackageDatabaseTest, ThePersonalisationHeaderLeavesOutSecrets) {
    const auto db = this->make();
    // Set on the delegate but read back through the database object, so the path between the two
    // is covered as well.
    db->delegate()->setPersonalizationParameters(std::make_shared<PackageKeyedPersonalisation>());
    const auto bytes = ZYRBase64Encoding::decode(db->ppmHeader());
    const std::string json(bytes.begin(), bytes.end());
    // The whole text is compared: the keys keep the order they were supplied in, a missing value
    // becomes a JSON null, and the login name, password and encrypted PIN are absent rather than
    // blanked.
    EXPECT_EQ(json, R"({"PK_USERID":"rep01","PK_EMPTY":null})");
}

// Each test above must be named here; GoogleTest compares this list with the defined tests and
// stops the program when they differ.
REGISTER_TYPED_TEST_SUITE_P(PackageDatabaseTest, TheGeneratedClassesAreFoundByNameOnceThePackageHasItsDelegate,
                            PushedSettingsBeatTheDefaultsAndTypedSettersBeatBoth,
                            SynchronisingAnUnknownGroupOnlyCreatesTheFile, ThePackageHasOneQueueConnection,
                            AnOnlineLoginWithoutCredentialsFails, ThePersonalisationHeaderLeavesOutSecrets);

}  // namespace packagetest
