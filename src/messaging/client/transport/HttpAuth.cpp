/*
 * Turns a server's 401 challenge and an application's credential into the Authorization value of
 * later requests. Accept parses the challenge, checks that everything it will echo can stand
 * inside a quoted header value, and files the result under "host:port". Authorization looks that
 * entry up for each request and either encodes the pair (Basic) or computes a fresh Digest
 * response. The entries belong to the whole process and are guarded by one mutex, so a challenge
 * answered on one channel serves the others. Until Accept has succeeded for a host, Authorization
 * has nothing to give.
 */
#include "messaging/client/transport/HttpAuth.h"

#include <openssl/crypto.h>

#include <span>

#include "messaging/client/transport/HttpResponseParser.h"
#include "platform/crypto/HttpDigest.h"
#include "platform/crypto/Random.h"

namespace {

// Random bytes per Digest answer; written in hex they become a cnonce of 32 characters.
constexpr size_t kClientNonceBytes = 16;

}  // namespace

// One pass with a single cursor: the scheme word first, then name=value pairs. `Digest realm="a
// b", qop=auth` gives the scheme "Digest" and the pairs (realm, a b) and (qop, auth), in their
// order and with duplicates kept. On false, the outputs may hold what was read up to the bad spot.
bool HttpParseChallenge(std::string_view value, std::string* scheme, HttpAuthParams* params) {
    params->clear();
    size_t p = 0;
    while (p < value.size() && value[p] == ' ')
        ++p;
    const size_t start = p;
    while (p < value.size() && value[p] != ' ')
        ++p;
    *scheme = std::string(value.substr(start, p - start));
    if (scheme->empty())
        return false;
    while (p < value.size()) {
        // Blanks and commas count alike as separators, so doubled or missing commas do no harm.
        while (p < value.size() && (value[p] == ' ' || value[p] == ','))
            ++p;
        if (p >= value.size())
            break;
        const size_t nameStart = p;
        while (p < value.size() && value[p] != '=' && value[p] != ' ' && value[p] != ',')
            ++p;
        std::string name(value.substr(nameStart, p - nameStart));
        // The '=' must follow the name directly: "realm = x" and a bare word are both malformed.
        if (name.empty() || p >= value.size() || value[p] != '=')
            return false;
        ++p;
        std::string v;
        if (p < value.size() && value[p] == '"') {
            ++p;
            bool closed = false;
            while (p < value.size()) {
                const char c = value[p++];
                // A backslash makes the next character literal, so \" does not end the value; the
                // stored value is already unescaped.
                if (c == '\\' && p < value.size()) {
                    v.push_back(value[p++]);
                } else if (c == '"') {
                    closed = true;
                    break;
                } else {
                    v.push_back(c);
                }
            }
            if (!closed)
                return false;
        } else {
            // An unquoted value runs to the next blank or comma and may be empty.
            const size_t vs = p;
            while (p < value.size() && value[p] != ',' && value[p] != ' ')
                ++p;
            v = std::string(value.substr(vs, p - vs));
        }
        params->emplace_back(std::move(name), std::move(v));
    }
    return true;
}

// The first match wins. The pointer leads into params and holds while that list is unchanged;
// nullptr means absent, which differs from a present but empty value.
const std::string* HttpAuthParam(const HttpAuthParams& params, std::string_view name) {
    for (const auto& [n, v] : params)
        if (HttpEqualsNoCase(n, name))
            return &v;
    return nullptr;
}

HttpCredentialStore& HttpCredentialStore::shared() {
    static HttpCredentialStore store;
    return store;
}

