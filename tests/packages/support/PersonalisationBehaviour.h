// Personalisation and offline authentication of a package over a real package database, as every package has them
// (see PackageBehaviour.h): the parameters object with its client key PK_USERID (stored in
// "co_<prefix>clientpersonalization") and its session keys username and password (held in memory only), the local
// entity over the client-key table and the key-name structure; the delegate's offline credential, one row per user
// in "co_<prefix>offlineauthentication" with a salted PBKDF2 hash of the password ("pbkdf2-sha256$<rounds>$<salt>$
// <hash>"), which the generated entity reads and writes.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "objectlayer/db/ZYRDatabaseDelegate.h"
#include "objectlayer/db/ZYRPersonalizationSource.h"
#include "objectlayer/query/metadata/ZYREntityMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYROperationMetaData.h"
#include "objectlayer/util/ZYRBase64Encoding.h"
#include "objectlayer/util/ZYRStringUtil.h"
#include "objectlayer/util/ZYRTypedLists.h"
#include "packages/support/PackageBehaviour.h"
#include "platform/core/Exception.h"
#include "platform/core/Format.h"
#include "platform/crypto/Digest.h"
#include "platform/text/Utf.h"

namespace packagetest {

using namespace objectlayer;

// The {p} stands for the package's prefix, as in the names passed to sql(). The user column is
// quoted because USER is a reserved word in SQL. A row is compared as its columns joined by
// commas, such as "PK_USERID,alice,ALICE,1", and the ordering keeps a list of rows comparable.
inline constexpr char16_t kClientKeyRows[] =
    u"select key_name, \"user\", value, user_defined from co_{p}clientpersonalization order by key_name";
// The tests ask rows() for one column only, so the second one, which differs from run to run,
// stays out of the comparison.
inline constexpr char16_t kOfflineRows[] = u"select a, b from co_{p}offlineauthentication order by a";

// P is the package under test: it supplies the generated classes and constants that the tests name
// as P::..., so the same tests run for each package that instantiates the suite.
template <class P>
class PackagePersonalisationTest : public PackageBehaviourFixture<P, PackageFixture> {};
TYPED_TEST_SUITE_P(PackagePersonalisationTest);

// The two kinds of key start differently: the client key as an empty string, the session keys as
// nullopt. The UserDefined flags are what tells an untouched client key from one set to an empty
// string.
TYPED_TEST_P(PackagePersonalisationTest, ANewObjectHasAnEmptyUserIdThatTheApplicationDidNotSet) {
    using P = TypeParam;
    const auto parameters = P::PersonalizationParameters::getInstance();
    EXPECT_EQ(parameters->PK_USERID(), u"");
    EXPECT_FALSE(parameters->PK_USERIDUserDefined());
    EXPECT_EQ(parameters->username(), std::nullopt);
    EXPECT_FALSE(parameters->usernameUserDefined());
    EXPECT_EQ(parameters->password(), std::nullopt);
    EXPECT_FALSE(parameters->passwordUserDefined());
    EXPECT_EQ(parameters->clientPersonalizationTableName(), this->sql(u"co_{p}clientpersonalization"));
    // Nothing is written until the object is saved.
    EXPECT_TRUE(this->rows(kClientKeyRows, 4).empty());
}

// The flag records that the setter was called, not that the value changed. Here the key is set to
// the empty value it already has and must still count as set by the application.
TYPED_TEST_P(PackagePersonalisationTest, SettingAKeyMarksItSetEvenToTheValueItHolds) {
    using P = TypeParam;
    const auto parameters = P::PersonalizationParameters::getInstance();
    parameters->setPK_USERID(u"");
    EXPECT_EQ(parameters->PK_USERID(), u"");
    EXPECT_TRUE(parameters->PK_USERIDUserDefined());

    // By id the key goes through the same setter; typed reads by id answer the fields.
    const auto byId = P::PersonalizationParameters::getInstance();
    // Writing by id has to set the flag as well; an access by id that stored straight into the
    // field would pass the value check and fail the flag check below.
    byId->setAttributeString(P::PersonalizationParameters::kIdPK_USERID, u"ALICE");
    EXPECT_EQ(byId->PK_USERID(), u"ALICE");
    EXPECT_TRUE(byId->getAttributeBoolean(P::PersonalizationParameters::kIdPK_USERIDUserDefined));
    byId->setPassword(u"s3cret");
    EXPECT_TRUE(byId->getAttributeBoolean(P::PersonalizationParameters::kIdpasswordUserDefined));
    EXPECT_EQ(byId->getAttributeString(P::PersonalizationParameters::kIdPK_USERID), u"ALICE");
    // An id the class does not have is refused.
    EXPECT_THROW(byId->getAttributeString(P::ClientPersonalization::kIdkey_name), platform::Exception);
    // No large values: the large-value accessors answer as the JSON accessors do.
    EXPECT_THROW(byId->getAttributeJson(P::PersonalizationParameters::kIdPK_USERID), platform::Exception);
    // The id is one that the class does have, so the refusal is about the kind of access and not
    // about an unknown id.
    EXPECT_THROW(byId->getAttributeLargeObject(P::PersonalizationParameters::kIdPK_USERID, true), platform::Exception);
}

// Follows one value from the object to its row, into a new object, and through the local entity,
// so that a wrong column mapping on either side shows up.
TYPED_TEST_P(PackagePersonalisationTest, TheClientKeyRoundTripsThroughItsClientOnlyTable) {
    using P = TypeParam;
    const auto parameters = P::PersonalizationParameters::getInstance();
    parameters->setPK_USERID(u"ALICE");
    parameters->save();
    // The second column is the user: alice is filled in on saving, although the test sets no user
    // on the object. The last column is the UserDefined flag, stored as 1.
    EXPECT_EQ(this->rows(kClientKeyRows, 4), std::vector<std::u16string>{u"PK_USERID,alice,ALICE,1"});

    // A new instance takes over the stored row, including its flag. Without the flag in the table
    // a saved key would look untouched after a restart.
    const auto again = P::PersonalizationParameters::getInstance();
    EXPECT_EQ(again->PK_USERID(), u"ALICE");
    EXPECT_TRUE(again->PK_USERIDUserDefined());

    // A second save updates the one row.
    again->setPK_USERID(u"BOB");
    again->save();
    EXPECT_EQ(this->rows(kClientKeyRows, 4), std::vector<std::u16string>{u"PK_USERID,alice,BOB,1"});

    // The local entity reads the same row.
    const auto stored = P::ClientPersonalization::findAll();
    // The assertions stop the test here, because the lines below take the first item and
    // dereference the cast result.
    ASSERT_EQ(stored->size(), 1);
    const auto row = std::dynamic_pointer_cast<typename P::ClientPersonalization>(stored->item(0));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->key_name(), u"PK_USERID");
    EXPECT_EQ(row->user(), u"alice");
    EXPECT_EQ(row->value(), u"BOB");
    EXPECT_TRUE(row->user_defined());
    // Looks the row up again by its numeric key, which _pk() must return as well.
    const auto found = P::ClientPersonalization::find(row->id_());
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->value(), u"BOB");
    EXPECT_EQ(found->_pk(), row->id_());
}

