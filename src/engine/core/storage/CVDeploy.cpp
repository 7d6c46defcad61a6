#include "engine/core/storage/CVDeploy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "engine/core/CVErrorPost.h"
#include "engine/core/CVParmList.h"
#include "engine/core/storage/CVAesProvider.h"
#include "engine/core/storage/CVCipher.h"
#include "engine/core/storage/CVDbFile.h"
#include "engine/core/storage/CVDbFormat.h"
#include "engine/core/values/CVUuid.h"
#include "platform/crypto/CryptoError.h"

const char kCVDeployCheckText[17] = "Corvalden deploy";

namespace {

constexpr size_t kInflateOut = 2048;
constexpr size_t kInflateIn = 4096;

std::string& defaultPassword() {
    static std::string password = "plorvex";
    return password;
}

void postFileError(const std::string& path, int errnum) {
    char buffer[128];
    cvSetErrorText2(cvFileErrorCode(errnum, kCVErrFileRead), path.c_str(),
                    cvSystemErrorText(errnum, buffer, sizeof buffer));
}

// Source file: reads from the deploy file.
struct Source {
    int fd = -1;
    std::string path;
    ~Source() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    // Bytes read (0 at the end); -1 after posting a file error.
    ssize_t Read(uint8_t* buffer, size_t n) {
        size_t done = 0;
        while (done < n) {
            ssize_t got = ::read(fd, buffer + done, n - done);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got < 0) {
                postFileError(path, errno);
                return -1;
            }
            if (got == 0) {
                break;
            }
            done += static_cast<size_t>(got);
        }
        return static_cast<ssize_t>(done);
    }
};

// Block decryptor: whole 16-byte blocks, the last one checked and stripped of its padding.
struct Decryptor {
    Source* source = nullptr;
    CVDeployCipher* cipher = nullptr;
    std::vector<uint8_t> kept;  // bytes beyond the last whole block, or the block read ahead
    bool done = false;

    ssize_t Read(uint8_t* buffer, size_t n) {
        if (done) {
            return 0;
        }
        n = n / 16 * 16;
        std::vector<uint8_t> hand(kept);
        kept.clear();
        if (hand.size() < n) {
            const size_t have = hand.size();
            hand.resize(n);
            const ssize_t got = source->Read(hand.data() + have, n - have);
            if (got < 0) {
                return -1;
            }
            hand.resize(have + static_cast<size_t>(got));
        }
        if (hand.size() < 16) {
            cvSetErrorText(kCVErrDecryptFailed, "data not aligned");
            return -1;
        }
        const size_t whole = hand.size() / 16 * 16;
        kept.assign(hand.begin() + static_cast<std::ptrdiff_t>(whole), hand.end());
        hand.resize(whole);
        if (kept.empty()) {
            kept.resize(16);
            const ssize_t got = source->Read(kept.data(), 16);
            if (got < 0) {
                return -1;
            }
            kept.resize(static_cast<size_t>(got));
        }
        if (!cipher->Process(0, hand.data(), hand.size())) {
            cvSetError(kCVErrDecryptFailed);
            return -1;
        }
        size_t length = hand.size();
        if (kept.empty()) {
            done = true;
            const uint8_t pad = hand.back();
            if (pad > 16) {
                cvSetErrorText(kCVErrDecryptFailed, "invalid padding");
                return -1;
            }
            for (size_t i = 0; i < pad; ++i) {
                if (hand[hand.size() - 1 - i] != pad) {
                    cvSetErrorText(kCVErrDecryptFailed, "invalid padding");
                    return -1;
                }
            }
            length -= pad;
        }
        std::memcpy(buffer, hand.data(), length);
        platform::crypto::secureWipe(hand.data(), hand.size());
        return static_cast<ssize_t>(length);
    }
};

// Page writer over the new file.
struct PageWriter {
    int fd = -1;
    std::string tempPath;
    std::string targetPath;
    const char* password = nullptr;
    std::vector<uint8_t> buffer;
    size_t filled = 0;
    uint32_t pageSize = 0;
    uint64_t pageIndex = 0;
    uint64_t mapPosition = 1;
    uint64_t written = 0;
    CVCipherState cipher;

    bool WriteAt(const uint8_t* data, size_t n) {
        size_t done = 0;
        while (done < n) {
            ssize_t put = pwrite(fd, data + done, n - done, static_cast<off_t>(written + done));
            if (put < 0 && errno == EINTR) {
                continue;
            }
            if (put <= 0) {
                postFileError(tempPath, put < 0 ? errno : ENOSPC);
                return false;
            }
            done += static_cast<size_t>(put);
        }
        written += n;
        return true;
    }

