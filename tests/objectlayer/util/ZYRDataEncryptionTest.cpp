/*
 * Tests keys, object setup, and the sealing and opening of binary data and texts. A key comes from
 * generateKey or keyFromText, goes into an object together with a padding flag, and that object
 * then encrypts and decrypts. Sealed data carries an initialization vector and a tag, so altered
 * or foreign input is refused and not decoded into wrong bytes. Refusals are compared by message
 * through messageOf, which also fixes which check comes first. The text functions add Base64
 * around the data functions, and a failed decryptText is also written to the error trace service.
 */
#include "objectlayer/util/ZYRDataEncryption.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "objectlayer/mbs/ZYRServiceRegistry.h"
#include "objectlayer/util/ZYRErrorTraceService.h"

namespace objectlayer {
namespace {

using Binary = std::vector<uint8_t>;

// Turns the outcome into a text, so that one comparison covers both that an exception came and
// what it said. Only ZYRDataEncryptionException is caught, so a matching message proves the type
// as well; other exceptions leave the test.
std::u16string messageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const ZYRDataEncryptionException& error) {
        return error.message().value_or(u"(none)");
    }
    return u"(no exception)";
}

Binary bytes(std::size_t count, uint8_t fill = 0x5a) {
    return Binary(count, fill);
}

TEST(ZYRDataEncryptionKeys, GenerateKeyGivesTheSizeInBytesAndFreshKeys) {
    // Sizes are asked for in bits and returned in bytes: 192 / 8 = 24.
    for (auto [bits, size] : std::vector<std::pair<int32_t, std::size_t>>{{128, 16}, {192, 24}, {256, 32}}) {
        const Binary a = ZYRDataEncryption::generateKey(bits);
        const Binary b = ZYRDataEncryption::generateKey(bits);
        EXPECT_EQ(a.size(), size) << bits;
        // Two random keys of 128 bits or more are equal with negligible probability, so a match
        // means that the generator repeats itself.
        EXPECT_NE(a, b) << bits;
    }
}

TEST(ZYRDataEncryptionKeys, GenerateKeyRefusesOtherSizes) {
    for (int32_t bits : {0, 64, 127, 512, -128})
        EXPECT_EQ(messageOf([&] { ZYRDataEncryption::generateKey(bits); }), u"key size must be 128, 192 or 256 bits");
}

TEST(ZYRDataEncryptionKeys, KeyFromTextIsTheDigestPrefix) {
    // SHA-1("abc") = a9993e36 4706816a ba3e2571 7850c26c 9cd0d89d
    const Binary expected = {0xa9, 0x99, 0x3e, 0x36, 0x47, 0x06, 0x81, 0x6a,
                             0xba, 0x3e, 0x25, 0x71, 0x78, 0x50, 0xc2, 0x6c};
    EXPECT_EQ(ZYRDataEncryption::keyFromText(128, u"abc"), expected);
    EXPECT_EQ(ZYRDataEncryption::keyFromText(128, u"abc"), ZYRDataEncryption::keyFromText(128, u"abc"));
    EXPECT_EQ(ZYRDataEncryption::sha1({'a', 'b', 'c'}).size(), 20u);
    // The larger sizes are full length (SHA-256), not padded out.
    EXPECT_EQ(ZYRDataEncryption::keyFromText(192, u"abc").size(), 24u);
    const Binary k256 = ZYRDataEncryption::keyFromText(256, u"abc");
    ASSERT_EQ(k256.size(), 32u);
    EXPECT_EQ(k256[0], 0xba);  // SHA-256("abc") begins ba7816bf
    EXPECT_EQ(k256[3], 0xbf);
}

TEST(ZYRDataEncryptionKeys, KeyFromTextChecksTheSizeBeforeTheText) {
    // Both arguments are bad here, and the message shows that the size is tested first.
    EXPECT_EQ(messageOf([] { ZYRDataEncryption::keyFromText(100, std::nullopt); }),
              u"key size must be 128, 192 or 256 bits");
    EXPECT_EQ(messageOf([] { ZYRDataEncryption::keyFromText(128, std::nullopt); }), u"text is null");
}

