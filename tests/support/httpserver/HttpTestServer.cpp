/*
 * Serves scripted HTTP replies to a test and keeps a bounded record of the requests that came in.
 * Each connection runs through serve(), which loops: readHttpRequest parses one request, the
 * request is recorded under the mutex, the handler chooses a reply, and the reply is framed and
 * written. Reply fields can break the connection at chosen points or turn it into a tunnel through
 * relay(). The functions at the end build and take apart Basic and Digest credentials for handlers
 * that check authentication.
 */
#include "support/httpserver/HttpTestServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/md5.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace testsupport {

// Names compare without regard to case, and the first match wins when a header is repeated.
std::optional<std::string> HttpRequest::header(const std::string& name) const {
    for (const auto& [n, v] : headers)
        if (strcasecmp(n.c_str(), name.c_str()) == 0)
            return v;
    return std::nullopt;
}

HttpTestServer::HttpTestServer(Handler handler, const ServerTls* tls, uint16_t port)
    : handler_(std::move(handler)), server_([this](ServerConnection& c) { serve(c); }, tls, port) {}

HttpTestServer::~HttpTestServer() {
    // Stopped here in the body, while the handler, the mutex and the record that serve() uses are
    // still alive.
    server_.stop();
}

std::vector<HttpRequest> HttpTestServer::requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // A copy made under the lock, so the caller can walk it while connections go on recording.
    return {requests_.begin(), requests_.end()};
}

namespace {

// Passes bytes both ways between the client and a loopback port until either side ends or fails.
// The reply to CONNECT must already be written, since what the port sends goes to the client as it
// is.
void relay(ServerConnection& client, uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        ::close(fd);
        return;
    }
    char buffer[16384];
    for (;;) {
        pollfd p[2] = {{client.fd(), POLLIN, 0}, {fd, POLLIN, 0}};
        if (::poll(p, 2, 200) < 0)
            break;
        // Tests for any event, not just POLLIN: a hang-up or an error also leads to the read,
        // whose result then ends the loop.
        if (p[0].revents != 0) {
            ptrdiff_t r = client.readSome(buffer, sizeof(buffer));
            if (r <= 0 || ::send(fd, buffer, static_cast<size_t>(r), MSG_NOSIGNAL) != r)
                break;
        }
        if (p[1].revents != 0) {
            ssize_t r = ::recv(fd, buffer, sizeof(buffer), 0);
            if (r <= 0 || !client.writeAll(buffer, static_cast<size_t>(r)))
                break;
        }
    }
    ::close(fd);
}

}  // namespace

// Accepts decimal digits only, so a sign, a space or an empty value is malformed. *length is
// written only on ok.
HttpLength parseContentLength(const std::string& value, size_t limit, size_t* length) {
    if (value.empty())
        return HttpLength::malformed;
    size_t n = 0;
    bool over = false;
    for (char c : value) {
        if (c < '0' || c > '9')
            return HttpLength::malformed;
        const size_t digit = static_cast<size_t>(c - '0');
        // Compares before multiplying, so n stays within the limit. With a limit of 100 and n at
        // 10, a further 0 passes (10 > 100 / 10 is false) and a further 1 does not (10 > 99 / 10,
        // which is 9). The scan goes on after that, because a later character that is no digit
        // makes the value malformed rather than too large.
        if (n > (limit - digit) / 10)
            over = true;
        else
            n = n * 10 + digit;
    }
    if (over)
        return HttpLength::tooLarge;
    *length = n;
    return HttpLength::ok;
}

