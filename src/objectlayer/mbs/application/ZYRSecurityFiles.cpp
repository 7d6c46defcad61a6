// The security files of ZYROCHandler: where they live, how a "PutSecFile" chunk is written, and the announcement
// of a complete file to the application object.
#include <filesystem>
#include <fstream>
#include <system_error>

#include "messaging/common/CqdBinary.h"
#include "objectlayer/mbs/MessagingClientLib.h"
#include "objectlayer/mbs/ZYRApplication.h"
#include "objectlayer/mbs/application/ZYRApplicationImpl.h"
#include "objectlayer/mbs/application/ZYROCHandler.h"
#include "objectlayer/util/ZYRBaseException.h"
#include "platform/files/ApplicationHome.h"
#include "platform/text/Utf.h"

namespace objectlayer {

namespace {

constexpr std::u16string_view kE2eeKeyType = u"e2eeKey";
constexpr std::u16string_view kTrustedCertificatesType = u"trustedCertificates";
constexpr size_t kMaxFileTypeLength = 64;
constexpr int32_t kSecFileLogLevel = 4;

void logLine(const std::u16string& text, int32_t level) {
    if (auto client = MessagingClientLib::getInstance())
        client->log(text, level);
}

bool refuse(const std::u16string& reason) {
    logLine(u"secFileProcess failed.  Reason: " + reason, kSecFileLogLevel);
    return false;
}

}  // namespace

bool ZYROCHandler::isValidSecFileType(std::u16string_view fileType) {
    if (fileType.empty() || fileType.size() > kMaxFileTypeLength)
        return false;
    for (char16_t c : fileType) {
        const bool ok =
            (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' || c == u'-';
        if (!ok)
            return false;
    }
    return true;
}

std::optional<std::u16string> ZYROCHandler::getSecFileName(std::u16string_view fileType) {
    if (!isValidSecFileType(fileType))
        return std::nullopt;
    std::u16string appId;
    if (auto application = ZYRApplication::getInstance())
        appId = application->applicationIdentifier().value_or(u"");
    for (char16_t& c : appId)
        if (c == u'.')
            c = u'_';
    const std::u16string name =
        appId + u"_" + std::u16string(fileType) + (fileType == kE2eeKeyType ? u".key" : u".crt");
    return platform::u16((platform::ApplicationHome::documents() / platform::u8(name)).string());
}

std::optional<std::u16string> ZYROCHandler::getSecFile(std::u16string_view fileType) {
    auto path = getSecFileName(fileType);
    std::error_code ec;
    if (path && std::filesystem::is_regular_file(platform::u8(*path), ec))
        return path;
    return std::nullopt;
}

std::optional<std::u16string> ZYROCHandler::getSyncTrustedCertificates() {
    return getSecFile(kTrustedCertificatesType);
}

std::optional<std::u16string> ZYROCHandler::getSyncE2EEEncryptionKey() {
    return getSecFile(kE2eeKeyType);
}

void ZYROCHandler::deleteSecFile() {
    for (std::u16string_view type : {kE2eeKeyType, kTrustedCertificatesType})
        if (auto path = getSecFile(type)) {
            std::error_code ec;
            std::filesystem::remove(platform::u8(*path), ec);
        }
}

void ZYROCHandler::notifySecFileChange(std::u16string_view fileType) {
    const int32_t code = fileType == kE2eeKeyType ? ZYRApplicationImpl::kSecFileE2eeKey
                                                  : ZYRApplicationImpl::kSecFileTrustedCertificates;
    ZYRApplicationImpl::onSecFileChange(code, getSecFileName(fileType).value_or(u""));
}

bool ZYROCHandler::secFileProcess(std::u16string_view fileType, int32_t offset, CqdBinary& data, int32_t size,
                                  uint32_t length) {
    const auto path = getSecFileName(fileType);
    if (!path)
        return refuse(u"the file type may not name a file");
    if (offset < 0 || size < 0 || static_cast<uint32_t>(size) > maxSecFileBytes() || offset > size ||
        length > static_cast<uint32_t>(size - offset))
        return refuse(u"the chunk lies outside the announced file size");
    // The chunks go to a file beside the security file, which takes its place once the last one has come: a
    // synchronisation that starts while the server pushes the files again (it does at every connection) reads the
    // former file whole, never one cut short.
    const std::string file = platform::u8(*path);
    const std::string part = file + ".part";
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ec);
    try {
        if (offset == 0) {
            // The first chunk starts the file afresh.
            std::ofstream start(part, std::ios::binary | std::ios::trunc);
            if (!start)
                return refuse(u"the file cannot be created");
        } else {
            const auto existing = std::filesystem::file_size(part, ec);
            if (ec || existing != static_cast<uintmax_t>(offset))
                return refuse(u"the chunk does not follow the part of the file written so far");
        }
        if (length > 0) {
            const std::vector<uint8_t> bytes = content_from_qdbinary(data);
            if (bytes.size() != length)
                return refuse(u"the chunk holds fewer bytes than its length");
            std::fstream out(part, std::ios::binary | std::ios::in | std::ios::out);
            out.seekp(offset);
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            out.flush();
            if (!out)
                return refuse(u"the chunk could not be written");
        }
    } catch (const ZYRBaseException& e) {
        return refuse(e.reason().value_or(u""));
    } catch (const std::exception& e) {
        return refuse(platform::u16(e.what()));
    }
    if (static_cast<int64_t>(offset) + length == size) {
        const auto written = std::filesystem::file_size(part, ec);
        if (ec || written != static_cast<uintmax_t>(size))
            return refuse(u"the file is not the announced size");
        std::filesystem::rename(part, file, ec);
        if (ec)
            return refuse(u"the file could not take its place");
        notifySecFileChange(fileType);
    }
    return true;
}

}  // namespace objectlayer