TEST(ZYRDataEncryptionObject, GetInstanceChecksTheKey) {
    // Sizes are in bytes here, unlike in generateKey and keyFromText, which take bits.
    for (std::size_t size : {16u, 24u, 32u}) {
        auto e = ZYRDataEncryption::getInstance(bytes(size), true);
        EXPECT_EQ(e->key().size(), size);
        EXPECT_TRUE(e->pad());
    }
    EXPECT_EQ(messageOf([] { ZYRDataEncryption::getInstance(bytes(20), false); }),
              u"key size must be 16, 24 or 32 bytes");
    EXPECT_EQ(messageOf([] { ZYRDataEncryption::getInstance(std::nullopt, false); }), u"key is null");
    // The form without arguments succeeds with an empty key. The key check is then left to the
    // first use, such as encryptData.
    auto empty = ZYRDataEncryption::getInstance();
    EXPECT_TRUE(empty->key().empty());
    EXPECT_FALSE(empty->pad());
}

TEST(ZYRDataEncryptionObject, InitialVectorMustHaveSixteenBytes) {
    auto e = ZYRDataEncryption::getInstance();
    // Absent and empty vectors get the same message as those of a wrong length.
    for (const auto& iv : std::vector<std::optional<Binary>>{bytes(15), bytes(17), std::nullopt, Binary{}})
        EXPECT_EQ(messageOf([&] { e->initialData(iv); }), u"initialization vector must contain 16 bytes");
    EXPECT_NO_THROW(e->initialData(bytes(16)));
    // The text form takes text of a length other than 16 and complains only when there is none.
    EXPECT_NO_THROW(e->initialText(u"any text"));
    EXPECT_EQ(messageOf([&] { e->initialText(std::nullopt); }), u"text is null");
}

TEST(ZYRDataEncryptionData, LengthCheckDependsOnPadding) {
    // Without padding the caller must supply whole blocks of 16 bytes, so 20 is refused and 32
    // accepted. With padding both lengths are fine.
    auto unpadded = ZYRDataEncryption::getInstance(ZYRDataEncryption::generateKey(256), false);
    auto padded = ZYRDataEncryption::getInstance(ZYRDataEncryption::generateKey(256), true);
    EXPECT_EQ(messageOf([&] { unpadded->encryptData(bytes(20)); }),
              u"data length must be a multiple of 16 since pad parameter is not true");
    EXPECT_NO_THROW(padded->encryptData(bytes(20)));
    EXPECT_NO_THROW(unpadded->encryptData(bytes(32)));
    EXPECT_NO_THROW(padded->encryptData(bytes(32)));
    EXPECT_EQ(messageOf([&] { unpadded->encryptData(std::nullopt); }), u"data is null");
    EXPECT_EQ(messageOf([&] { unpadded->decryptData(std::nullopt); }), u"data is null");
    // An object without a key refuses rather than returning nothing.
    EXPECT_EQ(messageOf([] { ZYRDataEncryption::getInstance()->encryptData(Binary(16)); }),
              u"key size must be 16, 24 or 32 bytes");
}

TEST(ZYRDataEncryptionData, RoundTripsAndNeverReturnsEmptyAsSuccess) {
    for (int32_t bits : {128, 192, 256}) {
        for (bool pad : {false, true}) {
            auto e = ZYRDataEncryption::getInstance(ZYRDataEncryption::generateKey(bits), pad);
            // Covers nothing, one block, several blocks, a block and a part, and a single byte.
            for (std::size_t size : {0u, 16u, 48u, 20u, 1u}) {
                // Lengths 20 and 1 are refused without padding, so they are tried only with it.
                if (!pad && size % 16 != 0)
                    continue;
                Binary plain(size);
                for (std::size_t i = 0; i < size; ++i)
                    plain[i] = static_cast<uint8_t>(i * 7);
                const Binary sealed = e->encryptData(plain);
                // Even for empty input the result holds the vector and the tag, so an empty result
                // can never stand for success. The check is a lower bound because padding may add
                // bytes.
                EXPECT_GE(sealed.size(), ZYRDataEncryption::kIvSize + size + ZYRDataEncryption::kTagSize);
                EXPECT_EQ(e->decryptData(sealed), plain) << bits << " " << pad << " " << size;
            }
        }
    }
}

TEST(ZYRDataEncryptionData, EqualPlainTextsGiveDifferentCipherTexts) {
    auto e = ZYRDataEncryption::getInstance(ZYRDataEncryption::generateKey(128), false);
    // Same object, key and input, yet the two results differ, so sealed data cannot be compared to
    // find out whether the plain data is equal.
    EXPECT_NE(e->encryptData(bytes(32)), e->encryptData(bytes(32)));
}