HttpLength parseChunkSize(const std::string& line, size_t limit, size_t* size) {
    // Without a ';' find gives npos, which min turns into the whole line. For "1a ;x=y" end is 3,
    // the space is dropped, and the two digits left give 1 * 16 + 10 = 26.
    const size_t end = std::min(line.find(';'), line.size());
    size_t digits = end;
    while (digits > 0 && (line[digits - 1] == ' ' || line[digits - 1] == '\t'))  // space before extensions
        --digits;
    // The length is judged before the digits: more than 16 characters count as too large, whatever
    // they are, leading zeros included.
    if (digits == 0 || digits > 16)
        return digits == 0 ? HttpLength::malformed : HttpLength::tooLarge;
    size_t n = 0;
    bool over = false;
    for (size_t i = 0; i < digits; ++i) {
        const char c = line[i];
        size_t digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<size_t>(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<size_t>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<size_t>(c - 'A' + 10);
        else
            return HttpLength::malformed;
        if (n > (limit - digit) / 16)
            over = true;
        else
            n = n * 16 + digit;
    }
    if (over)
        return HttpLength::tooLarge;
    *size = n;
    return HttpLength::ok;
}

namespace {

// The answer to a request the server will not read on: 400 for a malformed head, 413 for a body past the
// bound. The connection is closed after it (what follows the head cannot be framed).
void refuse(ServerConnection& connection, HttpLength why) {
    connection.writeAll(why == HttpLength::tooLarge
                            ? "HTTP/1.1 413 Payload Too Large\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"
                            : "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
}

}  // namespace

// Fills the request from the connection; false means that serve() must give the connection up. A
// bad header count, length or chunk is answered through refuse() first, while a failed read or a
// bad request line ends without an answer.
bool readHttpRequest(ServerConnection& connection, HttpRequest* request) {
    std::string line;
    if (!connection.readLine(line))
        return false;
    {
        // Splits at the first and the last space, so a target may hold spaces itself: "GET /a b
        // HTTP/1.1" gives the target "/a b". A line with no space or only one is rejected.
        size_t a = line.find(' ');
        size_t b = line.rfind(' ');
        if (a == std::string::npos || a == b)
            return false;
        request->method = line.substr(0, a);
        request->target = line.substr(a + 1, b - a - 1);
        request->version = line.substr(b + 1);
    }
    for (;;) {
        if (!connection.readLine(line))
            return false;
        if (line.empty())
            break;
        if (request->headerLines.size() == kHttpMaxHeaderLines) {
            refuse(connection, HttpLength::malformed);
            return false;
        }
        request->headerLines.push_back(line);
        size_t colon = line.find(':');
        // A line without a colon becomes a name with an empty value, since substr takes the whole
        // line when colon is npos.
        std::string name = line.substr(0, colon);
        std::string value = colon == std::string::npos ? "" : line.substr(colon + 1);
        while (!value.empty() && value.front() == ' ')
            value.erase(0, 1);
        request->headers.emplace_back(name, value);
    }
    if (auto te = request->header("Transfer-Encoding"); te && strcasecmp(te->c_str(), "chunked") == 0) {
        request->chunkedBody = true;
        for (;;) {
            if (!connection.readLine(line))
                return false;
            size_t size = 0;
            if (HttpLength r = parseChunkSize(line, kHttpMaxRequestBody - request->body.size(), &size);
                r != HttpLength::ok) {
                refuse(connection, r);
                return false;
            }
            if (size == 0) {
                // Trailer lines up to the empty line.
                for (size_t trailers = 0;; ++trailers) {
                    if (!connection.readLine(line))
                        return false;
                    if (line.empty())
                        break;
                    if (trailers == kHttpMaxHeaderLines) {
                        refuse(connection, HttpLength::malformed);
                        return false;
                    }
                }
                break;
            }
            const size_t at = request->body.size();
            request->body.resize(at + size);
            // The readLine after the data takes the line end that closes a chunk. If anything
            // stands before it, the stated size did not match the data, and the request is
            // refused.
            if (!connection.readExact(request->body.data() + at, size) || !connection.readLine(line))
                return false;
            if (!line.empty()) {
                refuse(connection, HttpLength::malformed);
                return false;
            }
        }
    } else if (request->header("Content-Length")) {
        // Every Content-Length the head holds must be valid and agree (two that differ frame the body two ways).
        std::optional<size_t> size;
        HttpLength r = HttpLength::ok;
        for (const auto& [n, v] : request->headers) {
            if (strcasecmp(n.c_str(), "Content-Length") != 0)
                continue;
            std::string value = v;
            while (!value.empty() && (value.back() == ' ' || value.back() == '\t'))
                value.pop_back();
            size_t one = 0;
            r = parseContentLength(value, kHttpMaxRequestBody, &one);
            if (r != HttpLength::ok)
                break;
            if (size && *size != one) {
                r = HttpLength::malformed;
                break;
            }
            size = one;
        }
        if (r != HttpLength::ok) {
            refuse(connection, r);
            return false;
        }
        // size is set here: this branch needs a Content-Length header, the loop finds it by the
        // same comparison without case, and r is ok only when each one parsed.
        request->body.assign(*size, '\0');
        if (*size > 0 && !connection.readExact(request->body.data(), *size))
            return false;
    }
    return true;
}

// Handles one connection from its first request to its end; every request on it carries the same
// connectionIndex.
void HttpTestServer::serve(ServerConnection& connection) {
    int index;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        index = ++connectionCounter_;
    }
    for (;;) {
        HttpRequest request;
        request.connectionIndex = index;
        request.clientCommonName = connection.peerCommonName();
        if (!readHttpRequest(connection, &request))
            return;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            requests_.push_back(request);
            recordedBytes_ += request.body.size();
            // Drops the oldest requests until both bounds hold. The byte bound never drops the
            // newest one, so a single request with a body larger than kHttpRecordedBytes is still
            // recorded.
            while (requests_.size() > kHttpRecordedRequests ||
                   (requests_.size() > 1 && recordedBytes_ > kHttpRecordedBytes)) {
                recordedBytes_ -= requests_.front().body.size();
                requests_.pop_front();
            }
        }
        // Called after the request is recorded and without the lock, so a handler can call
        // requests() and find the current request there.
        HttpReply reply = handler_(request);
        if (reply.breakBeforeReply) {
            connection.abort();
            return;
        }
        // Here the body is the whole answer, status line included, and goes out as it is; none of
        // the framing below applies.
        if (reply.rawHead) {
            connection.writeAll(reply.body);
            if (reply.close)
                return;
            continue;
        }
        std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " + reply.reason + "\r\n";
        for (const auto& [n, v] : reply.headers)
            head += n + ": " + v + "\r\n";
        // Chunked framing and Content-Length exclude each other. A CONNECT reply gets no length,
        // as what follows its head belongs to the tunnel.
        if (reply.chunkSize > 0)
            head += "Transfer-Encoding: chunked\r\n";
        else if (!reply.noContentLength && request.method != "CONNECT")
            head += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
        if (reply.close)
            head += "Connection: close\r\n";
        head += "\r\n";
        std::string body = reply.body;
        if (reply.chunkSize > 0) {
            std::string chunked;
            // A body "abcdefgh" with a chunkSize of 3 goes out as pieces of 3, 3 and 2 bytes, each
            // behind its size in hexadecimal, and then the zero chunk that ends it.
            for (size_t at = 0; at < body.size(); at += reply.chunkSize) {
                std::string piece = body.substr(at, reply.chunkSize);
                char size[32];
                std::snprintf(size, sizeof(size), "%zx\r\n", piece.size());
                chunked += size + piece + "\r\n";
            }
            chunked += "0\r\n\r\n";
            body = chunked;
        }
        // Counts bytes of the body as framed, chunk sizes included. The head is sent whole even
        // for 0, and a count past the end sends everything before the abort.
        if (reply.breakAfter) {
            connection.writeAll(head + body.substr(0, *reply.breakAfter));
            connection.abort();
            return;
        }
        if (!connection.writeAll(head + body))
            return;
        if (reply.tunnelPort != 0 && reply.status == 200) {
            relay(connection, reply.tunnelPort);
            return;
        }
        // Both end the connection, but only close has announced it in the head; after
        // dropAfterReply the client finds out by itself.
        if (reply.close || reply.dropAfterReply)
            return;
    }
}

