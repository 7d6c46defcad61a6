/*
 * Reads a small key=value file and writes its settings one by one into the messaging client's
 * configuration. The bytes pass a size and byte-order-mark check, then one parser that keeps the
 * last value of each known key, and then conversions to text or number before each write. Writes
 * are not undone when a later value fails, so the result code tells how far the data sufficed, not
 * that nothing was stored. The capability word beside it lives in process memory until it is
 * saved.
 */
#include "objectlayer/mbs/frontend/ZYRProvisioningData.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <string>

#include "messaging/client/ClientConfig.h"
#include "messaging/client/ClientConfigHelpers.h"
#include "messaging/common/Base64.h"
#include "messaging/common/MessagingLog.h"
#include "objectlayer/mbs/frontend/MessagingClientFrontEnd.h"
#include "objectlayer/mbs/frontend/ZYREngine.h"
#include "objectlayer/mbs/frontend/ZYRLogUpload.h"
#include "platform/core/Object.h"
#include "platform/text/Utf.h"

namespace objectlayer {

namespace {

constexpr int32_t kProvUrlSuffixProperty = 11;  // the synchronisation server's URL suffix

std::atomic<int32_t>& provCapabilityWord() {
    static std::atomic<int32_t> word{0};
    return word;
}

// The values found in the file, by key; absent when the key did not occur or its value is not UTF-8.
struct ProvisioningEntries {
    // The order must match kProvisioningKeys, because the enum value is the index into both
    // arrays; it is also the order in which parseText() lists its results.
    enum Key { kServerName, kServerPort, kCompanyId, kUserName, kActivationCode, kVerificationKey, kAutoRegHint,
               kUrlSuffix, kProtocol, kKeyCount };
    std::array<std::optional<std::string>, kKeyCount> values;
    // Keeps a "servername=" with an undecodable value apart from a file without that key; only the
    // latter is rejected as a bad file.
    bool sawServerName = false;
};

// Each text includes its "=" and none is the start of another, so the first match in the parser is
// the only possible one.
constexpr std::string_view kProvisioningKeys[ProvisioningEntries::kKeyCount] = {
    "servername=", "serverport=", "companyid=", "username=", "activationcode=", "serververificationkey=",
    "autoreghint=", "urlsuffix=", "protocol=",
};

bool provIsUtf8(std::string_view text) {
    // Text counts as UTF-8 when the way to UTF-16 and back gives the same bytes.
    const auto converted = platform::u16(std::string(text));
    return platform::u8(converted) == text;
}

bool provEntryEnd(char c) {
    return c == '\n' || c == '\r' || c == ';';
}
// Holds every character that ends an entry, so the parser moves forward even on an empty entry.
// Blanks and tabs are skipped between entries but do not end one: "username=Ann Lee;" gives "Ann
// Lee".
bool provSeparator(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == ';';
}

ProvisioningEntries provParseEntries(std::string_view text) {
    ProvisioningEntries found;
    size_t at = 0;
    // For "servername=a;; serverport=80" the first entry ends at index 12, the skip passes ";; "
    // and the second entry starts at index 15.
    while (at < text.size()) {
        size_t end = at;
        while (end < text.size() && !provEntryEnd(text[end]))
            ++end;
        const std::string_view entry = text.substr(at, end - at);
        for (int key = 0; key < ProvisioningEntries::kKeyCount; ++key) {
            if (entry.substr(0, kProvisioningKeys[key].size()) != kProvisioningKeys[key])
                continue;
            const std::string_view value = entry.substr(kProvisioningKeys[key].size());
            // A later occurrence replaces an earlier one even when it is not UTF-8, and the key
            // then counts as absent.
            found.values[static_cast<size_t>(key)] =
                provIsUtf8(value) ? std::optional<std::string>(std::string(value)) : std::nullopt;
            found.sawServerName = found.sawServerName || key == ProvisioningEntries::kServerName;
            break;
        }
        at = end;
        while (at < text.size() && provSeparator(text[at]))
            ++at;
    }
    return found;
}

// The leading integer: white space skipped, optional sign, digits; 0 without any. Saturates at the 32-bit
// bounds instead of overflowing.
int32_t provLeadingInteger(const std::string& text) {
    size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r')))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        negative = text[at++] == '-';
    // Capping at 2^32 after each digit keeps the 64-bit product from overflowing while staying
    // outside the 32-bit range. "99999999999" stops at 4294967296 and is clamped to 2147483647;
    // "8080x" gives 8080.
    int64_t value = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
        value = std::min<int64_t>(value * 10 + (text[at] - '0'), int64_t{1} << 32);
    value = negative ? -value : value;
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

int provHexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Every %XX replaced by its byte; nullopt for a broken escape or a result that is not UTF-8.
std::optional<std::string> provPercentDecoded(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // A digit beyond the end counts as invalid, so "a%2" fails. In "%2F" the digits 2 and 15
        // give 2 * 16 + 15 = 47, the slash.
        const int high = i + 1 < text.size() ? provHexDigit(text[i + 1]) : -1;
        const int low = i + 2 < text.size() ? provHexDigit(text[i + 2]) : -1;
        if (high < 0 || low < 0)
            return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    // Checked on the whole result, as one character may span several escapes: "%C3%A9" is valid
    // only as a pair.
    if (!provIsUtf8(out))
        return std::nullopt;
    return out;
}

// Exceptions of the front end pass through here. parseAndUpdateProvisioningData() turns them into
// kNotProvisioned; clearServerVerificationKey() and saveCapabilities() let them out.
void provStore(int32_t id, const platform::ObjectPtr& value) {
    MessagingClientFrontEnd::getInstance()->setConfigProperty(id, value);
}
void provStoreText(int32_t id, const std::string& text) {
    provStore(id, std::make_shared<platform::StringBox>(platform::u16(text)));
}
void provStoreNumber(int32_t id, int32_t number) {
    provStore(id, platform::NumberBox::fromInt32(number));
}

}  // namespace

bool ZYRProvisioningData::hasUTF8BOM(const uint8_t* bytes, int32_t length) {
    return bytes != nullptr && length >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF;
}

bool ZYRProvisioningData::hasOtherUTFBOM(const uint8_t* bytes, int32_t length) {
    if (bytes == nullptr)
        return false;
    // The four-byte mark FF FE 00 00 already answers true here through its first two bytes; 00 00
    // FE FF needs the longer test.
    if (length >= 2 && ((bytes[0] == 0xFE && bytes[1] == 0xFF) || (bytes[0] == 0xFF && bytes[1] == 0xFE)))
        return true;
    return length >= 4 && ((bytes[0] == 0x00 && bytes[1] == 0x00 && bytes[2] == 0xFE && bytes[3] == 0xFF) ||
                           (bytes[0] == 0xFF && bytes[1] == 0xFE && bytes[2] == 0x00 && bytes[3] == 0x00));
}

std::vector<std::pair<std::string, std::optional<std::string>>> ZYRProvisioningData::parseText(std::string_view text) {
    const ProvisioningEntries entries = provParseEntries(text);
    std::vector<std::pair<std::string, std::optional<std::string>>> found;
    for (int key = 0; key < ProvisioningEntries::kKeyCount; ++key) {
        const auto& value = entries.values[static_cast<size_t>(key)];
        // Only the server name is listed with nullopt when its value is not UTF-8; other keys with
        // such a value are left out.
        if (value || (key == ProvisioningEntries::kServerName && entries.sawServerName))
            found.emplace_back(std::string(kProvisioningKeys[key]), value);
    }
    return found;
}

std::optional<std::string> ZYRProvisioningData::verificationKeyLetters(std::string_view base64) {
    ECArray<unsigned char> input;
    if (!base64.empty() &&
        input.InsertAt(0, reinterpret_cast<const unsigned char*>(base64.data()), static_cast<ETINT32>(base64.size())) != 0)
        return std::nullopt;
    ECArray<unsigned char> decoded;
    if (Base64Decode(input, decoded) != 0 || decoded.GetLength() == 0)
        return std::nullopt;
    std::string letters;
    letters.reserve(static_cast<size_t>(decoded.GetLength()) * 2);
    for (ETINT32 i = 0; i < decoded.GetLength(); ++i) {
        const unsigned char byte = decoded[i];
        // Each half byte becomes a letter from 'A' to 'P': 0x3F gives 'A' + 3 and 'A' + 15, that
        // is "DP".
        letters += static_cast<char>('A' + (byte >> 4));
        letters += static_cast<char>('A' + (byte & 0x0F));
    }
    return letters;
}

int32_t ZYRProvisioningData::provisionApplicationIfRequired(const std::u16string& path) {
    // The vault comes first because the message store takes its database key from it.
    if (const int32_t vault = ZYRLogUpload::unlockMessagingDataVault(); vault != ZYRLogUpload::kUnlocked)
        return vault;
    if (MessagingClientFrontEnd::getInstance()->isConfigured())
        return kNotProvisioned;
    return parseAndUpdateProvisioningData(path);
}

int32_t ZYRProvisioningData::parseAndUpdateProvisioningData(const std::u16string& path) {
    std::array<uint8_t, kBufferSize> buffer{};
    size_t read = 0;
    {
        std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(platform::u8(path).c_str(), "rb"), &std::fclose);
        if (!file)
            return kBadFile;
        read = std::fread(buffer.data(), 1, buffer.size(), file.get());
    }
    // A full buffer cannot be told from a longer file that was cut off, so 4095 bytes is the most
    // that is accepted.
    if (read == 0 || read == kBufferSize)
        return kBadFile;
    size_t start = 0;
    if (hasUTF8BOM(buffer.data(), static_cast<int32_t>(read))) {
        (void)QdLog("parseAndUpdateProvisioningData: found UTF-8 BOM in provisiong file.", CqdCALog::eLevel1);
        start = 3;
    } else if (hasOtherUTFBOM(buffer.data(), static_cast<int32_t>(read))) {
        (void)QdLog("parseAndUpdateProvisioningData error: found BOM other than UTF-8 BOM in provisiong file.",
                    CqdCALog::eLevel1);
        return kBadFile;
    }
    const char* text = reinterpret_cast<const char*>(buffer.data()) + start;
    // The text ends at the first zero byte, or at the end of what was read when there is none.
    const ProvisioningEntries entries = provParseEntries(std::string_view(text, strnlen(text, read - start)));
    if (!entries.sawServerName)
        return kBadFile;

