// Large-attribute handles: ZYRBigData (what every handle carries), the abstract stream interfaces ZYRBigBinary and
// ZYRBigString, the owner interface ZYRBigDataOwner that an entity implements so that a handle can address its row,
// and the exceptions of the streams (ZYRObjectNotSavedException, ZYRStreamNotOpenException,
// ZYRStreamNotClosedException, all persistence exceptions).
//
// Contract for entity classes (objectlayer/persistence builds on it):
// - An entity that has long string or long binary attributes implements ZYRBigDataOwner and hands out one handle per
//   attribute: make it with zyr_qk_db_BigBinaryImpl::getInstance() / zyr_qk_db_BigStringImpl::getInstance(), then
//   bind it with setDbClass(package object), setRbsMbo(the entity itself, held weakly) and setAttributeName(name),
//   and set its parameters: "pending" (true: the row with the owner's current pending value; false: the downloaded
//   row), "allow_pending_state" (writing may turn a downloaded owner into a pending one) and, for strings,
//   "no_length_column" (the table keeps no length column for the attribute).
// - The owner's table holds, beside the value column (the attribute metadata's column), a length column named
//   "<attributeName>_length" (bytes for binaries, UTF-16 units for strings, -1 for null); the key columns are the
//   metadata's keyList; an entity with a "pending" attribute has it in its primary key; the original-state table is
//   the table name followed by "_os".
// - The handle never loads the value with its row: it is read and written through the stream operations, each of
//   which runs on the calling thread under the owner's package lock (read lock while open for reading, write lock
//   while open for writing; one pooled connection and one cursor). A handle is used by one thread from opening to
//   closing; close() gives lock, cursor and connection back on every path, failures included.
// - The handle holds its owner weakly (the owner owns its handles); an owner that is gone counts as "not saved".
//
// Threads: a handle is not locked; one thread at a time.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "objectlayer/util/ZYRExceptions.h"
#include "platform/core/Object.h"

namespace objectlayer {

class ZYRAbstractDBRBS;
class ZYRAttributeMetaDataRBS;
class ZYREntityMetaDataRBS;
class ZYRResultSetWrapper;
class ZYRStatementWrapper;

// A large-object handle that is not bound to a saved owner (22600).
class ZYRObjectNotSavedException : public ZYRPersistenceException {
    ZYR_EXCEPTION_CLASS_MEMBERS(ZYRObjectNotSavedException, ZYRPersistenceException, objectNotSavedException,
                                std::nullopt)
};
// A stream operation on a stream that is not open for it (21056).
class ZYRStreamNotOpenException : public ZYRPersistenceException {
    ZYR_EXCEPTION_CLASS_MEMBERS(ZYRStreamNotOpenException, ZYRPersistenceException, streamNotOpenException,
                                std::nullopt)
};
// A whole-value access while the stream is open (3007).
class ZYRStreamNotClosedException : public ZYRPersistenceException {
    ZYR_EXCEPTION_CLASS_MEMBERS(ZYRStreamNotClosedException, ZYRPersistenceException, streamNotClosedException,
                                std::nullopt)
};

// What a large-attribute handle needs of the entity that owns it.
class ZYRBigDataOwner {
  public:
    virtual ~ZYRBigDataOwner() = default;

    // The owner's entity metadata: table, keyList, attributes (with "pending" when it keeps pending state).
    virtual std::shared_ptr<ZYREntityMetaDataRBS> bigDataMetaData() const = 0;
    // Never saved.
    virtual bool isNew() const = 0;
    // The owner's current "pending" value (false for an entity without pending state).
    virtual bool pending() const = 0;
    // Binds the owner's current value of the key attribute at the 1-based parameter index, typed by the attribute.
    virtual void bindKeyValue(ZYRStatementWrapper& statement, int32_t index,
                              const ZYRAttributeMetaDataRBS& attribute) const = 0;
    // Reads the owner's row again by its surrogate key; throws ZYRObjectNotFoundException 22400 when it is gone.
    virtual void checkStored() = 0;
    // Turns a downloaded owner into a pending one: pending true, dirty, pending change 'U', replay failure and replay
    // pending 0, a new local replay counter, then stores it as a pending object with its original state and its
    // large values. Called only when pending() is false.
    virtual void becomePending() = 0;
    // The handle of the attribute has stored the value's length in the owner's length column: an owner that holds
    // the column's value too takes it, so that a later write of its row does not put back a stale length (which
    // would make the stored value read back cut, or empty).
    virtual void lengthStored(std::u16string_view /*attributeName*/, int64_t /*length*/) {}
};

class ZYRBigData : public platform::Object {
  public:
    static constexpr int32_t kErrNotSaved = 22600;

