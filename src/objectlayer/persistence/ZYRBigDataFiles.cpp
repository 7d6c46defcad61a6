#include "objectlayer/persistence/ZYRBigDataFiles.h"

#include <fstream>
#include <optional>
#include <vector>

#include "objectlayer/db/ZYRBigData.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "platform/core/Format.h"
#include "platform/text/Utf.h"

namespace objectlayer {

namespace {

// The longest UTF-8 sequence: a piece that ends inside a character decodes once at most this many bytes less.
constexpr std::size_t kMaxCharBytes = 4;

struct Names {
    const char16_t* kind;
};
constexpr Names kBinary{u"ZYRBigBinary"};
constexpr Names kString{u"ZYRBigString"};

void checkClosed(ZYRBigStream& handle, const Names& names, const char16_t* operation) {
    handle.checkIfInitialized();
    if (handle.isOpen()) {
        throw ZYRStreamNotClosedException(ZYRBigDataFiles::kErrStreamOpen,
                                          platform::format(u"%@ %@: object is already open", names.kind, operation));
    }
}

std::ifstream openSource(const std::string& path, const Names& names) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw ZYRObjectNotFoundException(ZYRBigDataFiles::kErrNoSource,
                                         platform::format(u"%@ copyFromFile: file does not exist", names.kind));
    }
    return file;
}

int64_t sizeOf(std::ifstream& file) {
    file.seekg(0, std::ios::end);
    const auto size = static_cast<int64_t>(file.tellg());
    file.seekg(0, std::ios::beg);
    return size;
}

// Reads up to kPieceSize bytes at the file's position; empty at the end.
std::string readPiece(std::ifstream& file) {
    std::string piece(ZYRBigDataFiles::kPieceSize, '\0');
    file.read(piece.data(), static_cast<std::streamsize>(piece.size()));
    piece.resize(static_cast<std::size_t>(file.gcount()));
    return piece;
}

// The text of the piece's longest prefix that ends on a character boundary, and how many bytes it took; 3220 when
// no such prefix exists (the bytes are not UTF-8). At the end of the file the whole piece must decode.
std::u16string decodePiece(const std::string& piece, bool last, int64_t offset, std::size_t& used) {
    const std::size_t shortest = last || piece.size() < kMaxCharBytes ? piece.size() : piece.size() - (kMaxCharBytes - 1);
    for (std::size_t size = piece.size(); size >= shortest && size > 0; --size) {
        if (auto text = platform::utf8ToUtf16(std::string_view(piece.data(), size))) {
            used = size;
            return std::move(*text);
        }
    }
    throw ZYRPersistenceException(
        ZYRBigDataFiles::kErrBadData,
        platform::format(u"ZYRBigString copyFromFile: the file is not UTF-8 after byte %lld", static_cast<long long>(offset)));
}

// Walks the file's text piece by piece, handing each decoded piece to `use`; returns the characters seen.
template <typename Use>
int64_t walkText(std::ifstream& file, int64_t size, Use&& use) {
    file.clear();
    file.seekg(0, std::ios::beg);
    int64_t offset = 0;
    int64_t characters = 0;
    while (offset < size) {
        file.seekg(offset, std::ios::beg);
        const std::string piece = readPiece(file);
        if (piece.empty())
            break;
        std::size_t used = 0;
        const std::u16string text = decodePiece(piece, offset + static_cast<int64_t>(piece.size()) >= size, offset, used);
        characters += static_cast<int64_t>(text.size());
        use(text);
        offset += static_cast<int64_t>(used);
    }
    return characters;
}

// Closes the handle's stream after a failure; the failure is the one reported.
void closeQuietly(ZYRBigStream& handle) noexcept {
    try {
        if (handle.isOpen())
            handle.close();
    } catch (...) {
        // A close in a destructor or after a failure must neither throw nor replace the failure being reported.
    }
}

template <typename Body>
void withStream(ZYRBigStream& handle, Body&& body) {
    try {
        body();
    } catch (...) {
        // Any failure: the cleanup here runs, and the failure goes on as it came.
        closeQuietly(handle);
        throw;
    }
    handle.close();
}

std::ofstream openTarget(const std::string& path, const Names& names) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) {
        throw ZYRObjectNotFoundException(
            ZYRBigDataFiles::kErrNoTarget,
            platform::format(u"%@ copyToFile: error occurred when opening file", names.kind));
    }
    return file;
}

void writeOut(std::ofstream& file, const char* data, std::size_t size, const Names& names) {
    file.write(data, static_cast<std::streamsize>(size));
    if (!file) {
        throw ZYRObjectNotFoundException(
            ZYRBigDataFiles::kErrNoTarget, platform::format(u"%@ copyToFile: error occurred when writing file", names.kind));
    }
}

[[noreturn]] void shortValue(const Names& names, int64_t copied, int64_t length) {
    throw ZYRPersistenceException(
        ZYRBigDataFiles::kErrBadData,
        platform::format(u"%@ copyToFile: the value ended after %lld of %lld units", names.kind,
                         static_cast<long long>(copied), static_cast<long long>(length)));
}

// Writes the value to the file piece by piece (each piece as its bytes); a null value writes nothing.
template <typename Handle, typename ToBytes>
void copyOut(Handle& handle, const std::string& path, const Names& names, ToBytes toBytes) {
    checkClosed(handle, names, u"copyToFile");
    if (handle.isNull())
        return;
    auto file = openTarget(path, names);
    const int64_t length = handle.length();
    handle.openForRead();
    withStream(handle, [&] {
        int64_t copied = 0;
        while (copied < length) {
            const auto piece = handle.read(static_cast<int64_t>(ZYRBigDataFiles::kPieceSize));
            if (!piece || piece->empty())
                shortValue(names, copied, length);
            const std::string bytes = toBytes(*piece);
            writeOut(file, bytes.data(), bytes.size(), names);
            copied += static_cast<int64_t>(piece->size());
        }
    });
}

}  // namespace

void ZYRBigDataFiles::copyFromFile(ZYRBigBinary& handle, const std::string& path) {
    auto file = openSource(path, kBinary);
    checkClosed(handle, kBinary, u"copyFromFile");
    const int64_t size = sizeOf(file);
    if (size <= 0) {
        handle.setValue(std::nullopt);
        return;
    }
    handle.openForWrite(size);
    withStream(handle, [&] {
        for (std::string piece = readPiece(file); !piece.empty(); piece = readPiece(file))
            handle.write(std::vector<uint8_t>(piece.begin(), piece.end()));
    });
}

void ZYRBigDataFiles::copyFromFile(ZYRBigString& handle, const std::string& path) {
    auto file = openSource(path, kString);
    checkClosed(handle, kString, u"copyFromFile");
    const int64_t size = sizeOf(file);
    if (size <= 0) {
        handle.setValue(std::nullopt);
        return;
    }
    // The whole file is checked before the stored value is touched.
    const int64_t characters = walkText(file, size, [](const std::u16string&) {});
    handle.openForWrite(characters);
    withStream(handle, [&] { walkText(file, size, [&](const std::u16string& text) { handle.write(text); }); });
}

void ZYRBigDataFiles::copyToFile(ZYRBigBinary& handle, const std::string& path) {
    copyOut(handle, path, kBinary, [](const ZYRBigBinary::Binary& piece) {
        return std::string(piece.begin(), piece.end());
    });
}

void ZYRBigDataFiles::copyToFile(ZYRBigString& handle, const std::string& path) {
    copyOut(handle, path, kString, [](const std::u16string& piece) { return platform::u8(piece); });
}

}  // namespace objectlayer
