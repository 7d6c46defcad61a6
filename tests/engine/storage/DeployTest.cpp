// The deploy-file unpacker against deploy files made by the test packer.
#include <sys/stat.h>

#include <cstring>

#include "engine/core/storage/CVDeploy.h"
#include "engine/storage/DeployPacker.h"
#include "engine/storage/StorageFixture.h"

namespace {

class DeployTest : public StorageTest {
  protected:
    void SetUp() override {
        StorageTest::SetUp();
        // A plain database with records on two map groups' worth of pages (1 KiB pages: E = 128).
        CVStoreParams p = params("source.db", true);
        p.pageSize = 1024;
        auto store = create(p);
        ASSERT_TRUE(store);
        for (uint32_t i = 0; i < 300; ++i) {
            CVRecordHandle record;
            const uint32_t id = cvPageAllocate(store.get(), 0x10001, 500, &record);
            ASSERT_NE(0u, id);
            // The fill byte is the record's index modulo 256, so expectRecords can work it out
            // again from the position in ids_: record 296 holds 40.
            std::memset(record.data, static_cast<int>(i & 0xFF), record.length);
            cvPageRelease(store.get(), &record);
            ids_.push_back(id);
        }
        // The store must be closed before the file is read, so that image_ is a finished database
        // and not one still in use.
        cvStoreClose(std::move(store), false);
        image_ = readFile(path("source.db"));
    }

    // Overwrites in.deploy on each call but leaves target.db alone. An existing target is refused,
    // so a test that unpacks twice with success must remove it in between. A null password selects
    // the default one if the deploy file is encrypted.
    bool unpack(const std::vector<uint8_t>& deploy, const char* password) {
        writeFile(path("in.deploy"), deploy);
        return cvDeployUnpack(path("target.db").c_str(), password, path("in.deploy").c_str());
    }

    // Nothing but the inputs is left in the folder.
    bool onlyInputs() const {
        for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
            const std::string name = entry.path().filename().string();
            if (name != "source.db" && name != "in.deploy") {
                return false;
            }
        }
        return true;
    }

    // The key is the password the deploy file was unpacked with, or null where the target must
    // open without one.
    void expectRecords(const char* key) {
        CVStoreParams p = params("target.db", false);
        p.key = key;
        auto store = open(p);
        ASSERT_TRUE(store) << errorText();
        // Steps of 37 sample nine records, 0 to 296, across the whole id range; cvStoreCheckPages
        // below covers the pages in between.
        for (uint32_t i = 0; i < ids_.size(); i += 37) {
            CVRecordHandle record;
            ASSERT_TRUE(cvPagePinRead(store.get(), ids_[i], &record)) << errorText();
            EXPECT_EQ(static_cast<uint8_t>(i), record.data[499]);
            cvPageRelease(store.get(), &record);
        }
        EXPECT_TRUE(cvStoreCheckPages(store.get())) << errorText();
        cvStoreClose(std::move(store), false);
    }

    std::vector<uint32_t> ids_;
    std::vector<uint8_t> image_;
};

