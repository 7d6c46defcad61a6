/*
 * Reads and writes large binary values on top of zyr_qk_db_BigStreamCore, which supplies the
 * result set, the length and the read position. read() and readByte() fetch bytes from the first
 * column and move the position by what they got. write() and writeByte() both end in append(),
 * which hands the bytes to the core and then counts them as written. appendToCursor() and
 * bindWrittenValue() give the binary form of storing a value, through a cursor or as a statement
 * parameter.
 */
#include "objectlayer/db/zyr_qk_db_BigBinaryImpl.h"

#include <vector>

#include "objectlayer/db/ZYRResultSetWrapper.h"
#include "objectlayer/db/ZYRStatementWrapper.h"
#include "platform/core/Exception.h"
#include "platform/core/Format.h"

namespace objectlayer {
namespace {

// Passed to the core by all three constructors; it lives as long as the program, so no instance
// can outlast it.
constexpr ZYRBigStreamTexts kTexts{u"BigBinary",
                                   22400,
                                   u"ZYRBigBinary attempt to read a null value",
                                   u"ZYRBigBinary attempt to get position for a null value",
                                   u"exception at closing BigBinary",
                                   false};

}  // namespace

zyr_qk_db_BigBinaryImpl::zyr_qk_db_BigBinaryImpl() : zyr_qk_db_BigStreamCore(kTexts) {}
zyr_qk_db_BigBinaryImpl::zyr_qk_db_BigBinaryImpl(std::shared_ptr<ZYRConnectionWrapper> connection,
                                                 std::shared_ptr<ZYRStatementWrapper> statement)
    : zyr_qk_db_BigStreamCore(kTexts, std::move(connection), std::move(statement)) {}
zyr_qk_db_BigBinaryImpl::zyr_qk_db_BigBinaryImpl(std::shared_ptr<ZYRConnectionWrapper> connection,
                                                 std::shared_ptr<ZYRResultSetWrapper> rs)
    : zyr_qk_db_BigStreamCore(kTexts, std::move(connection), std::move(rs)) {}

std::shared_ptr<zyr_qk_db_BigBinaryImpl> zyr_qk_db_BigBinaryImpl::getInstance() {
    return std::make_shared<zyr_qk_db_BigBinaryImpl>();
}
std::shared_ptr<zyr_qk_db_BigBinaryImpl> zyr_qk_db_BigBinaryImpl::getInstance(
    std::shared_ptr<ZYRConnectionWrapper> connection, std::shared_ptr<ZYRStatementWrapper> statement) {
    return std::make_shared<zyr_qk_db_BigBinaryImpl>(std::move(connection), std::move(statement));
}
std::shared_ptr<zyr_qk_db_BigBinaryImpl> zyr_qk_db_BigBinaryImpl::getInstance(
    std::shared_ptr<ZYRConnectionWrapper> connection, std::shared_ptr<ZYRResultSetWrapper> rs) {
    return std::make_shared<zyr_qk_db_BigBinaryImpl>(std::move(connection), std::move(rs));
}

// Answers at most count bytes, and fewer near the end of the value. No value comes back for a
// count of 0 or less, at the end, or when the result set delivers nothing; a missing result set
// throws instead.
std::optional<ZYRBigBinary::Binary> zyr_qk_db_BigBinaryImpl::read(int64_t count) {
    if (!rs())
        throwNotOpen();
    if (count <= 0 || length() <= dataPosition())
        return std::nullopt;
    try {
        // Limits the count before narrowing it. A request for 5000000000 becomes 4294967295, where
        // a plain cast would wrap to 705032704.
        const auto want = static_cast<uint32_t>(std::min<int64_t>(count, UINT32_MAX));
        Binary buffer(want);
        const int64_t got = rs()->getBlobInputStreamByte(1, want, buffer.data());
        if (got <= 0)
            return std::nullopt;
        // The buffer was made for the full request; with 100 asked for and 30 delivered it is cut
        // to 30, so the caller sees no padding.
        buffer.resize(static_cast<size_t>(got));
        // Moved only after a successful fetch, so a read that throws leaves the position where it
        // was.
        setDataPosition(dataPosition() + got);
        return buffer;
    } catch (const platform::Exception&) {
        // Callers see one exception type for read failures, with the platform's exception kept as
        // the cause.
        throw ZYRPersistenceException(kErrRead, u"Get exception when reading from database", std::nullopt,
                                      std::current_exception());
    }
}

// Answers 0 to 255 for a byte and -1 at the end; the wider return type keeps the byte 255 distinct
// from -1.
int32_t zyr_qk_db_BigBinaryImpl::readByte() {
    if (!rs())
        throw ZYRPersistenceException(kErrRead, u"Invalid result set");
    if (length() <= dataPosition())
        return -1;
    try {
        uint8_t byte = 0;
        if (rs()->getBlobInputStreamByte(1, 1, &byte) != 1)
            return -1;
        setDataPosition(dataPosition() + 1);
        return byte;
    } catch (const platform::Exception&) {
        throw ZYRPersistenceException(kErrRead, u"Get exception when reading from database", std::nullopt,
                                      std::current_exception());
    }
}

// The single way in for written bytes: it needs an instance open for writing as well as a result
// set.
void zyr_qk_db_BigBinaryImpl::append(const uint8_t* bytes, uint32_t count) {
    if (!isOpenForWriting() || !rs())
        throwNotOpen();
    try {
        static constexpr uint8_t kEmpty = 0;
        // For an empty value the pointer refers to a static byte instead of null, and the count of
        // 0 keeps that byte from being part of the data.
        if (!appendValue(count == 0 ? &kEmpty : bytes, count))
            throw ZYRPersistenceException(kErrOpenWrite, u"failed to write Big Stirng");
        // Reached only when the bytes were accepted, so a failed append does not raise the written
        // total.
        addWritten(count);
    } catch (const platform::Exception&) {
        throw ZYRPersistenceException(kErrOpenWrite, u"Get exception when writing Big Stirng", std::nullopt,
                                      std::current_exception());
    }
}

bool zyr_qk_db_BigBinaryImpl::appendToCursor(ZYRResultSetWrapper& cursor, const uint8_t* bytes, size_t count) {
    return cursor.setBlobOutputStreamByte(1, bytes, static_cast<uint32_t>(count));
}

void zyr_qk_db_BigBinaryImpl::bindWrittenValue(ZYRStatementWrapper& statement, int32_t index,
                                               const std::string& bytes) {
    // The string is a container of raw bytes here and is copied unchanged, without any text
    // conversion; an absent attribute name is passed as an empty one.
    statement.setBinary(index, attributeName().value_or(u""), Binary(bytes.begin(), bytes.end()));
}

void zyr_qk_db_BigBinaryImpl::write(const std::optional<Binary>& data) {
    // Absent and empty data are treated alike: both still go through append(), and so through its
    // check that the value is open.
    if (!data || data->empty()) {
        append(nullptr, 0);
        return;
    }
    append(data->data(), static_cast<uint32_t>(data->size()));
}

void zyr_qk_db_BigBinaryImpl::writeByte(uint8_t byte) {
    // The address is that of the by-value parameter, which stays valid until append() returns.
    append(&byte, 1);
}

}  // namespace objectlayer