// Sets all three keys and saves, then looks for the session keys in the three places they could
// turn up: the table, the list of keys in memory and a new object.
TYPED_TEST_P(PackagePersonalisationTest, SessionKeysAreNeverStored) {
    using P = TypeParam;
    const auto parameters = P::PersonalizationParameters::getInstance();
    parameters->setPK_USERID(u"ALICE");
    parameters->setUsername(u"alice");
    parameters->setPassword(u"s3cret");
    parameters->save();
    // One row for three keys set: save() writes the client key alone.
    EXPECT_EQ(this->rows(kClientKeyRows, 4), std::vector<std::u16string>{u"PK_USERID,alice,ALICE,1"});
    // The session keys are sent with the synchronisation, from memory.
    parameters->saveUserNamePassword();
    // The check on this list keeps the test honest: the password is missing from the table because
    // it is not stored, not because the setter lost it.
    const auto keys = parameters->getAllPersonalizationKeys();
    EXPECT_NE(std::find(keys.begin(), keys.end(),
                        std::pair<std::u16string, ZYRPersonalizationSource::Text>(u"password", u"s3cret")),
              keys.end());

    // The earlier saveUserNamePassword() must not have written anything either. The user id comes
    // back from its row, while the session keys are unset again, so their values belong to the one
    // object they were set on.
    const auto again = P::PersonalizationParameters::getInstance();
    EXPECT_EQ(again->PK_USERID(), u"ALICE");
    EXPECT_EQ(again->username(), std::nullopt);
    EXPECT_EQ(again->password(), std::nullopt);
    EXPECT_FALSE(again->passwordUserDefined());
}