std::string md5Hex(const std::string& text) {
    unsigned char digest[16];
    unsigned int n = 0;
    EVP_Digest(text.data(), text.size(), digest, &n, EVP_md5(), nullptr);
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned char b : digest) {
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    return out;
}

std::string base64(const std::string& bytes) {
    // Four characters for every three bytes begun, and one more for the NUL that EVP_EncodeBlock
    // appends. Five bytes need 4 * 2 + 1 = 9; the call returns 8, and the resize cuts the NUL off.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                            reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    out.resize(static_cast<size_t>(n));
    return out;
}

std::string basicCredentials(const std::string& user, const std::string& password) {
    return "Basic " + base64(user + ":" + password);
}

// Skips the scheme up to the first space, then collects name and value pairs in order: Digest
// realm="a b", qop=auth gives realm with "a b" and qop with "auth". A quoted value may hold
// commas; backslashes in it stay as they are. A value without a space gives an empty list.
std::vector<std::pair<std::string, std::string>> parseAuthParams(const std::string& value) {
    std::vector<std::pair<std::string, std::string>> out;
    size_t i = value.find(' ');
    i = i == std::string::npos ? value.size() : i + 1;
    while (i < value.size()) {
        while (i < value.size() && (value[i] == ' ' || value[i] == ','))
            ++i;
        size_t eq = value.find('=', i);
        if (eq == std::string::npos)
            break;
        std::string name = value.substr(i, eq - i);
        i = eq + 1;
        std::string v;
        if (i < value.size() && value[i] == '"') {
            size_t end = value.find('"', i + 1);
            // Without a closing quote the count is larger than what is left, and substr takes the
            // rest of the value.
            v = value.substr(i + 1, end - i - 1);
            i = end == std::string::npos ? value.size() : end + 1;
        } else {
            size_t end = value.find(',', i);
            if (end == std::string::npos)
                end = value.size();
            v = value.substr(i, end - i);
            i = end;
        }
        out.emplace_back(name, v);
    }
    return out;
}

// A missing parameter and an empty one both give an empty string.
std::string authParam(const std::vector<std::pair<std::string, std::string>>& params, const std::string& name) {
    for (const auto& [n, v] : params)
        if (strcasecmp(n.c_str(), name.c_str()) == 0)
            return v;
    return {};
}

// Computes the response a client should have sent, for a handler to compare. An empty qop selects
// the short form, which leaves nc, cnonce and qop out of the final hash; MD5-sess still mixes
// cnonce into ha1.
std::string digestResponse(const std::string& user, const std::string& realm, const std::string& password,
                           const std::string& algorithm, const std::string& nonce, const std::string& nc,
                           const std::string& cnonce, const std::string& qop, const std::string& method,
                           const std::string& uri) {
    std::string ha1 = md5Hex(user + ":" + realm + ":" + password);
    if (strcasecmp(algorithm.c_str(), "MD5-sess") == 0)
        ha1 = md5Hex(ha1 + ":" + nonce + ":" + cnonce);
    std::string ha2 = md5Hex(method + ":" + uri);
    if (qop.empty())
        return md5Hex(ha1 + ":" + nonce + ":" + ha2);
    return md5Hex(ha1 + ":" + nonce + ":" + nc + ":" + cnonce + ":" + qop + ":" + ha2);
}

}  // namespace testsupport