    // Empty values are treated like missing ones, so an empty entry leaves the stored setting
    // alone. The pointer refers into entries and is valid as long as that is.
    const auto present = [&](ProvisioningEntries::Key key) -> const std::string* {
        const auto& value = entries.values[static_cast<size_t>(key)];
        return value && !value->empty() ? &*value : nullptr;
    };
    bool server = false, port = false, user = false;
    try {
        if (const std::string* v = present(ProvisioningEntries::kServerName)) {
            provStoreText(PROP_SERVER_NAME, *v);
            server = true;
        }
        if (const std::string* v = present(ProvisioningEntries::kServerPort)) {
            provStoreNumber(PROP_SERVER_PORT, provLeadingInteger(*v));
            port = true;
        }
        if (const std::string* v = present(ProvisioningEntries::kCompanyId))
            provStoreText(PROP_COMPANY_ID, *v);
        if (const std::string* v = present(ProvisioningEntries::kAutoRegHint))
            provStoreNumber(PROP_AUTO_REGISTRATION_HINT, provLeadingInteger(*v));
        if (const std::string* v = present(ProvisioningEntries::kUserName)) {
            provStoreText(PROP_USER_NAME, *v);
            user = true;
        }
        if (const std::string* v = present(ProvisioningEntries::kActivationCode))
            provStoreText(PROP_ACTIVATION_CODE, *v);
        if (const std::string* v = present(ProvisioningEntries::kUrlSuffix)) {
            // A broken suffix ends the run here: the settings above stay stored, while the
            // protocol and the verification key are not reached.
            const auto decoded = provPercentDecoded(*v);
            if (!decoded)
                return kNotProvisioned;
            provStoreText(kProvUrlSuffixProperty, *decoded);
        }
        if (const std::string* v = present(ProvisioningEntries::kProtocol)) {
            // Compared exactly, in capitals; any other text leaves the stored setting as it is.
            if (*v == "HTTPS" || *v == "HTTP")
                provStoreNumber(PROP_USE_HTTPS, *v == "HTTPS" ? 1 : 0);
        }
        if (const std::string* v = present(ProvisioningEntries::kVerificationKey)) {
            // A key that cannot be decoded is passed over without affecting the result, unlike a
            // broken URL suffix.
            if (const auto letters = verificationKeyLetters(*v))
                provStoreText(PROP_SERVER_VERIFICATION_KEY, *letters);
        }
    } catch (const std::exception&) {
        return kNotProvisioned;
    }
    // Only these three decide: "servername=a;serverport=80" stores both values and returns
    // kPartlyProvisioned for want of a user name.
    return server && port && user ? kProvisioned : kPartlyProvisioned;
}

void ZYRProvisioningData::clearServerVerificationKey() {
    // When this write raises, the two calls below do not run and those keys stay as they are.
    provStoreText(PROP_SERVER_VERIFICATION_KEY, "");
    (void)SetServerPublicKeyProperty("", nullptr);
    (void)SetServerAuthKeyProperty("", nullptr);
}

void ZYRProvisioningData::markDeviceActive() {
    ZYREngine& engine = ZYREngine::getZYREngine();
    // The wait flag is true before the first start and again after a stop; a wake-up in that time
    // is dropped, not kept for the next start. Otherwise the engine thread picks it up in its
    // loop.
    if (!engine.waitForStartFlag())
        engine.setTheDeviceWokeUp(true);
}

void ZYRProvisioningData::setCapabilities(int32_t flags) {
    char line[96];
    std::snprintf(line, sizeof line, "MessagingClientLib: setCapabilities flag, id=%d ", static_cast<int>(flags));
    (void)QdLog(line, CqdCALog::eLevel1);
    // Changes only the word in memory; the configuration sees it at the next saveCapabilities().
    provCapabilityWord().store(flags);
}

int32_t ZYRProvisioningData::capabilities() {
    return provCapabilityWord().load();
}

void ZYRProvisioningData::saveCapabilities() {
    // Only bit 0 reaches the store, as 1 or 0: a word of 5 stores 1 and a word of 4 stores 0.
    provStore(PROP_APP_SUPPORT_HWA, platform::NumberBox::fromInt32((provCapabilityWord().load() & 1) != 0 ? 1 : 0));
}

}  // namespace objectlayer