// The database works with the parameters through a general interface. This test checks that the
// object behind it is the package's generated one, and that a value set through the generated
// class is readable by name through the interface.
TYPED_TEST_P(PackagePersonalisationTest, ThePackageObjectIsOfTheGeneratedClass) {
    using P = TypeParam;
    // The cast fails if the delegate made a general parameters object instead of the generated
    // class, and the assertion then ends the test before the pointer is used.
    const auto source = this->db_->delegate()->personalizationParameters();
    const auto parameters = std::dynamic_pointer_cast<typename P::PersonalizationParameters>(source);
    ASSERT_NE(parameters, nullptr);
    EXPECT_EQ(parameters->PK_USERID(), u"");
    parameters->setPK_USERID(u"ALICE");
    parameters->save();
    // What the generated companions read as the default of their parameter.
    EXPECT_EQ(ZYRStringUtil::toString_object(source->getValue(u"PK_USERID")), u"ALICE");
    // Of the two session keys only the password is named here, not the username.
    EXPECT_EQ(source->encryptedKeyNames(), std::vector<std::u16string>{u"password"});
    EXPECT_NE(parameters->toString().find(u"\tPersonalizationParameters = \n"), std::u16string::npos);
    // The package database hands out the same object, and what it answers after a reset is the saved row's.
    EXPECT_EQ(this->db_->getPersonalizationParameters(), source);
    // The save above has to come first: the reset drops what the object holds, and the value can
    // then come only from the stored row.
    source->reset();
    EXPECT_EQ(ZYRStringUtil::toString_object(source->getValue(u"PK_USERID")), u"ALICE");
}

// Covers three things of the client-key entity: the id given on saving, the difference between
// description_() and description(), and the effect of changing the key of a stored row.
TYPED_TEST_P(PackagePersonalisationTest, ClientRowsMarkAChangedKeyNewAndTellTheirDescriptionApart) {
    using P = TypeParam;
    const auto row = P::ClientPersonalization::getInstance();
    row->setKey_name(u"PK_USERID");
    row->setUser(u"alice");
    row->setValue(u"ALICE");
    row->setDescription_(u"the user id");
    row->save();
    // Saving turns the new row into a stored one and gives it an id, which the test did not set
    // and which the following lookups need.
    EXPECT_FALSE(row->isNew());
    EXPECT_NE(row->id_(), 0);  // a locally made id

    const auto stored = P::ClientPersonalization::find(row->id_());
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->description_(), u"the user id");
    // The name with the trailing underscore is the stored column. The one without it is the
    // object's own description, so the two must not answer the same.
    EXPECT_NE(stored->description(), u"the user id");
    EXPECT_NE(stored->toString().find(u"\tClientPersonalization = \n"), std::u16string::npos);
    // Setting the key to its present value changes nothing. Only a different key makes the object
    // stand for another row and therefore new.
    stored->setId_(stored->id_());
    EXPECT_FALSE(stored->isNew());
    stored->setId_(stored->id_() + 1);
    EXPECT_TRUE(stored->isNew());
    // A changed key shows in isNew() and not in isDirty(), so code that decides about saving has
    // to look at both.
    EXPECT_FALSE(stored->isDirty());
    // The changed object was not saved, so no row exists under the new id, and find() answers null
    // for it instead of throwing.
    EXPECT_EQ(P::ClientPersonalization::find(row->id_() + 1), nullptr);
}

// Unlike an entity with a table behind it, this structure just carries its four fields, so its
// setters leave isDirty() false.
TYPED_TEST_P(PackagePersonalisationTest, KeyPackageNamesStoreTheirFieldsWithoutMarkingDirty) {
    using P = TypeParam;
    const auto name = P::KeyPackageName::getInstance();
    name->setKey_name(u"PK_USERID");
    name->setPackage_name(P::kPackageName);
    name->setUser_name(u"alice");
    name->setDomain_name(u"KOLVAET");
    EXPECT_FALSE(name->isDirty());
    EXPECT_EQ(name->getAttributeString(P::KeyPackageName::kIduser_name), u"alice");
    EXPECT_EQ(name->getAttributeString(P::KeyPackageName::kIdpackage_name), P::kPackageName);
    EXPECT_EQ(P::KeyPackageName::metaData()->name(), u"KeyPackageName");
    // Matches the four setters used above; a field added to the structure changes this count.
    EXPECT_EQ(P::KeyPackageName::metaData()->attributes()->size(), 4);
}