    ZYRBigData() = default;
    ~ZYRBigData() override = default;
    ZYRBigData(const ZYRBigData&) = delete;
    ZYRBigData& operator=(const ZYRBigData&) = delete;

    // Named parameters. getBoolean() is true only for a parameter set to 1 (setBoolean(name, true)); an unset one
    // reads false. setString() with nullopt removes the parameter.
    bool getBoolean(std::u16string_view name) const;
    void setBoolean(std::u16string_view name, bool value);
    std::optional<std::u16string> getString(std::u16string_view name) const;
    void setString(std::u16string_view name, std::optional<std::u16string> value);

    bool isOpen() const { return isOpen_; }
    void setIsOpen(bool open) { isOpen_ = open; }
    bool isOpenForWriting() const { return isOpenForWriting_; }
    void setIsOpenForWriting(bool open) { isOpenForWriting_ = open; }
    // The kept length (-1: none yet, or null); length() of the streams reads it from the database when needed.
    int64_t dataLength() const { return length_; }
    void internalSetDataLength(int64_t length) { length_ = length; }
    int64_t dataPosition() const { return position_; }
    void setDataPosition(int64_t position) { position_ = position; }
    bool lengthRefresh() const { return lengthRefresh_; }
    void setLengthRefresh(bool refresh) { lengthRefresh_ = refresh; }

    const std::shared_ptr<ZYRAbstractDBRBS>& dbClass() const { return dbClass_; }
    void setDbClass(std::shared_ptr<ZYRAbstractDBRBS> dbClass) { dbClass_ = std::move(dbClass); }
    // nullptr when none was bound or the owner is gone.
    std::shared_ptr<ZYRBigDataOwner> rbsMbo() const { return owner_.lock(); }
    void setRbsMbo(const std::shared_ptr<ZYRBigDataOwner>& owner) { owner_ = owner; }
    const std::optional<std::u16string>& attributeName() const { return attributeName_; }
    void setAttributeName(std::optional<std::u16string> name) { attributeName_ = std::move(name); }
    // The cursor of an open stream (owned by it while open).
    const std::shared_ptr<ZYRResultSetWrapper>& rs() const { return rs_; }
    void setRs(std::shared_ptr<ZYRResultSetWrapper> rs) { rs_ = std::move(rs); }

  private:
    using Parameter = std::variant<int64_t, std::u16string>;

    bool isOpen_ = false;
    bool isOpenForWriting_ = false;
    int64_t length_ = -1;
    int64_t position_ = 0;
    bool lengthRefresh_ = true;
    std::map<std::u16string, Parameter, std::less<>> parameters_;
    std::shared_ptr<ZYRAbstractDBRBS> dbClass_;
    std::weak_ptr<ZYRBigDataOwner> owner_;
    std::optional<std::u16string> attributeName_;
    std::shared_ptr<ZYRResultSetWrapper> rs_;
};

// The stream operations both kinds share. Positions and lengths count bytes (binary) or characters (string).
class ZYRBigStream : public ZYRBigData {
  public:
    virtual void openForRead() = 0;
    // The requested length plays no part.
    virtual void openForWrite(int64_t length) = 0;
    virtual void seek(int64_t position) = 0;
    virtual void flush() = 0;
    virtual void close() = 0;
    // -1 for null.
    virtual int64_t length() = 0;
    virtual int64_t position() = 0;
    bool isNull() { return isNull(false); }
    virtual bool isNull(bool checkPending) = 0;
    virtual void checkIfInitialized() = 0;
};

class ZYRBigBinary : public ZYRBigStream {
  public:
    using Binary = std::vector<uint8_t>;
    using Value = Binary;

    // Up to count bytes; nullopt at the end.
    virtual std::optional<Binary> read(int64_t count) = 0;
    // 0..255, or -1 at the end.
    virtual int32_t readByte() = 0;
    virtual void write(const std::optional<Binary>& data) = 0;
    virtual void writeByte(uint8_t byte) = 0;
    // The whole value; nullopt for null, empty or a failed read.
    virtual std::optional<Binary> value() = 0;
    // nullopt stores null.
    virtual void setValue(const std::optional<Binary>& data) = 0;
};

class ZYRBigString : public ZYRBigStream {
  public:
    using Text = std::optional<std::u16string>;
    using Value = std::u16string;

    // Up to count characters; nullopt at the end or for a count of 0 or less.
    virtual Text read(int64_t count) = 0;
    // The next code point, 0 for a zero byte, -1 at the end.
    virtual int32_t readChar() = 0;
    virtual void write(const Text& text) = 0;
    virtual void writeChar(char16_t character) = 0;
    virtual Text value() = 0;
    virtual void setValue(const Text& text) = 0;
};

}  // namespace objectlayer