    bool HeaderPage() {
        uint8_t* page = buffer.data();
        if (std::memcmp(page, kCVFileMagic, sizeof kCVFileMagic) != 0) {
            cvSetErrorText(kCVErrNotDatabaseFile, targetPath.c_str());
            return false;
        }
        const uint32_t size = cvGet16(page + kCVHdrPageSize);
        if (cvPageSizeLog2(size) == 0 || page[kCVHdrLog2] != cvPageSizeLog2(size)) {
            cvSetErrorText(kCVErrHeaderDamaged, targetPath.c_str());
            return false;
        }
        pageSize = size;
        if (!cvKeyCheckIsPlain(page + kCVHdrKeyCheck)) {
            cvSetError(kCVErrBadKey);
            return false;
        }
        // A copy of its own: a new UUID, and with it a new key and IV base.
        uint8_t uuid[18] = {};
        if (!cvUuidGenerate(uuid)) {
            cvSetError(kCVErrCipherSetup);
            return false;
        }
        std::memcpy(page + kCVHdrUuid, uuid + 2, 16);
        if (!cvCipherSetup(&cipher, page, password) || !cvKeyCheckWrite(&cipher, page + kCVHdrKeyCheck)) {
            return false;
        }
        cvHeaderSetCrc(page);
        std::memset(page + kCVHeaderSize, 0, pageSize - kCVHeaderSize);
        for (size_t at : {size_t{0}, kCVHeaderCopyOffset}) {
            if (at) {
                std::memcpy(page + at, page, kCVHeaderSize);
            }
            cvPut32(page + at + kCVHeaderCheckOffset, cvHeaderCheckWord(page, nullptr));
        }
        return true;
    }

    bool Page(uint8_t* page) {
        if (pageIndex == mapPosition || pageIndex == mapPosition + 1) {
            if (pageIndex == mapPosition + 1) {
                mapPosition += pageSize / 8 + 1;
            }
        } else if (!cvPageCrypt(&cipher, 1, page, pageSize)) {
            return false;
        }
        return true;
    }

    bool Write(const uint8_t* data, size_t n) {
        while (n > 0) {
            const size_t want = (pageSize ? pageSize : kCVHeaderSize) - filled;
            const size_t take = n < want ? n : want;
            std::memcpy(buffer.data() + filled, data, take);
            filled += take;
            data += take;
            n -= take;
            if (pageSize == 0 && filled == kCVHeaderSize) {
                // The header tells the page size; the rest of the header page follows.
                const uint32_t size = cvGet16(buffer.data() + kCVHdrPageSize);
                if (std::memcmp(buffer.data(), kCVFileMagic, sizeof kCVFileMagic) != 0) {
                    cvSetErrorText(kCVErrNotDatabaseFile, targetPath.c_str());
                    return false;
                }
                if (cvPageSizeLog2(size) == 0 || buffer[kCVHdrLog2] != cvPageSizeLog2(size)) {
                    cvSetErrorText(kCVErrHeaderDamaged, targetPath.c_str());
                    return false;
                }
                pageSize = size;
                continue;
            }
            if (pageSize != 0 && filled == pageSize) {
                if (pageIndex == 0 ? !HeaderPage() : !Page(buffer.data())) {
                    return false;
                }
                if (!WriteAt(buffer.data(), pageSize)) {
                    return false;
                }
                ++pageIndex;
                filled = 0;
            }
        }
        return true;
    }
};

