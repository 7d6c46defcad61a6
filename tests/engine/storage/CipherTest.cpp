// Database encryption over the AES provider: keys, check blocks, per-write IVs, the clear page header.
#include <cstring>

#include "engine/core/CVParmList.h"
#include "engine/core/storage/CVAesProvider.h"
#include "engine/core/storage/CVCipher.h"
#include "support/faultfile/FaultDbFile.h"
#include "engine/storage/StorageFixture.h"

namespace {

// Checks encryption from the outside: stores are created, closed and reopened with right, wrong
// and absent keys, and the raw file bytes are compared with what the store gives back. Expected
// refusals are read through sqlcode(), and resetRequest() comes before the next attempt so that an
// earlier code cannot pass for a new one. Key derivation, the cipher calls and the parameter lists
// are tested directly, without a store. The rekey tests further down change the key of a filled
// database and then find out, by reopening it, which key the file accepts, also after an injected
// write failure.
class CipherTest : public StorageTest {
  protected:
    // One derivation round keeps the many opens quick. The key may be null, which stands for
    // opening without one.
    CVStoreParams keyed(const std::string& name, bool create, const char* key) {
        CVStoreParams p = params(name, create);
        p.key = key;
        p.kdfIterations = 1;
        return p;
    }

    // Reads around the store, straight from the file, so the page must have been committed first.
    // One 4096-byte block precedes physical page 0: page 3 starts at (3 + 1) * 4096 = 16384. The
    // file must reach the end of that page, as the range is not checked.
    std::vector<uint8_t> physicalPage(const std::string& name, uint32_t physical) {
        const std::vector<uint8_t> bytes = readFile(path(name));
        const size_t at = (physical + 1) * 4096;
        return std::vector<uint8_t>(bytes.begin() + at, bytes.begin() + at + 4096);
    }
};

TEST_F(CipherTest, MissingOrWrongKeyIsRefused) {
    auto store = create(keyed("k.db", true, "secret"));
    cvStoreClose(std::move(store), false);
    EXPECT_FALSE(open(keyed("k.db", false, nullptr)));
    EXPECT_EQ(kCVErrBadKey, sqlcode());
    resetRequest();
    // Differs from the real key only in the case of one letter, so a comparison that ignored case
    // would show here.
    EXPECT_FALSE(open(keyed("k.db", false, "Secret")));
    EXPECT_EQ(kCVErrBadKey, sqlcode());
    resetRequest();
    store = open(keyed("k.db", false, "secret"));
    ASSERT_TRUE(store) << errorText();
    cvStoreClose(std::move(store), false);

    // A key for a database without a cipher is refused as well.
    store = create(params("plain.db", true));
    cvStoreClose(std::move(store), false);
    EXPECT_FALSE(open(keyed("plain.db", false, "secret")));
    EXPECT_EQ(kCVErrBadKey, sqlcode());
}

// The rounds of the key derivation come from the file: more than creation allows is a damaged header, refused
// at once instead of deriving for hours.
TEST_F(CipherTest, AHeaderAskingForTooManyKeyRoundsIsDamaged) {
    uint8_t header[kCVHeaderSize] = {};
    // With all four bytes 0xFF the count reads as 4294967295 in either byte order, so the test
    // does not depend on how the header stores it.
    for (int i = 0; i < 4; ++i)
        header[kCVHdrKdfIterations + i] = 0xFF;
    CVCipherState state;
    EXPECT_FALSE(cvCipherSetup(&state, header, "secret"));
    EXPECT_EQ(kCVErrHeaderDamaged, sqlcode());
}

TEST_F(CipherTest, SameKeyGivesDifferentCheckBlocks) {
    auto a = create(keyed("a.db", true, "same"));
    auto b = create(keyed("b.db", true, "same"));
    // Two files under one key must not be recognisable as such by their 32-byte check blocks.
    EXPECT_NE(0, std::memcmp(cvStoreHeader(a.get()) + kCVHdrKeyCheck, cvStoreHeader(b.get()) + kCVHdrKeyCheck, 32));
    EXPECT_FALSE(cvKeyCheckIsPlain(cvStoreHeader(a.get()) + kCVHdrKeyCheck));
    cvStoreClose(std::move(a), false);
    cvStoreClose(std::move(b), false);
    auto plain = create(params("p.db", true));
    EXPECT_TRUE(cvKeyCheckIsPlain(cvStoreHeader(plain.get()) + kCVHdrKeyCheck));
    cvStoreClose(std::move(plain), false);
}

// Writes one record twice with identical content and compares the two physical pages as they lie
// in the file. Both commits are needed before reading, since physicalPage sees only what has
// reached the file.
TEST_F(CipherTest, PagesAreEncryptedWithAFreshIvAtEveryWrite) {
    auto store = create(keyed("e.db", true, "pass"));
    CVRecordHandle record;
    const uint32_t id = cvPageAllocate(store.get(), 0x10001, 64, &record);
    std::memset(record.data, 'Q', 64);
    cvPageRelease(store.get(), &record);
    ASSERT_TRUE(cvStoreCommit(store.get()));
    // The low log2 - 1 bits of a record id select the record within its page, the rest is the
    // logical page. With log2 at 12 the shift is 11, so id 4099 is logical page 2, remainder 3.
    const uint32_t logical = id >> (store->log2 - 1);
    // The map entry carries more than the page number, so the mask is needed before the value can
    // serve as a file position.
    const uint32_t first = store->maps[0]->Entry(logical) & kCVMapPhysMask;
    const std::vector<uint8_t> once = physicalPage("e.db", first);

    ASSERT_TRUE(cvPagePinWrite(store.get(), id, &record));  // the same bytes written again
    cvPageRelease(store.get(), &record);
    ASSERT_TRUE(cvStoreCommit(store.get()));
    const uint32_t second = store->maps[0]->Entry(logical) & kCVMapPhysMask;
    const std::vector<uint8_t> twice = physicalPage("e.db", second);
    EXPECT_NE(first, second);  // moved: the checkpointed copy stays intact

    // Bytes 0-15 are in clear: the page number and flags can be read without the key.
    EXPECT_EQ(logical, cvGet32(&once[4]));
    // 0xF800 keeps the top five bits, where the type and the encrypted flag are; the lower eleven
    // are left out of the comparison.
    EXPECT_EQ(kCVPageTypeRecord | kCVPageEncrypted, cvGet16(&once[10]) & 0xF800);
    // The 16-bit value at offset 12 goes up by one with the rewrite, so the two clear headers
    // differ although the record does not.
    EXPECT_EQ(cvGet16(&once[12]) + 1, cvGet16(&twice[12]));
    EXPECT_NE(0, std::memcmp(&once[16], &twice[16], 4096 - 16));
    const std::vector<uint8_t> clear(64, 'Q');
    // std::search returns the end iterator when nothing matches: the run of 64 'Q' bytes must not
    // appear anywhere in the page.
    EXPECT_EQ(twice.end(), std::search(twice.begin(), twice.end(), clear.begin(), clear.end()));
    cvStoreClose(std::move(store), false);

    store = open(keyed("e.db", false, "pass"));
    ASSERT_TRUE(store);
    ASSERT_TRUE(cvPagePinRead(store.get(), id, &record)) << errorText();
    EXPECT_EQ('Q', record.data[0]);
    cvPageRelease(store.get(), &record);
    cvStoreClose(std::move(store), false);
}

// The flag is given at creation only. The later open passes neither key nor flag, so what it needs
// to read the pages has to come from the file itself.
TEST_F(CipherTest, ObfuscatedDatabaseOpensWithoutKey) {
    CVStoreParams p = params("o.db", true);
    p.dbFlags = kCVDbFlagObfuscate;
    auto store = create(p);
    CVRecordHandle record;
    const uint32_t id = cvPageAllocate(store.get(), 0x10001, 64, &record);
    std::memset(record.data, 'Z', 64);
    cvPageRelease(store.get(), &record);
    // No commit precedes this close, yet the record is expected after reopening: closing has to
    // bring the pending change to the file.
    cvStoreClose(std::move(store), false);
    const std::vector<uint8_t> bytes = readFile(path("o.db"));
    const std::vector<uint8_t> clear(64, 'Z');
    EXPECT_EQ(bytes.end(), std::search(bytes.begin(), bytes.end(), clear.begin(), clear.end()));
    store = open(params("o.db", false));
    ASSERT_TRUE(store) << errorText();
    ASSERT_TRUE(cvPagePinRead(store.get(), id, &record));
    EXPECT_EQ('Z', record.data[10]);
    cvPageRelease(store.get(), &record);
    cvStoreClose(std::move(store), false);
}

// Asking for this provider fails with the bad-key code even though a key is given, and the refused
// creation must leave no file behind in the folder.
TEST_F(CipherTest, CertifiedProviderIsNotAvailable) {
    CVStoreParams p = params("f.db", true);
    p.dbFlags = kCVDbFlagFips;
    p.key = "k";
    uint8_t state;
    EXPECT_FALSE(cvStoreOpen(p, &state));
    EXPECT_EQ(kCVErrBadKey, sqlcode());
    EXPECT_TRUE(std::filesystem::is_empty(dir_));
}

// The derivation fills 32 bytes while the vectors are 20 or 25 bytes long, so only the leading hex
// digits are compared: 40 for the first three, 50 for the last. That works because PBKDF2 output
// of a shorter length is a prefix of the longer one. The 25-byte vector reaches into the second
// 20-byte SHA-1 block. The comparison is case-sensitive, so cvHexEncode must write lowercase.
TEST(KeyDerivation, Rfc6070Vectors) {
    struct Vector {
        const char* password;
        const char* salt;
        uint32_t iterations;
        const char* hex;
    };
    const Vector vectors[] = {
        {"password", "salt", 1, "0c0420aeb2698345cf5eac70bf2d83c965ad8ee6"},
        {"password", "salt", 2, "ea600e44311f192490414fa62d3027f05da0c066"},
        {"password", "salt", 4096, "4b26e5f19ecd8cad1b1bff6b7839d8b12183b633"},
        {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096,
         "3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038"},
    };
    for (const Vector& v : vectors) {
        uint8_t out[32];
        ASSERT_TRUE(cvDeriveKey(v.password, std::strlen(v.password), reinterpret_cast<const uint8_t*>(v.salt),
                                std::strlen(v.salt), v.iterations, out));
        // Two digits for each of the 32 bytes and the terminating zero.
        char hex[65];
        cvHexEncode(hex, out, 32);
        EXPECT_EQ(0, std::strncmp(v.hex, hex, std::strlen(v.hex))) << v.iterations;
    }
}

TEST(AesProvider, ArgumentChecksAndChaining) {
    CVCryptoContext* context = nullptr;
    ASSERT_EQ(kCVCryptoOk, cvCryptoContextCreate(&context, nullptr));
    uint8_t keyBytes[32] = {1, 2, 3};
    CVAesKey* key = nullptr;
    // A length of 20 bytes is no AES key size; 24 and 32 are accepted below. The next call has a
    // good length and is refused for its second argument.
    EXPECT_EQ(kCVCryptoBadArgument, cvAesKeyCreate(context, 0, keyBytes, 20, &key));
    EXPECT_EQ(kCVCryptoBadArgument, cvAesKeyCreate(context, 1, keyBytes, 32, &key));
    ASSERT_EQ(kCVCryptoOk, cvAesKeyCreate(context, 0, keyBytes, 24, &key));
    cvAesKeyDestroy(&key);
    EXPECT_EQ(nullptr, key);
    ASSERT_EQ(kCVCryptoOk, cvAesKeyCreate(context, 0, keyBytes, 32, &key));
    CVAesCipher* cipher = nullptr;
    ASSERT_EQ(kCVCryptoOk, cvAesCipherCreate(key, &cipher));
    uint8_t iv[16] = {9};
    EXPECT_EQ(kCVCryptoBadMode, cvAesCipherSetIV(cipher, 1, 2, iv, 16));
    EXPECT_EQ(kCVCryptoBadArgument, cvAesCipherSetIV(cipher, 1, 1, iv, 15));
    ASSERT_EQ(kCVCryptoOk, cvAesCipherSetIV(cipher, 1, 1, iv, 16));
    uint8_t data[64] = {};
    // Fifteen bytes are not a whole number of 16-byte blocks, and the call refuses them instead of
    // padding.
    EXPECT_EQ(kCVCryptoBadArgument, cvAesCipherUpdate(cipher, data, 15));
    uint8_t whole[64] = {};
    ASSERT_EQ(kCVCryptoOk, cvAesCipherUpdate(cipher, whole, 64));
    // Encrypting moved the chain on, so the IV is set again to start the second run from the same
    // point. Without this, the 32 + 32 bytes could not match the 64 done in one call.
    ASSERT_EQ(kCVCryptoOk, cvAesCipherSetIV(cipher, 1, 1, iv, 16));
    ASSERT_EQ(kCVCryptoOk, cvAesCipherUpdate(cipher, data, 32));
    ASSERT_EQ(kCVCryptoOk, cvAesCipherUpdate(cipher, data + 32, 32));  // continues the chain
    EXPECT_EQ(0, std::memcmp(whole, data, 64));
    // A first argument of 0 selects decryption, which works in place and must give back the 64
    // zero bytes that data held at the start.
    ASSERT_EQ(kCVCryptoOk, cvAesCipherSetIV(cipher, 0, 1, iv, 16));
    ASSERT_EQ(kCVCryptoOk, cvAesCipherUpdate(cipher, data, 64));
    EXPECT_EQ(std::vector<uint8_t>(64, 0), std::vector<uint8_t>(data, data + 64));
    cvAesCipherDestroy(&cipher);
    cvAesKeyDestroy(&key);
    cvCryptoContextDestroy(&context);
    EXPECT_EQ(nullptr, context);
}

TEST(AesProvider, ParameterLists) {
    CVParmList list;
    // 36 is the length of the text without its terminating zero: 20 characters up to and including
    // the semicolon, then 16.
    ASSERT_EQ(kCVParmOk, list.ParseCopy("IterationCount=5000;DatabaseUUID=abc", 36));
    CVVrciParameter* params = nullptr;
    ASSERT_EQ(0, cvVrciCopyParameters(&list, &params, nullptr));
    EXPECT_STREQ("5000", cvVrciFindParameter(params, "IterationCount"));
    EXPECT_STREQ("abc", cvVrciFindParameter(params, "DatabaseUUID"));
    cvVrciFreeParameters(&params, nullptr);
    EXPECT_EQ(nullptr, params);
}

}  // namespace