// GoogleTest requires each TYPED_TEST_P of the suite to be named in this list and rejects one that
// is left out. The tests run once a package instantiates the suite with its own type.
REGISTER_TYPED_TEST_SUITE_P(PackagePersonalisationTest, ANewObjectHasAnEmptyUserIdThatTheApplicationDidNotSet,
                            SettingAKeyMarksItSetEvenToTheValueItHolds, TheClientKeyRoundTripsThroughItsClientOnlyTable,
                            SessionKeysAreNeverStored, ThePackageObjectIsOfTheGeneratedClass,
                            ClientRowsMarkAChangedKeyNewAndTellTheirDescriptionApart,
                            KeyPackageNamesStoreTheirFieldsWithoutMarkingDirty);

// Offline authentication.

template <class P>
class PackageOfflineAuthenticationTest : public PackageBehaviourFixture<P, PackageFixture> {
  protected:
    // The this-> is needed: the base class depends on P, so an unqualified db_ would not be found
    // in it.
    std::shared_ptr<ZYRDatabaseDelegate> delegate() { return this->db_->delegate(); }
    // Reads through the generated entity, so the tests also check that it finds what the delegate
    // wrote. A user without a row gives an empty text.
    std::u16string storedHash(const std::u16string& user) {
        const auto row = P::OfflineAuthentication::find(user);
        return row ? row->passwordHash() : std::u16string();
    }
};
TYPED_TEST_SUITE_P(PackageOfflineAuthenticationTest);

// A second password for a user replaces the first: the row count shows that nothing is added, the
// logins show which password holds.
TYPED_TEST_P(PackageOfflineAuthenticationTest, StoringTwiceLeavesOneRowWithTheSecondPassword) {
    this->delegate()->storeCredential(u"ann", u"pw1");
    const std::u16string first = this->storedHash(u"ann");
    this->delegate()->storeCredential(u"ann", u"pw2");
    const auto stored = this->rows(kOfflineRows, 1);
    EXPECT_EQ(stored, std::vector<std::u16string>{u"ann"});
    // This alone does not prove the new password was stored, since a new salt changes the value as
    // well. The two logins below decide it.
    EXPECT_NE(this->storedHash(u"ann"), first);
    EXPECT_TRUE(this->delegate()->offlineLogin(u"ann", u"pw2"));
    EXPECT_FALSE(this->delegate()->offlineLogin(u"ann", u"pw1"));

    this->delegate()->storeCredential(u"bob", u"pw1");
    // The extra parentheses keep the comma in the braces from splitting the macro's arguments; the
    // list with one entry above does not need them.
    EXPECT_EQ(this->rows(kOfflineRows, 1), (std::vector<std::u16string>{u"ann", u"bob"}));
    EXPECT_TRUE(this->delegate()->offlineLogin(u"bob", u"pw1"));
}

// Each failing case answers false and throws nothing, whether the user has no row or the password
// differs.
TYPED_TEST_P(PackageOfflineAuthenticationTest, AWrongPasswordOrAnUnknownUserFails) {
    using P = TypeParam;
    // Asked before anything is stored, so the login also has to cope with an empty table.
    EXPECT_FALSE(this->delegate()->offlineLogin(u"ann", u"pw1"));
    this->delegate()->storeCredential(u"ann", u"pw1");
    // Another password, another case, a trailing space and an empty text: the comparison must
    // neither fold case nor trim.
    for (const char16_t* wrong : {u"pw2", u"PW1", u"pw1 ", u""})
        EXPECT_FALSE(this->delegate()->offlineLogin(u"ann", wrong)) << platform::u8(wrong);
    EXPECT_FALSE(this->delegate()->offlineLogin(u"bob", u"pw1"));
    // cleo is the one user in this test who logs in successfully, so finding that name in the
    // session below shows that it came from the login and not from a stored credential or a failed
    // attempt.
    this->delegate()->storeCredential(u"cleo", u"pw3");
    EXPECT_TRUE(this->delegate()->offlineLogin(u"cleo", u"pw3"));
    // A successful login gives the session its credentials, in memory only.
    const auto parameters =
        std::dynamic_pointer_cast<typename P::PersonalizationParameters>(this->delegate()->personalizationParameters());
    ASSERT_NE(parameters, nullptr);
    EXPECT_EQ(parameters->username(), u"cleo");
    EXPECT_EQ(this->db_->getSynchronizationProfile()->getUser(), u"cleo");
}