TEST_F(DeployTest, PlainDeployGivesAnEqualDatabaseWithItsOwnUuid) {
    ASSERT_TRUE(unpack(packDeploy(image_, {}), nullptr)) << errorText();
    const std::vector<uint8_t> target = readFile(path("target.db"));
    ASSERT_EQ(image_.size(), target.size());
    EXPECT_NE(0, std::memcmp(&image_[kCVHdrUuid], &target[kCVHdrUuid], 16));
    EXPECT_EQ(0, cvHeaderCheck(target.data(), target.size()));
    // Only the first 1024 bytes, the header area, may differ in a plain copy, since the new UUID
    // lies there.
    EXPECT_EQ(0, std::memcmp(&image_[1024], &target[1024], image_.size() - 1024));
    struct stat st;
    ASSERT_EQ(0, stat(path("target.db").c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 0777);
    expectRecords(nullptr);
}

TEST_F(DeployTest, EncryptedDeployIsReKeyedPerCopy) {
    const std::vector<uint8_t> deploy = packDeploy(image_, {.password = "s3cret"});
    ASSERT_TRUE(unpack(deploy, "s3cret")) << errorText();
    const std::vector<uint8_t> first = readFile(path("target.db"));
    expectRecords("s3cret");

    // Map pages (physical 0 and 1 of each group) unchanged; record pages re-encrypted, headers in clear.
    const size_t e = 1024 / 8;
    // A group spans e + 1 = 129 physical pages, its two map copies first. The header area shifts
    // everything by one page, so group 1 has its copies at 130 * 1024 and 131 * 1024. The loop
    // ends once a group's second copy would start past the image.
    for (size_t group = 0; (group * (e + 1) + 2) * 1024 < image_.size(); ++group) {
        for (size_t copy = 0; copy < 2; ++copy) {
            const size_t at = (group * (e + 1) + copy + 1) * 1024;
            EXPECT_EQ(0, std::memcmp(&image_[at], &first[at], 1024)) << group;
        }
    }
    // Physical page 2, the first after group 0's map copies, lies at offset 3072. Its first 16
    // bytes stay in clear.
    const size_t page = (2 + 1) * 1024;
    EXPECT_EQ(0, std::memcmp(&image_[page], &first[page], 16));
    EXPECT_NE(0, std::memcmp(&image_[page + 16], &first[page + 16], 1024 - 16));
    EXPECT_EQ(0, cvHeaderCheck(first.data(), first.size()));

    // Without this the second unpack would be refused because the target exists.
    std::filesystem::remove(path("target.db"));
    ASSERT_TRUE(unpack(deploy, "s3cret"));
    const std::vector<uint8_t> second = readFile(path("target.db"));
    EXPECT_NE(0, std::memcmp(&first[kCVHdrUuid], &second[kCVHdrUuid], 16));
    EXPECT_NE(0, std::memcmp(&first[kCVHdrKeyCheck], &second[kCVHdrKeyCheck], 32));
    // The same deploy bytes and password give different ciphertext, so the page key cannot depend
    // on the password alone.
    EXPECT_NE(0, std::memcmp(&first[page + 16], &second[page + 16], 64));
}

TEST_F(DeployTest, DefaultPasswordIsASetting) {
    EXPECT_EQ("plorvex", cvDeployDefaultPassword());
    ASSERT_TRUE(unpack(packDeploy(image_, {.password = "plorvex"}), nullptr)) << errorText();
    expectRecords(nullptr);
    // The target has to go first, or the next unpack could fail for that reason instead of the
    // wrong key.
    std::filesystem::remove(path("target.db"));
    cvDeploySetDefaultPassword("other");
    EXPECT_FALSE(unpack(packDeploy(image_, {.password = "plorvex"}), nullptr));
    EXPECT_EQ(kCVErrBadKey, sqlcode());
    // The setting is not tied to a store or fixture, so it is put back for later tests. The checks
    // after the change are EXPECTs, which let a failing test still reach this line.
    cvDeploySetDefaultPassword("plorvex");
}

TEST_F(DeployTest, RefusedDeployFilesLeaveNothingBehind) {
    struct Case {
        const char* name;
        DeployOptions options;
        const char* password;
        int32_t code;
        const char* text;
    };
    // Pad byte 17 is longer than a block; lastPad 3 ends the data in 4, 3, so the pad bytes
    // disagree. Cutting 5 bytes leaves a body that is no multiple of 16. The last case has a
    // sound, unencrypted deploy file: the leading space in the password is enough for a refusal.
    const Case cases[] = {
        {"magic", {.badMagic = true}, nullptr, -1625, nullptr},
        {"wrong password", {.password = "right"}, "wrong", kCVErrBadKey, nullptr},
        {"pad byte 17", {.password = "p", .lastPad = 17}, "p", kCVErrDecryptFailed, "invalid padding"},
        {"pad mismatch", {.password = "p", .lastPad = 3}, "p", kCVErrDecryptFailed, "invalid padding"},
        {"not aligned", {.password = "p", .cutBody = 5}, "p", kCVErrDecryptFailed, "data not aligned"},
        {"cut compressed", {.cutBody = 100}, nullptr, -960, nullptr},
        {"bad password text", {}, " lead", kCVErrNotPlain, nullptr},
    };
    for (const Case& c : cases) {
        // Clears the previous case's error, so that sqlcode() reports this one's.
        resetRequest();
        EXPECT_FALSE(unpack(packDeploy(image_, c.options), c.password)) << c.name;
        EXPECT_EQ(c.code, sqlcode()) << c.name;
        if (c.text) {
            CVError block;
            block.CopyFromContext(&ctx_);
            char text[40];
            cvErrorGetParameter(&block, 1, text, sizeof text);
            EXPECT_STREQ(c.text, text) << c.name;
        }
        EXPECT_TRUE(onlyInputs()) << c.name;
    }
}

TEST_F(DeployTest, ImagesThatAreNotPlainDatabases) {
    std::vector<uint8_t> notDb = image_;
    notDb[3] ^= 1;
    EXPECT_FALSE(unpack(packDeploy(notDb, {}), nullptr));
    EXPECT_EQ(kCVErrNotDatabaseFile, sqlcode());
    EXPECT_TRUE(onlyInputs());

    resetRequest();
    std::vector<uint8_t> badSize = image_;
    cvPut16(&badSize[kCVHdrPageSize], 0);
    EXPECT_FALSE(unpack(packDeploy(badSize, {}), nullptr));
    EXPECT_EQ(kCVErrHeaderDamaged, sqlcode());

    resetRequest();
    std::vector<uint8_t> keyed = image_;
    // A key check that no longer matches makes the image look like a keyed database, which is
    // refused even though the deploy file itself is sound.
    keyed[kCVHdrKeyCheck] ^= 0x20;
    EXPECT_FALSE(unpack(packDeploy(keyed, {}), nullptr));
    EXPECT_EQ(kCVErrBadKey, sqlcode());
    EXPECT_TRUE(onlyInputs());
}

TEST_F(DeployTest, ExistingTargetIsNeverReplaced) {
    // The deploy file is valid, so the four bytes already at the target are the only cause for
    // refusal, and their size shows they were not overwritten by a database.
    writeFile(path("target.db"), {'k', 'e', 'e', 'p'});
    EXPECT_FALSE(unpack(packDeploy(image_, {}), nullptr));
    EXPECT_EQ(kCVErrFileRead, sqlcode());
    EXPECT_EQ(4u, std::filesystem::file_size(path("target.db")));
}

}  // namespace
