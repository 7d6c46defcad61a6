/*
 * Checks the 304-byte passport record, both as raw bytes and as hexadecimal header text. Known ids
 * come from counting(), and slice() and text() pick byte ranges out of the record, so a field that
 * moves shows up as a wrong value at a fixed offset. One test walks the template's constant
 * fields, another compares a built passport with that template outside the replaced ranges. The
 * level test also routes the system log into ConsoleCapture, because the fallback for an invalid
 * level is visible there.
 */
#include "objectlayer/trace/e2e/QOR_ExtendedPassport.h"

#include <gtest/gtest.h>

#include <cctype>
#include <numeric>

#include "objectlayer/trace/ZYRSystemLog.h"
#include "platform/core/Exception.h"
#include "platform/text/Utf.h"

using objectlayer::QOR_ExtendedPassport;
using Bytes = QOR_ExtendedPassport::Bytes;

namespace {

// Sixteen consecutive values differ from one another, so a shifted or reversed id cannot compare
// equal: counting(0xA0) gives A0 to AF.
Bytes counting(uint8_t first) {
    Bytes b(16);
    std::iota(b.begin(), b.end(), first);
    return b;
}

// Copies without a bounds check: from + length must not exceed the size of b.
Bytes slice(const Bytes& b, size_t from, size_t length) {
    return Bytes(b.begin() + from, b.begin() + from + length);
}

std::string text(const Bytes& b, size_t from, size_t length) {
    return std::string(b.begin() + from, b.begin() + from + length);
}

// The sink holds this object's address, so the destructor takes it out before lines is destroyed.
// Captures do not nest, because ending one sets the sink to nullptr and not to the previous one.
class ConsoleCapture {
  public:
    ConsoleCapture() {
        objectlayer::ZYRSystemLog::setSinkForTesting([this](const std::u16string& line) { lines.push_back(line); });
    }
    ~ConsoleCapture() { objectlayer::ZYRSystemLog::setSinkForTesting(nullptr); }
    std::vector<std::u16string> lines;
};

}  // namespace