namespace {

class RekeyTest : public StorageTest {
  protected:
    // Record i holds 300 bytes of value i, and its id is at index i, which is how opensWith knows
    // what to expect. The 12000 bytes cannot fit in two 4096-byte pages, so a key change has
    // several to convert. The caller commits.
    std::vector<uint32_t> fill(CVStore* store) {
        std::vector<uint32_t> ids;
        for (int i = 0; i < 40; ++i) {
            CVRecordHandle record;
            ids.push_back(cvPageAllocate(store, 0x10001, 300, &record));
            std::memset(record.data, i, 300);
            cvPageRelease(store, &record);
        }
        return ids;
    }

    // Opens with the key, checks every record; false when the key does not open the file.
    bool opensWith(const char* key, const std::vector<uint32_t>& ids) {
        resetRequest();
        CVStoreParams p = params("r.db", false);
        p.key = key;
        p.kdfIterations = 1;
        auto store = open(p);
        if (!store) {
            // Being refused is a valid answer only for a bad key; a damaged file or a read error
            // fails the test here.
            EXPECT_EQ(kCVErrBadKey, sqlcode());
            return false;
        }
        for (size_t i = 0; i < ids.size(); ++i) {
            CVRecordHandle record;
            EXPECT_TRUE(cvPagePinRead(store.get(), ids[i], &record)) << errorText();
            if (record.data) {
                // The last byte of the record is compared, so one decrypted only in its first part
                // would be noticed.
                EXPECT_EQ(static_cast<uint8_t>(i), record.data[299]);
                cvPageRelease(store.get(), &record);
            }
        }
        cvStoreClose(std::move(store), false);
        return true;
    }
};

TEST_F(RekeyTest, PlainDatabaseBecomesEncrypted) {
    CVStoreParams p = params("r.db", true);
    p.kdfIterations = 1;
    auto store = create(p);
    const std::vector<uint32_t> ids = fill(store.get());
    ASSERT_TRUE(cvStoreCommit(store.get()));
    // A key with a leading space is rejected, and the store must remain usable: the change right
    // after it runs on the same open store.
    EXPECT_FALSE(cvStoreChangeKey(store.get(), " spaced"));
    EXPECT_EQ(kCVErrNotPlain, sqlcode());
    resetRequest();
    ASSERT_TRUE(cvStoreChangeKey(store.get(), "new-key")) << errorText();
    CVRecordHandle record;
    // The store that changed its key goes on reading without being reopened.
    ASSERT_TRUE(cvPagePinRead(store.get(), ids[5], &record));
    EXPECT_EQ(5, record.data[0]);
    cvPageRelease(store.get(), &record);
    cvStoreClose(std::move(store), false);
    EXPECT_FALSE(opensWith(nullptr, ids));
    EXPECT_TRUE(opensWith("new-key", ids));
}

TEST_F(RekeyTest, AFailureAtAnyWriteLeavesOneKeyThatOpens) {
    // Each round starts from a new file under the old key and fails one step later than the round
    // before. The rounds end at the first one whose fault never fired, because the step then lies
    // beyond the last file operation.
    for (uint64_t step = 1; step < 400; ++step) {
        std::filesystem::remove(path("r.db"));
        resetRequest();
        auto counters = std::make_shared<FaultCounters>();
        CVStoreParams p = params("r.db", true);
        p.key = "old";
        p.kdfIterations = 1;
        auto store = create(p);
        const std::vector<uint32_t> ids = fill(store.get());
        ASSERT_TRUE(cvStoreCommit(store.get()));
        cvStoreClose(std::move(store), false);

        CVStoreParams again = params("r.db", false);
        again.key = "old";
        again.kdfIterations = 1;
        // Only this second open is wrapped, so steps are counted from the reopening and not from
        // creating and filling the file.
        again.wrapFile = faultWrapper({FaultKind::FailEio, step}, counters);
        store = open(again);
        ASSERT_TRUE(store);
        const bool changed = cvStoreChangeKey(store.get(), "new");
        store.reset();  // given up as after a crash
        const bool withOld = opensWith("old", ids);
        const bool withNew = opensWith("new", ids);
        // Exactly one key must open the file: both false would mean the data is lost, both true
        // that the old key was never retired.
        EXPECT_NE(withOld, withNew) << "step " << step;
        // A change reported as done must hold. After a reported failure either key may be the
        // valid one, since the fault can strike on both sides of the switch.
        if (changed) {
            EXPECT_TRUE(withNew);
        }
        if (!counters->fired) {
            EXPECT_TRUE(changed);
            break;
        }
    }
}

}  // namespace
