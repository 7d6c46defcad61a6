#include "objectlayer/db/sync/ZYRSyncStreamParameters.h"

#include <algorithm>
#include <array>
#include <filesystem>

#include "objectlayer/db/ZYRConnectionProfile.h"
#include "objectlayer/db/ZYRStreamParamItems.h"
#include "objectlayer/mbs/MessagingClientLib.h"
#include "objectlayer/mbs/ZYRApplication.h"
#include "objectlayer/mbs/ZYRConnectionProperties.h"
#include "objectlayer/trace/e2e/ZYRE2ETraceMessage.h"
#include "objectlayer/trace/e2e/ZYRE2ETraceServiceImpl.h"
#include "objectlayer/vault/ZYRLoginCertificate.h"
#include "platform/core/Format.h"
#include "platform/files/ApplicationHome.h"
#include "platform/files/FileManager.h"
#include "platform/text/Utf.h"

namespace objectlayer::sync_stream {

namespace {

constexpr std::u16string_view kIdentityFileName = u"my_client_identity.p12";
constexpr std::u16string_view kPassportHeader = u"QOR-PASSPORT";
constexpr std::u16string_view kMask = u"***";

// Characters that end or group a value in the engine's reading of a parameter text.
bool isSpecial(char16_t c) {
    return c == u';' || c == u'"' || c == u'\'' || c == u'(' || c == u')' || c == u'{' || c == u'}';
}

char16_t asciiLower(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

bool equalsIgnoringCase(std::u16string_view a, std::u16string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char16_t x, char16_t y) { return asciiLower(x) == asciiLower(y); });
}

bool startsWithIgnoringCase(std::u16string_view text, std::u16string_view prefix) {
    return text.size() >= prefix.size() && equalsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

// ";name=value" with the value written so that it stays one value.
std::u16string item(std::u16string_view name, std::u16string_view value) {
    return platform::format(u";%@=%@", std::u16string(name), parameterValue(value));
}

}  // namespace

std::optional<std::u16string> extractStreamParameter(std::u16string_view name, std::optional<std::u16string>& text) {
    if (name.empty() || !text)
        return std::nullopt;
    std::u16string work = *text;
    if (work.empty() || work.back() != u';')
        work += u';';
    stream_params::ItemMatch match = stream_params::findItem(work, name);
    if (!match.found)
        return std::nullopt;
    text = std::move(match.remainder);
    return match.value;
}

std::vector<std::u16string> extractAllStreamParameters(std::u16string_view name, std::optional<std::u16string>& text) {
    if (name.empty() || !text)
        return {};
    std::u16string work = *text;
    if (work.empty() || work.back() != u';')
        work += u';';
    stream_params::AllItemsMatch match = stream_params::findAllItems(work, name);
    if (!match.values.empty())
        text = std::move(match.remainder);
    return match.values;
}

std::u16string quotedParameterValue(std::u16string_view value) {
    if (value.find(u'"') == std::u16string_view::npos)
        return platform::format(u"\"%@\"", std::u16string(value));
    if (value.find(u'\'') == std::u16string_view::npos)
        return platform::format(u"'%@'", std::u16string(value));
    std::u16string kept;
    std::copy_if(value.begin(), value.end(), std::back_inserter(kept), [](char16_t c) { return c != u'"'; });
    return platform::format(u"\"%@\"", kept);
}

std::u16string parameterValue(std::u16string_view value) {
    if (std::none_of(value.begin(), value.end(), isSpecial))
        return std::u16string(value);
    return quotedParameterValue(value);
}

std::optional<std::u16string> getIdentityStreamParameter(const ZYRConnectionProfile& profile,
                                                         std::optional<std::u16string>& text) {
    const auto identity = extractStreamParameter(u"identity", text);
    const auto password = extractStreamParameter(u"identity_password", text);
    if (identity && !identity->empty() && password && !password->empty())
        return item(u"identity", *identity) + item(u"identity_password", *password);
    const auto certificate = profile.certificate();
    if (!certificate)
        return std::nullopt;
    std::u16string file = certificate->getFileName().value_or(u"");
    if (file.empty()) {
        const std::filesystem::path path = platform::ApplicationHome::documents() / platform::u8(kIdentityFileName);
        file = platform::u16(path.string());
        std::error_code error;
        if (!std::filesystem::exists(path, error)) {
            const auto& data = certificate->getRawPKCS12Data();
            platform::AtomicWriteOptions options;
            options.ownerOnly = true;  // the identity's private key
            // A failed write shows up as an identity file the engine cannot open.
            (void)platform::FileManager::writeAtomically(path, data.data(), data.size(), options);
        }
    }
    const std::u16string filePassword = certificate->getFilePassword().value_or(u"");
    if (file.empty() || filePassword.empty())
        return std::nullopt;
    return item(u"identity", file) + item(u"identity_password", filePassword);
}

StreamParameters buildStreamParameters(ZYRConnectionProfile& profile, const StreamParameterInputs& inputs) {
    StreamParameters result;
    std::optional<std::u16string> rest = profile.getNetworkStreamParams();
    std::u16string& text = result.text;
    text = platform::format(u"host=%@;port=%i", parameterValue(inputs.serverName), inputs.port);

    if (const auto trusted = extractStreamParameter(u"trusted_certificates", rest);
        inputs.https && trusted && !trusted->empty())
        text += item(u"trusted_certificates", *trusted);
    if (inputs.https) {
        if (const auto identity = getIdentityStreamParameter(profile, rest))
            text += *identity;
    }
    if (const auto key = extractStreamParameter(u"e2ee_public_key", rest); key && !key->empty())
        text += item(u"e2ee_public_key", *key);
    if (const auto compression = extractStreamParameter(u"compression", rest);
        compression && equalsIgnoringCase(*compression, u"none"))
        profile.setZlibCompression(false);
    if (profile.getZlibCompression()) {
        text += u";compression=zlib";
        for (std::u16string_view name : {u"zlib_upload_window_size", u"zlib_download_window_size"}) {
            if (const auto size = extractStreamParameter(name, rest); size && !size->empty())
                text += item(name, *size);
        }
    }
    const std::u16string urlSuffix =
        platform::format(u"%@/qz/%@/%@", extractStreamParameter(u"url_suffix", rest).value_or(u""),
                         inputs.applicationIdentifier.value_or(u""), inputs.versionedPrefix);
    text += item(u"url_suffix", urlSuffix);

    // Headers, HTTP credentials and cookies.
    std::u16string custom;
    if (const auto service = ZYRE2ETraceServiceImpl::getInstance(); service && service->isTraceEnabled()) {
        const std::u16string line = platform::format(u"POST http://%@:%i/%@ HTTP/1.1", inputs.serverName, inputs.port,
                                                     urlSuffix.empty() ? std::u16string(u"qz") : urlSuffix);
        result.trace = service->createNewTraceMessage();
        if (result.trace) {
            result.trace->setRequest(line);
            const std::u16string passport = result.trace->getPassport().value_or(u"");
            result.trace->addRequestHeader(std::u16string(kPassportHeader), passport);
            result.trace->addRequestHeader(u"X-ZYR-APPCID", inputs.connectionId.value_or(u""));
            custom += platform::format(u"custom_header=%@;",
                                       quotedParameterValue(std::u16string(kPassportHeader) + u":" + passport));
        }
    }
    const auto application = ZYRApplication::getInstance();
    const auto properties = application ? application->connectionProperties() : nullptr;
    if (properties) {
        if (const auto credentials = properties->httpCredentials()) {
            custom += platform::format(u"http_userid=%@;http_password=%@;",
                                       parameterValue(credentials->username.value_or(u"")),
                                       parameterValue(credentials->password.value_or(u"")));
        }
    }
    const std::vector<std::u16string> headers = extractAllStreamParameters(u"custom_header", rest);
    std::u16string cookies = extractStreamParameter(u"set_cookie", rest).value_or(u"");
    for (const auto& header : headers)
        custom += platform::format(u"custom_header=%@;", quotedParameterValue(header));
    if (properties) {
        if (const auto appHeaders = properties->httpHeaders()) {
            for (const auto& [name, value] : *appHeaders) {
                if (name == kPassportHeader)
                    continue;
                custom += platform::format(u"custom_header=%@;", quotedParameterValue(name + u":" + value.value_or(u"")));
            }
        }
        if (const auto appCookies = properties->httpCookies()) {
            for (const auto& [name, value] : *appCookies) {
                if (!cookies.empty())
                    cookies += u",";
                cookies += name + u"=" + value.value_or(u"");
            }
        }
    }
    if (const auto client = MessagingClientLib::getInstance()) {
        for (const auto& [name, value] : client->getCookiesByHost(inputs.serverName, urlSuffix)) {
            if (!cookies.empty())
                cookies += u",";
            cookies += name + u"=" + value;
        }
    }
    if (!cookies.empty())
        custom += platform::format(u"set_cookie=%@;", quotedParameterValue(cookies));
    if (!custom.empty()) {
        if (custom.back() == u';')
            custom.pop_back();
        text += u";" + custom;
    }
    if (rest && !rest->empty())
        text += u";" + *rest;
    return result;
}

std::u16string maskedStreamParameters(std::u16string_view text) {
    static constexpr std::array<std::u16string_view, 7> kSecretItems = {
        u"password", u"identity_password", u"http_password", u"http_userid", u"set_cookie", u"e2ee_public_key",
        u"e2ee_private_key"};
    std::u16string out;
    size_t at = 0;
    while (at < text.size()) {
        const size_t equals = text.find(u'=', at);
        const size_t semicolon = text.find(u';', at);
        if (equals == std::u16string_view::npos || (semicolon != std::u16string_view::npos && semicolon < equals)) {
            // A piece without a value: kept as it is.
            const size_t end = semicolon == std::u16string_view::npos ? text.size() : semicolon + 1;
            out.append(text.substr(at, end - at));
            at = end;
            continue;
        }
        const std::u16string_view name = text.substr(at, equals - at);
        size_t valueBegin = equals + 1;
        size_t valueEnd = text.find(u';', valueBegin);
        char16_t quote = 0;
        if (valueBegin < text.size() && (text[valueBegin] == u'"' || text[valueBegin] == u'\'')) {
            const size_t close = text.find(text[valueBegin], valueBegin + 1);
            if (close != std::u16string_view::npos) {
                quote = text[valueBegin];
                valueEnd = text.find(u';', close);
            }
        }
        if (valueEnd == std::u16string_view::npos)
            valueEnd = text.size();
        std::u16string_view value = text.substr(valueBegin, valueEnd - valueBegin);
        const bool secret = std::any_of(kSecretItems.begin(), kSecretItems.end(),
                                        [&](std::u16string_view s) { return equalsIgnoringCase(name, s); });
        out.append(name);
        out += u'=';
        if (secret) {
            out.append(kMask);
        } else if (equalsIgnoringCase(name, u"custom_header")) {
            const std::u16string_view inner = quote ? value.substr(1, value.size() >= 2 ? value.size() - 2 : 0) : value;
            if (startsWithIgnoringCase(inner, kPassportHeader))
                out.append(std::u16string(kPassportHeader) + u":" + std::u16string(kMask));
            else
                out.append(value);
        } else {
            out.append(value);
        }
        if (valueEnd < text.size())
            out += u';';
        at = valueEnd + 1;
    }
    return out;
}

}  // namespace objectlayer::sync_stream
