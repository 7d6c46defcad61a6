// Offline authentication of KOLVA over a real package database: the package's delegate keeps one row per user in
// the client-only table "co_kolva_1_0_offlineauthentication" with a salted PBKDF2 hash of the password
// ("pbkdf2-sha256$<rounds>$<salt>$<hash>"), and the generated entity reads and writes the same rows.
#include <gtest/gtest.h>

#include <string>

#include "KolvaTestPackage.h"
#include "objectlayer/query/metadata/ZYREntityMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYROperationMetaData.h"
#include "objectlayer/util/ZYRBase64Encoding.h"
#include "objectlayer/util/ZYRStringUtil.h"
#include "packages/kolva/SystemPersonalization.h"
#include "platform/crypto/Digest.h"
#include "platform/text/Utf.h"

namespace kolva {
namespace {

using namespace objectlayer;

// Two columns are selected, but the tests read just the first, since the hash in b is different at
// each storing. Ordering by a makes the list of users predictable.
constexpr char16_t kOfflineRows[] = u"select a, b from co_kolva_1_0_offlineauthentication order by a";

// Most tests store through the delegate and check through the entity class, or the other way
// round, so that the two have to agree on the table and on the form of the hash.
class KolvaOfflineAuthenticationTest : public testing::KolvaFixture {
  protected:
    std::shared_ptr<ZYRDatabaseDelegate> delegate() { return db_->delegate(); }
    // An unknown user gives an empty string, so a test that compares two hashes does not fail on a
    // null row.
    std::u16string storedHash(const std::u16string& user) {
        const auto row = ZYR_KOLVAOfflineAuthentication::find(user);
        return row ? row->passwordHash() : std::u16string();
    }
};

TEST_F(KolvaOfflineAuthenticationTest, StoringTwiceLeavesOneRowWithTheSecondPassword) {
    delegate()->storeCredential(u"ann", u"pw1");
    // The value is copied before the second storing, which replaces it in the table.
    const std::u16string first = storedHash(u"ann");
    delegate()->storeCredential(u"ann", u"pw2");
    const auto stored = rows(kOfflineRows, 1);
    EXPECT_EQ(stored, std::vector<std::u16string>{u"ann"});
    // The salt alone would make the values differ, so this line only shows that the row was
    // rewritten. The two logins after it prove which password counts.
    EXPECT_NE(storedHash(u"ann"), first);
    EXPECT_TRUE(delegate()->offlineLogin(u"ann", u"pw2"));
    EXPECT_FALSE(delegate()->offlineLogin(u"ann", u"pw1"));

    // Bob gets the password that Ann had at first. It has to work for him although it no longer
    // works for her, so a password is checked against its own user's row.
    delegate()->storeCredential(u"bob", u"pw1");
    EXPECT_EQ(rows(kOfflineRows, 1), (std::vector<std::u16string>{u"ann", u"bob"}));
    EXPECT_TRUE(delegate()->offlineLogin(u"bob", u"pw1"));
}

TEST_F(KolvaOfflineAuthenticationTest, AWrongPasswordOrAnUnknownUserFails) {
    // The table is still empty here, so the login has to fail cleanly without any row to compare
    // with.
    EXPECT_FALSE(delegate()->offlineLogin(u"ann", u"pw1"));
    delegate()->storeCredential(u"ann", u"pw1");
    // The near misses are another password, another case, a trailing blank and an empty text. None
    // may be trimmed or folded into a match.
    for (const char16_t* wrong : {u"pw2", u"PW1", u"pw1 ", u""})
        EXPECT_FALSE(delegate()->offlineLogin(u"ann", wrong)) << platform::u8(wrong);
    // The password is the right one for Ann, but Bob has no row, so it must not open a session for
    // him.
    EXPECT_FALSE(delegate()->offlineLogin(u"bob", u"pw1"));
    delegate()->storeCredential(u"cleo", u"pw3");
    EXPECT_TRUE(delegate()->offlineLogin(u"cleo", u"pw3"));
    // A successful login gives the session its credentials, in memory only.
    const auto parameters =
        std::dynamic_pointer_cast<ZYR_KOLVAPersonalizationParameters>(delegate()->personalizationParameters());
    // Both the parameters and the profile must name Cleo, the user of the last successful login.
    // Ann and Bob were refused before and must have left no name behind.
    ASSERT_NE(parameters, nullptr);
    EXPECT_EQ(parameters->username(), u"cleo");
    EXPECT_EQ(db_->getSynchronizationProfile()->getUser(), u"cleo");
}

TEST_F(KolvaOfflineAuthenticationTest, TheStoredValueIsASaltedSlowHashNotThePasswordNorAFastHash) {
    const std::u16string password = u"correct horse";
    delegate()->storeCredential(u"ann", password);
    const std::u16string stored = storedHash(u"ann");
    EXPECT_EQ(stored.find(password), std::u16string::npos);
    // Searching backwards from position 0 can match only at the start, so this is a test for the
    // prefix.
    EXPECT_EQ(stored.rfind(u"pbkdf2-sha256$", 0), 0u) << platform::u8(stored);
    // The four parts are the scheme, the rounds, the salt and the hash. The split is clear because
    // "$" is not in the Base64 alphabet.
    const auto parts = ZYRStringList::split(stored, u"$");
    ASSERT_EQ(parts->size(), 4);
    // The number of rounds may be higher than the constant but not lower. A missing part counts as
    // "0" and fails the comparison.
    EXPECT_GE(std::stoul(platform::u8(parts->item(1).value_or(u"0"))), ZYRDatabaseDelegate::kOfflineHashRounds);

    const std::string bytes = platform::u8(password);
    // The span only refers to the characters of bytes, so that string has to stay alive and
    // unchanged through the loop.
    const std::span<const uint8_t> data(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    for (const auto algorithm :
         {platform::crypto::DigestAlgorithm::Md5, platform::crypto::DigestAlgorithm::Sha1,
          platform::crypto::DigestAlgorithm::Sha256, platform::crypto::DigestAlgorithm::Sha512}) {
        // Each plain digest of the password is looked for in both common spellings, Base64 and
        // lower-case hexadecimal, anywhere in the stored value.
        const auto fast = platform::crypto::digest(algorithm, data);
        EXPECT_EQ(stored.find(ZYRBase64Encoding::encode(fast)), std::u16string::npos);
        std::u16string hex;
        // Two digits are written per byte, so 5 becomes "05"; without the padding the text would
        // not be the usual hexadecimal form and the search would prove nothing.
        for (const uint8_t byte : fast)
            hex += platform::format(u"%02x", static_cast<unsigned>(byte));
        EXPECT_EQ(stored.find(hex), std::u16string::npos);
    }
    // The string's simple hash code, written as a decimal number, is ruled out too.
    EXPECT_NE(stored, ZYRStringUtil::toString_long(ZYRStringUtil::hashCode(password)));

    // Salted: the same password stored again gives another value, which still checks.
    delegate()->storeCredential(u"bob", password);
    EXPECT_NE(storedHash(u"bob"), stored);
    EXPECT_TRUE(delegate()->offlineLogin(u"bob", password));
}

TEST_F(KolvaOfflineAuthenticationTest, TheEntityKeepsOneRowPerUserAndMarksAChangedUserNew) {
    const auto row = ZYR_KOLVAOfflineAuthentication::getInstance();
    EXPECT_TRUE(row->isNew());
    row->setUser(u"dora");
    // Naming the user of a new row does not count as a change, but setting the hash does, as the
    // next lines show.
    EXPECT_FALSE(row->isDirty());
    // The hash is made by the delegate's own function, so a row saved through the entity has the
    // form that the login below can check.
    row->setPasswordHash(ZYRDatabaseDelegate::offlinePasswordHash(u"pw4"));
    EXPECT_TRUE(row->isDirty());
    row->save();
    EXPECT_TRUE(delegate()->offlineLogin(u"dora", u"pw4"));

    const auto stored = ZYR_KOLVAOfflineAuthentication::find(u"dora");
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->_pk(), u"dora");
    EXPECT_FALSE(stored->isNew());
    // Setting the same user again changes nothing. The user is the key of the row, so another name
    // means another row, and the object counts as new from then on.
    stored->setUser(u"dora");
    EXPECT_FALSE(stored->isNew());
    stored->setUser(u"eve");
    EXPECT_TRUE(stored->isNew());
    // Nothing was saved after the renaming, so there is no row for Eve and Dora's is still in
    // place.
    EXPECT_EQ(ZYR_KOLVAOfflineAuthentication::find(u"eve"), nullptr);
    EXPECT_EQ(ZYR_KOLVAOfflineAuthentication::load(u"dora")->user(), u"dora");
    // For a missing user load throws, whereas find returns null.
    EXPECT_THROW(ZYR_KOLVAOfflineAuthentication::load(u"nobody"), platform::Exception);
}

// "name:returnType" of each generic operation of a class's metadata, in order.
std::vector<std::u16string> operationsOf(const ZYRClassMetaDataRBS& metadata) {
    // The position in the list is kept, so a test can compare the order too. A static operation
    // gets a third part, and a question mark in the type belongs to the type's own text, as in
    // "_pk:string?".
    std::vector<std::u16string> out;
    for (int32_t i = 0; i < metadata.operations()->size(); ++i) {
        const auto op = std::dynamic_pointer_cast<ZYROperationMetaData>(metadata.operations()->item(i));
        out.push_back(op->name() + u":" + op->returnType()->toString() + (op->isStatic() ? u":static" : u""));
    }
    return out;
}

TEST_F(KolvaOfflineAuthenticationTest, TheSystemEntitiesHaveRefreshKeyAndSaveAsTheirOperations) {
    // The whole list is compared, so an additional or static operation would fail here. The key's
    // type is the one difference between the two classes: text for the user, a number for the
    // other.
    EXPECT_EQ(operationsOf(*ZYR_KOLVAOfflineAuthentication::metaData()),
              (std::vector<std::u16string>{u"refresh:void", u"_pk:string?", u"save:void"}));
    EXPECT_EQ(operationsOf(*ZYR_KOLVAClientPersonalization::metaData()),
              (std::vector<std::u16string>{u"refresh:void", u"_pk:long?", u"save:void"}));
}

TEST_F(KolvaOfflineAuthenticationTest, TheTableIsClientOnlyAndInNoPublication) {
    const auto entity = std::dynamic_pointer_cast<ZYREntityMetaDataRBS>(ZYR_KOLVAOfflineAuthentication::metaData());
    ASSERT_NE(entity, nullptr);
    EXPECT_TRUE(entity->isClientOnly());
    EXPECT_EQ(entity->synchronizationGroup(), u"");
    EXPECT_EQ(entity->table(), u"co_kolva_1_0_offlineauthentication");
    const auto metadata = db_->metaData();
    // The list of publications may be null, which the loop condition allows for; a publication
    // without a member list is passed over in the same way.
    const auto& names = metadata->publications();
    for (int32_t i = 0; names && i < names->size(); ++i) {
        const auto members =
            std::dynamic_pointer_cast<ZYRObjectList>(metadata->publicationsMap()->get(names->item(i).value_or(u"")));
        for (int32_t m = 0; members && m < members->size(); ++m) {
            const auto member = std::dynamic_pointer_cast<ZYREntityMetaDataRBS>(members->item(m));
            // A member that is not an entity gives nullopt, which differs from any name and so
            // passes without being dereferenced.
            EXPECT_NE(member ? member->name() : std::nullopt, u"OfflineAuthentication");
        }
    }
    // The name is passed in its quoted form, and the answer is the clause that switches
    // synchronisation off for the table.
    EXPECT_EQ(ZYRDatabaseDelegate::sychronizeType(u"\"co_kolva_1_0_offlineauthentication\""), u", SYNCHRONIZE OFF");
}

}  // namespace
}  // namespace kolva