// Rules out the simple ways to keep a password: as it is, as a plain digest in Base64 or
// hexadecimal, or as a string hash code. It then checks that equal passwords give different
// values.
TYPED_TEST_P(PackageOfflineAuthenticationTest, TheStoredValueIsASaltedSlowHashNotThePasswordNorAFastHash) {
    const std::u16string password = u"correct horse";
    this->delegate()->storeCredential(u"ann", password);
    const std::u16string stored = this->storedHash(u"ann");
    EXPECT_EQ(stored.find(password), std::u16string::npos);
    // rfind() with position 0 tests for a prefix: it can match only at the start of the text.
    EXPECT_EQ(stored.rfind(u"pbkdf2-sha256$", 0), 0u) << platform::u8(stored);
    const auto parts = ZYRStringList::split(stored, u"$");
    // The fields are scheme, rounds, salt and hash, so the separator may not occur within any of
    // them.
    ASSERT_EQ(parts->size(), 4);
    // A lower bound, so raising the number of rounds keeps the test passing. A missing field reads
    // as 0 and fails the comparison.
    EXPECT_GE(std::stoul(platform::u8(parts->item(1).value_or(u"0"))), ZYRDatabaseDelegate::kOfflineHashRounds);

    const std::string bytes = platform::u8(password);
    // The span only views the UTF-8 bytes, so the string has to live as long as the loop uses it.
    const std::span<const uint8_t> data(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    for (const auto algorithm :
         {platform::crypto::DigestAlgorithm::Md5, platform::crypto::DigestAlgorithm::Sha1,
          platform::crypto::DigestAlgorithm::Sha256, platform::crypto::DigestAlgorithm::Sha512}) {
        // The digest is taken over the password alone, without the salt, which is the value anyone
        // could compute from the password.
        const auto fast = platform::crypto::digest(algorithm, data);
        EXPECT_EQ(stored.find(ZYRBase64Encoding::encode(fast)), std::u16string::npos);
        std::u16string hex;
        // Two digits per byte with a leading zero, so 0x0A becomes "0a"; without it the search
        // text would be too short to match a real digest.
        for (const uint8_t byte : fast)
            hex += platform::format(u"%02x", static_cast<unsigned>(byte));
        EXPECT_EQ(stored.find(hex), std::u16string::npos);
    }
    EXPECT_NE(stored, ZYRStringUtil::toString_long(ZYRStringUtil::hashCode(password)));

    // Salted: the same password stored again gives another value, which still checks.
    this->delegate()->storeCredential(u"bob", password);
    EXPECT_NE(this->storedHash(u"bob"), stored);
    EXPECT_TRUE(this->delegate()->offlineLogin(u"bob", password));
}

// Goes through the generated entity instead of the delegate and checks that both agree on the
// format. The user name is the key here, as the numeric id is for the client-key rows.
TYPED_TEST_P(PackageOfflineAuthenticationTest, TheEntityKeepsOneRowPerUserAndMarksAChangedUserNew) {
    using P = TypeParam;
    const auto row = P::OfflineAuthentication::getInstance();
    EXPECT_TRUE(row->isNew());
    row->setUser(u"dora");
    // Setting the key does not make the row dirty; setting the hash below does.
    EXPECT_FALSE(row->isDirty());
    // The static function produces the form that offlineLogin() reads, so a row saved by the
    // entity is accepted just like one written by storeCredential().
    row->setPasswordHash(ZYRDatabaseDelegate::offlinePasswordHash(u"pw4"));
    EXPECT_TRUE(row->isDirty());
    row->save();
    EXPECT_TRUE(this->delegate()->offlineLogin(u"dora", u"pw4"));

    const auto stored = P::OfflineAuthentication::find(u"dora");
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->_pk(), u"dora");
    EXPECT_FALSE(stored->isNew());
    // The same user leaves the stored row as it is. Changing it to eve marks the object new, but
    // until a save no row for eve exists.
    stored->setUser(u"dora");
    EXPECT_FALSE(stored->isNew());
    stored->setUser(u"eve");
    EXPECT_TRUE(stored->isNew());
    EXPECT_EQ(P::OfflineAuthentication::find(u"eve"), nullptr);
    // load() and find() differ for a missing user: find() answers null, load() throws.
    EXPECT_EQ(P::OfflineAuthentication::load(u"dora")->user(), u"dora");
    EXPECT_THROW(P::OfflineAuthentication::load(u"nobody"), platform::Exception);
}