TEST(ZYRDataEncryptionData, RefusesChangedCutOrForeignData) {
    const Binary key = ZYRDataEncryption::generateKey(256);
    auto e = ZYRDataEncryption::getInstance(key, true);
    const Binary sealed = e->encryptData(bytes(40));

    std::vector<Binary> bad;
    // Positions at the very start, inside and at the very end, so that a change anywhere along the
    // data is represented.
    for (std::size_t at : {std::size_t{0}, std::size_t{20}, sealed.size() - 1}) {
        Binary changed = sealed;
        // Flips a single bit, the smallest change there is.
        changed[at] ^= 0x01;
        bad.push_back(changed);
    }
    // Then the cut cases: one byte short, only the first 40 bytes, and nothing at all. The last
    // two show that short input is reported like any other bad data.
    bad.emplace_back(sealed.begin(), sealed.end() - 1);
    bad.emplace_back(sealed.begin(), sealed.begin() + 40);
    bad.emplace_back();
    for (const auto& data : bad)
        EXPECT_EQ(messageOf([&] { e->decryptData(data); }), u"data could not be authenticated");

    auto otherKey = ZYRDataEncryption::getInstance(ZYRDataEncryption::generateKey(256), true);
    EXPECT_EQ(messageOf([&] { otherKey->decryptData(sealed); }), u"data could not be authenticated");
    // The same key with the other padding flag must not unpad the data wrongly.
    auto unpadded = ZYRDataEncryption::getInstance(key, false);
    const Binary blockData = unpadded->encryptData(bytes(32));
    EXPECT_EQ(messageOf([&] { e->decryptData(blockData); }), u"data could not be authenticated");
}

// Collects the traced lines for later checks. The mutex guards lines, so code that reads them
// while the service is registered has to take it as well.
class RecordingErrorTrace : public ZYRErrorTraceService {
  public:
    void logError(const std::u16string& text) override {
        std::lock_guard<std::mutex> lock(mutex);
        lines.push_back(text);
    }
    std::mutex mutex;
    std::vector<std::u16string> lines;
};

TEST(ZYRDataEncryptionText, RoundTripsTextsThroughBase64) {
    // Padding is needed here because texts encode to arbitrary lengths, which an unpadded object
    // would refuse.
    auto e = ZYRDataEncryption::getInstance(ZYRDataEncryption::generateKey(256), true);
    // Covers the empty text, plain ASCII, characters that need several bytes in UTF-8, and one
    // outside the basic plane that takes two char16_t units.
    for (const std::u16string text : {u"", u"hola", u"Año 2026 \u20ac \U0001F600"}) {
        const std::u16string sealed = e->encryptText(text);
        EXPECT_NE(sealed, text);
        EXPECT_EQ(e->decryptText(sealed), text);
    }
    EXPECT_EQ(messageOf([&] { e->encryptText(std::nullopt); }), u"text is null");
    EXPECT_EQ(messageOf([&] { e->decryptText(std::nullopt); }), u"text is null");
}

TEST(ZYRDataEncryptionText, DecryptFailureIsTracedAndRaisedWithItsDescription) {
    auto trace = std::make_shared<RecordingErrorTrace>();
    auto& registry = ZYRServiceRegistry::sharedInstance();
    // Registering returns the service that was there before; it is put back at the end so that
    // other tests find the registry as it was.
    auto previous = registry.registerService<ZYRErrorTraceService>(trace);

    auto e = ZYRDataEncryption::getInstance(ZYRDataEncryption::generateKey(128), true);
    // Three characters cannot be Base64, so this fails before any decryption. The inner error
    // reaches the caller as a ZYRDataEncryptionException whose message is the inner description,
    // that is its name and text.
    const std::u16string message = messageOf([&] { e->decryptText(u"abc"); });
    EXPECT_EQ(message, u"ZYRBase64EncodingException: text length not multiple of 4 bytes");
    // A well-formed Base64 text that is not ours fails authentication, reported the same way.
    const std::u16string foreign =
        messageOf([&] { e->decryptText(u"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"); });
    EXPECT_EQ(foreign, u"ZYRDataEncryptionException: data could not be authenticated");

    {
        std::lock_guard<std::mutex> lock(trace->mutex);
        // One line for each failed decryptText. It is an ASSERT because lines[0] is read next.
        ASSERT_EQ(trace->lines.size(), 2u);
        // The class name appears twice because the trace writes the name and then the description,
        // which itself begins with the name.
        EXPECT_EQ(trace->lines[0],
                  u"ZYRPersistenceException from decryptText: -- "
                  u"ZYRBase64EncodingException:ZYRBase64EncodingException: text length not multiple of 4 bytes");
    }
    registry.registerService<ZYRErrorTraceService>(previous);
}

}  // namespace
}  // namespace objectlayer