// The entry is built completely in a local and stored at the end, so a refused challenge leaves an
// earlier entry for the host as it was.
bool HttpCredentialStore::Accept(const std::string& hostPort, std::string_view challenge, HttpCredential credential) {
    // Basic joins user and password with a colon, so a colon in the user name would shift the
    // split; quotes and backslashes would break the quoted username of Digest. The password is not
    // limited this way because it is sent encoded or hashed.
    if (HttpHasControl(credential.user) || HttpHasControl(credential.password) ||
        credential.user.find_first_of(":\"\\") != std::string::npos)
        return false;
    std::string scheme;
    HttpAuthParams params;
    if (!HttpParseChallenge(challenge, &scheme, &params))
        return false;
    HttpAuthEntry entry;
    entry.credential = std::move(credential);
    if (HttpEqualsNoCase(scheme, "Basic")) {
        entry.digest = false;
    } else if (HttpEqualsNoCase(scheme, "Digest")) {
        const std::string* nonce = HttpAuthParam(params, "nonce");
        if (nonce == nullptr || nonce->empty() || HttpHasControl(*nonce))
            return false;
        entry.digest = true;
        entry.nonce = *nonce;
        if (const std::string* realm = HttpAuthParam(params, "realm"))
            entry.realm = *realm;
        if (const std::string* opaque = HttpAuthParam(params, "opaque")) {
            entry.opaque = *opaque;
            entry.hasOpaque = true;
        }
        // Without an algorithm parameter the entry stays at plain MD5; an unknown algorithm is
        // refused, since no valid response could be computed.
        if (const std::string* algorithm = HttpAuthParam(params, "algorithm")) {
            if (HttpEqualsNoCase(*algorithm, "MD5-sess"))
                entry.md5Sess = true;
            else if (!HttpEqualsNoCase(*algorithm, "MD5"))
                return false;
        }
        if (const std::string* qop = HttpAuthParam(params, "qop")) {
            // A list such as "auth,auth-int": we speak "auth".
            std::string_view list(*qop);
            // For "auth-int, auth" the first comma is at 8, so the first item is "auth-int"; s
            // becomes 9 and the second item, trimmed, is "auth" and matches.
            size_t s = 0;
            while (s <= list.size()) {
                size_t e = list.find(',', s);
                std::string_view item = list.substr(s, e == std::string_view::npos ? e : e - s);
                while (!item.empty() && item.front() == ' ')
                    item.remove_prefix(1);
                while (!item.empty() && item.back() == ' ')
                    item.remove_suffix(1);
                if (HttpEqualsNoCase(item, "auth"))
                    entry.qopAuth = true;
                if (e == std::string_view::npos)
                    break;
                s = e + 1;
            }
            // A challenge without qop is accepted and answered in the older form without nc and
            // cnonce; one that offers qop but not "auth" is refused.
            if (!entry.qopAuth)
                return false;
        }
        // These go back inside quotes: a quote or backslash in them could rewrite our header.
        for (const std::string* text : {&entry.realm, &entry.opaque, &entry.nonce})
            if (HttpHasControl(*text) || text->find_first_of("\"\\") != std::string::npos)
                return false;
    } else {
        return false;
    }
    platform::MutexLock lock(mutex_);
    // Replaces an entry for the same host, so the nonce count starts again at 0 along with the new
    // nonce.
    entries_[hostPort] = std::move(entry);
    return true;
}

std::optional<std::string> HttpCredentialStore::Authorization(const std::string& hostPort, std::string_view method,
                                                              std::string_view uri) {
    // Held to the end: `e` refers into the map, and the count must move together with the nonce it
    // belongs to.
    platform::MutexLock lock(mutex_);
    auto it = entries_.find(hostPort);
    if (it == entries_.end())
        return std::nullopt;
    HttpAuthEntry& e = it->second;
    if (!e.digest)
        return "Basic " + platform::crypto::base64(e.credential.user + ":" + e.credential.password);
    std::vector<uint8_t> nonceBytes(kClientNonceBytes);
    if (!platform::crypto::fillRandom(nonceBytes))
        return std::nullopt;  // no client nonce, no answer: the request goes without it and fails visibly
    const std::string cnonce = platform::crypto::lowerHex(nonceBytes);
    // Incremented before use, so the first answer to a nonce counts 1. Channels to one host share
    // the count and each request gets its own number.
    const std::string nc = platform::crypto::httpDigestNonceCount(++e.nonceCount);
    std::string ha1 = platform::crypto::httpDigestHa1(e.credential.user, e.realm, e.credential.password, e.md5Sess,
                                                      e.nonce, cnonce);
    const std::string response =
        platform::crypto::httpDigestResponse(ha1, e.nonce, nc, cnonce, e.qopAuth ? "auth" : "", method, uri);
    // HA1 can stand in for the password in this realm, so it is wiped; unlike a plain memset, this
    // call is not optimized away.
    OPENSSL_cleanse(ha1.data(), ha1.size());
    std::string out = "Digest username=\"" + e.credential.user + "\", realm=\"" + e.realm + "\", nonce=\"" + e.nonce +
                      "\", uri=\"" + std::string(uri) + "\", response=\"" + response + "\"";
    if (e.md5Sess)
        out += ", algorithm=MD5-sess";
    // The server recomputes the response from these fields, so nc and cnonce must be the same
    // strings that went into the hash.
    if (e.qopAuth)
        out += std::string(", qop=auth, nc=") + nc + ", cnonce=\"" + cnonce + "\"";
    if (e.hasOpaque)
        out += ", opaque=\"" + e.opaque + "\"";
    return out;
}

void HttpCredentialStore::Forget(const std::string& hostPort) {
    platform::MutexLock lock(mutex_);
    entries_.erase(hostPort);
}

void HttpCredentialStore::RemoveAll() {
    platform::MutexLock lock(mutex_);
    entries_.clear();
}