// "name:returnType" of each generic operation of a class's metadata, in order.
inline std::vector<std::u16string> operationsOf(const ZYRClassMetaDataRBS& metadata) {
    std::vector<std::u16string> out;
    for (int32_t i = 0; i < metadata.operations()->size(); ++i) {
        const auto op = std::dynamic_pointer_cast<ZYROperationMetaData>(metadata.operations()->item(i));
        // Static operations get a further ":static", so the lists expected below also state that
        // none of these operations is static.
        out.push_back(op->name() + u":" + op->returnType()->toString() + (op->isStatic() ? u":static" : u""));
    }
    return out;
}

// Comparing whole lists fixes the order too and fails on an added operation. The two entities
// differ only in the type of _pk, which follows their keys: the user name as string and the id as
// long.
TYPED_TEST_P(PackageOfflineAuthenticationTest, TheSystemEntitiesHaveRefreshKeyAndSaveAsTheirOperations) {
    using P = TypeParam;
    EXPECT_EQ(operationsOf(*P::OfflineAuthentication::metaData()),
              (std::vector<std::u16string>{u"refresh:void", u"_pk:string?", u"save:void"}));
    EXPECT_EQ(operationsOf(*P::ClientPersonalization::metaData()),
              (std::vector<std::u16string>{u"refresh:void", u"_pk:long?", u"save:void"}));
}

// Credentials must stay on the device. The test checks this in the entity's metadata, in each
// publication and in the clause for the table's SYNCHRONIZE option.
TYPED_TEST_P(PackageOfflineAuthenticationTest, TheTableIsClientOnlyAndInNoPublication) {
    using P = TypeParam;
    const auto entity = std::dynamic_pointer_cast<ZYREntityMetaDataRBS>(P::OfflineAuthentication::metaData());
    ASSERT_NE(entity, nullptr);
    EXPECT_TRUE(entity->isClientOnly());
    EXPECT_EQ(entity->synchronizationGroup(), u"");
    EXPECT_EQ(entity->table(), this->sql(u"co_{p}offlineauthentication"));
    const auto metadata = this->db_->metaData();
    // The list of publications may be null, and so may the members of one; the loop conditions
    // then skip them, and a package without publications passes.
    const auto& names = metadata->publications();
    for (int32_t i = 0; names && i < names->size(); ++i) {
        const auto members =
            std::dynamic_pointer_cast<ZYRObjectList>(metadata->publicationsMap()->get(names->item(i).value_or(u"")));
        for (int32_t m = 0; members && m < members->size(); ++m) {
            const auto member = std::dynamic_pointer_cast<ZYREntityMetaDataRBS>(members->item(m));
            // A member that is no entity gives nullopt, which differs from the name and passes.
            EXPECT_NE(member ? member->name() : std::nullopt, u"OfflineAuthentication");
        }
    }
    EXPECT_EQ(ZYRDatabaseDelegate::sychronizeType(this->sql(u"\"co_{p}offlineauthentication\"")), u", SYNCHRONIZE OFF");
}

REGISTER_TYPED_TEST_SUITE_P(PackageOfflineAuthenticationTest, StoringTwiceLeavesOneRowWithTheSecondPassword,
                            AWrongPasswordOrAnUnknownUserFails,
                            TheStoredValueIsASaltedSlowHashNotThePasswordNorAFastHash,
                            TheEntityKeepsOneRowPerUserAndMarksAChangedUserNew,
                            TheSystemEntitiesHaveRefreshKeyAndSaveAsTheirOperations,
                            TheTableIsClientOnlyAndInNoPublication);

}  // namespace packagetest