TEST(QOR_ExtendedPassport, MediumPassportCarriesItsIdsAtTheirPositions) {
    Bytes root = counting(0x10), transport = counting(0xA0);
    QOR_ExtendedPassport passport(root, 2, transport, std::nullopt);
    const Bytes& p = passport.mEPPNetData();
    ASSERT_EQ(p.size(), 304u);

    std::u16string header = passport.passportHttpHeader();
    ASSERT_EQ(header.size(), 608u);
    EXPECT_TRUE(header.starts_with(u"2A54482A030130890A"));
    EXPECT_TRUE(std::all_of(header.begin(), header.end(),
                            [](char16_t c) { return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F'); }));

    // The transport id is stored as 32 hexadecimal characters, whereas the root id at 186 is
    // stored as its 16 raw bytes.
    EXPECT_EQ(text(p, 149, 32), "A0A1A2A3A4A5A6A7A8A9AAABACADAEAF");
    EXPECT_EQ(slice(p, 186, 16), root);
    EXPECT_EQ(slice(p, 202, 16), Bytes(16, 0));
    EXPECT_EQ(slice(p, 284, 16), Bytes(16, 0));
    EXPECT_EQ(passport.mEPPTransactionID(), Bytes(p.begin() + 149, p.begin() + 181));

    // Everything outside the replaced fields is the medium template.
    const Bytes& skeleton = passport.mEPPSkelMed();
    for (size_t i = 0; i < 304; ++i) {
        bool replaced = (i >= 149 && i < 181) || (i >= 186 && i < 218) || (i >= 284 && i < 300);
        if (!replaced) {
            EXPECT_EQ(p[i], skeleton[i]) << "byte " << i;
        }
    }
}

TEST(QOR_ExtendedPassport, FixedFieldsStandWhereTheLayoutPutsThem) {
    const Bytes& p = QOR_ExtendedPassport::templateForLevel(2);
    EXPECT_EQ(slice(p, 0, 9), (Bytes{0x2A, 0x54, 0x48, 0x2A, 0x03, 0x01, 0x30, 0x89, 0x0A}));
    // Names are padded with spaces to a fixed width, which keeps the next field in place: 9 + 32 =
    // 41, and 117 + 32 = 149, where the transaction id starts.
    EXPECT_EQ(text(p, 9, 32), "QOR_E2E_TA_PlugIn               ");
    EXPECT_EQ(slice(p, 41, 2), (Bytes{0, 0}));
    EXPECT_EQ(text(p, 43, 32), "QOR_E2E_TA_User                 ");
    EXPECT_EQ(text(p, 75, 40), "QOR_E2E_TA_Request                      ");
    EXPECT_EQ(slice(p, 115, 2), (Bytes{0x00, 0x05}));
    EXPECT_EQ(text(p, 117, 32), "QOR_E2E_TA_PlugIn               ");
    EXPECT_EQ(slice(p, 181, 5), (Bytes{0x20, 0x20, 0x20, 0x00, 0x07}));
    EXPECT_EQ(slice(p, 218, 8), (Bytes{0x00, 0x00, 0x00, 0x01, 0x00, 0x02, 0x00, 0xE2}));
    EXPECT_EQ(slice(p, 226, 7), (Bytes{0x2A, 0x54, 0x48, 0x2A, 0x01, 0x00, 0x27}));
    EXPECT_EQ(p[264], 0x00);
    EXPECT_EQ(slice(p, 265, 19), (Bytes{0x2A, 0x54, 0x48, 0x2A, 0x01, 0x00, 0x23, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00,
                                        0x02, 0x00, 0x01, 0x03, 0x00, 0x17}));
    EXPECT_EQ(slice(p, 300, 4), (Bytes{0x2A, 0x54, 0x48, 0x2A}));
}

TEST(QOR_ExtendedPassport, FlagBytesFollowTheLevelAndInvalidLevelsFallBackToMedium) {
    struct Case {
        int32_t level;
        uint8_t high, low;
        size_t consoleLines;
    };
    // Levels 0 and 5 lie just outside the range 1 to 4; they get the bytes of level 2 and one
    // console line.
    for (Case c : {Case{1, 0x00, 0x00, 0}, Case{2, 0x89, 0x0A, 0}, Case{3, 0x9F, 0x0D, 0}, Case{4, 0x00, 0x08, 0},
                   Case{0, 0x89, 0x0A, 1}, Case{5, 0x89, 0x0A, 1}}) {
        SCOPED_TRACE(c.level);
        ConsoleCapture console;
        QOR_ExtendedPassport passport(counting(0), c.level);
        EXPECT_EQ(passport.mEPPNetData()[7], c.high);
        EXPECT_EQ(passport.mEPPNetData()[8], c.low);
        ASSERT_EQ(console.lines.size(), c.consoleLines);
        if (c.consoleLines) {
            EXPECT_EQ(console.lines[0], platform::u16("Invalid trace level " + std::to_string(c.level) +
                                                      ". Reverting to medium trace level"));
        }
    }
}

TEST(QOR_ExtendedPassport, TerminalIdAndNewTransportId) {
    Bytes terminal = counting(0x40);
    QOR_ExtendedPassport passport(counting(0), 3, std::nullopt, terminal);
    EXPECT_EQ(slice(passport.mEPPNetData(), 284, 16), terminal);
    // Without a given transport id its value is not known beforehand, so the test settles for 32
    // hexadecimal digits that are not all zero.
    std::string transaction = text(passport.mEPPNetData(), 149, 32);
    EXPECT_TRUE(std::all_of(transaction.begin(), transaction.end(), [](char c) { return std::isxdigit(c); }));
    EXPECT_NE(transaction, std::string(32, '0'));

    // One byte short of 16 is enough for the root id to be refused.
    EXPECT_THROW(QOR_ExtendedPassport(Bytes(15, 1), 2), platform::Exception);
}

TEST(QOR_ExtendedPassport, TextFormsAndUuids) {
    QOR_ExtendedPassport passport(counting(0), 2);
    EXPECT_EQ(passport.correlationIdHttpHeader(), u"000102030405060708090A0B0C0D0E0F");
    EXPECT_EQ(QOR_ExtendedPassport::stripInvalidCharactersFromString(u"<0a1b2c3d 4e5f>"), u"0A1B2C3D4E5F");
    // Brackets inside the text stay, unlike the enclosing pair above; spaces go and letters become
    // upper case in both.
    EXPECT_EQ(QOR_ExtendedPassport::stripInvalidCharactersFromString(u" a<b >c d"), u"A<B>CD");

    Bytes a = QOR_ExtendedPassport::getuuidAsData(), b = QOR_ExtendedPassport::getuuidAsData();
    EXPECT_EQ(a.size(), 16u);
    EXPECT_NE(a, b);
    EXPECT_EQ(QOR_ExtendedPassport::getuuidAsString().size(), 36u);
    auto created = QOR_ExtendedPassport::createPassport();
    ASSERT_TRUE(created->mEPPRootContextID());
    EXPECT_EQ(created->mEPPRootContextID()->size(), 16u);
    // In the level table above, 0x89 is the high byte of level 2, so a passport made without
    // arguments has the medium level.
    EXPECT_EQ(created->mEPPNetData()[7], 0x89);
}