bool inflateBody(Source* source, Decryptor* decryptor, PageWriter* writer) {
    z_stream zs;
    std::memset(&zs, 0, sizeof zs);
    if (inflateInit(&zs) != Z_OK) {
        cvSetError(kCVErrOutOfMemory);
        return false;
    }
    std::vector<uint8_t> in(kInflateIn);
    std::vector<uint8_t> out(kInflateOut);
    bool ok = true;
    bool ended = false;
    while (ok && !ended) {
        if (zs.avail_in == 0) {
            const ssize_t got = decryptor ? decryptor->Read(in.data(), in.size()) : source->Read(in.data(), in.size());
            if (got < 0) {
                ok = false;
                break;
            }
            if (got == 0) {
                cvSetErrorText(kCVErrInflate, "unexpected end of data");
                ok = false;
                break;
            }
            zs.next_in = in.data();
            zs.avail_in = static_cast<uInt>(got);
        }
        zs.next_out = out.data();
        zs.avail_out = static_cast<uInt>(out.size());
        const int rc = inflate(&zs, Z_NO_FLUSH);
        if (rc == Z_MEM_ERROR) {
            cvSetError(kCVErrOutOfMemory);
            ok = false;
        } else if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
            cvSetErrorText(kCVErrInflate, zs.msg ? zs.msg : "inflate error");
            ok = false;
        } else {
            ok = writer->Write(out.data(), out.size() - zs.avail_out);
            ended = rc == Z_STREAM_END;
        }
    }
    // The compressed stream can end before the last cipher block (when the padding fills a block of its own):
    // read the body to its end all the same, so that a cut or badly padded body is refused whichever block the
    // stream ends in.
    while (ok && decryptor && !decryptor->done) {
        const ssize_t got = decryptor->Read(in.data(), in.size());
        if (got < 0) {
            ok = false;
        } else if (got == 0) {
            break;
        }
    }
    inflateEnd(&zs);
    return ok;
}

}  // namespace

void cvDeploySetDefaultPassword(const std::string& password) {
    defaultPassword() = password;
}

const std::string& cvDeployDefaultPassword() {
    return defaultPassword();
}

bool cvDeployUnpack(const char* targetPath, const char* password, const char* deployPath) {
    if (password && !cvParmValueIsPlain(password, -1)) {
        cvSetError(kCVErrNotPlain);
        return false;
    }
    const std::string target = targetPath;
    struct stat st;
    if (lstat(targetPath, &st) == 0) {
        postFileError(target, EEXIST);
        return false;
    }
    Source source;
    source.path = deployPath;
    source.fd = ::open(deployPath, O_RDONLY | O_CLOEXEC);
    if (source.fd < 0) {
        postFileError(source.path, errno);
        return false;
    }
    uint8_t head[64];
    const ssize_t got = source.Read(head, sizeof head);
    if (got < 0) {
        return false;
    }
    if (got < static_cast<ssize_t>(sizeof head) || std::memcmp(head, kCVDeployMagic, sizeof kCVDeployMagic) != 0) {
        cvSetErrorText2(kCVErrNotDeploy, "1", deployPath);
        return false;
    }
    CVDeployCipher cipher;
    Decryptor decryptor;
    const bool encrypted = cvGet32(head + 16) & kCVDeployEncrypted;
    if (encrypted) {
        const std::string& secret = password ? std::string(password) : cvDeployDefaultPassword();
        uint8_t key[32];
        const bool derived = cvDeriveKey(secret.data(), secret.size(), head + 32, 16, kCVDeployIterations, key);
        const uint8_t zero[16] = {};
        const bool made = derived && cipher.Create(0, key) && cipher.Reset(0, zero);
        platform::crypto::secureWipe(key, sizeof key);
        if (!made) {
            cvSetError(kCVErrCipherSetup);
            return false;
        }
        uint8_t check[16];
        std::memcpy(check, head + 48, 16);
        if (!cipher.Process(0, check, 16) || std::memcmp(check, kCVDeployCheckText, 16) != 0) {
            cvSetError(kCVErrBadKey);
            return false;
        }
        if (!cipher.Reset(0, zero)) {
            cvSetError(kCVErrCipherSetup);
            return false;
        }
        decryptor.source = &source;
        decryptor.cipher = &cipher;
    }
    PageWriter writer;
    writer.targetPath = target;
    writer.password = password;
    writer.buffer.assign(16384, 0);
    writer.fd = cvCreateUniqueBeside(target, &writer.tempPath);
    if (writer.fd < 0) {
        postFileError(target, errno);
        return false;
    }
    bool ok = inflateBody(&source, encrypted ? &decryptor : nullptr, &writer);
    if (ok && writer.pageIndex == 0) {
        cvSetErrorText(kCVErrNotDatabaseFile, targetPath);
        ok = false;
    }
    if (ok && fsync(writer.fd) != 0) {
        postFileError(writer.tempPath, errno);
        ok = false;
    }
    ::close(writer.fd);
    if (ok && !cvRenameNoReplace(writer.tempPath, target)) {
        postFileError(target, errno);
        ok = false;
    }
    if (!ok) {
        unlink(writer.tempPath.c_str());
        return false;
    }
    if (!cvSyncDirectoryOf(target)) {
        // The deployed name may not survive a power loss: report the failure rather than a file that may vanish.
        postFileError(target, errno);
        unlink(target.c_str());
        return false;
    }
    return true;
}
