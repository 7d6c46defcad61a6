// zyr_qk_db_BigStreamCore: the life cycle that the large-binary and large-string streams share, over a one-row
// cursor of the owner's row.
//
//   closed --openForRead--> open for reading --close--> closed
//   closed --openForWrite--> open for writing --close--> closed
//   (opening in either direction closes an open stream first; seeking backwards closes and reopens)
//
// Invariants:
//   1. lockHeld_ only while open: an open stream holds the package lock (read or write), its cursor (rs) and, in
//      standalone mode, one pooled connection of the opening thread; a closed stream holds none of them.
//   2. An opening that fails, and a close that fails, give all three back before the failure is raised, so a
//      failed stream never keeps the package lock.
//   3. position() <= length() while reading; a write keeps length and position up to date (lengthRefresh false).
//
// Modes, fixed at creation: standalone (the owner's row through zyr_qk_db_BigDataUtil), statement (the cursor of a
// given statement: value column 1, length column 2) and result set (a given cursor, its length in column 2).
//
// Writing, standalone: the engine writes long values in pieces only through table cursors, so the cursor opened for
// update holds the row (and the write lock) while the written bytes are kept by the stream; close() stores them
// with one update of the value column, then the length. Nothing written since opening changes nothing. In the
// other modes the pieces go to the given cursor's positioned update.
// Threads: one thread from opening to closing; the package lock can only be given back by the thread that took it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "objectlayer/db/ZYRBigData.h"

namespace objectlayer {

class ZYRConnectionWrapper;
class ZYRResultSetWrapper;
class ZYRStatementWrapper;

// The texts and codes that differ between the two kinds.
struct ZYRBigStreamTexts {
    std::u16string_view kind;                 // "BigBinary" / "BigString", for the intervals
    int32_t nullCode;                         // raised for a null value when opening or asking the position
    std::u16string_view readNull;             // ... when opening for reading
    std::u16string_view positionNull;         // ... when asking the position
    std::u16string_view closeFailed;          // 3223's text
    bool newOwnerCheckOnRead;                 // the string stream refuses a new owner before opening for reading
};

template <typename Interface>
class zyr_qk_db_BigStreamCore : public Interface {
  public:
    static constexpr int32_t kErrNotOpen = 21056;
    static constexpr int32_t kErrNotClosed = 3007;
    static constexpr int32_t kErrNewOwner = 3005;
    static constexpr int32_t kErrRead = 3203;
    static constexpr int32_t kErrSetValue = 3202;
    static constexpr int32_t kErrOpenRead = 3220;
    static constexpr int32_t kErrOpenWrite = 3221;
    static constexpr int32_t kErrClose = 3223;
    static constexpr int32_t kNoValue = 22400;

    ~zyr_qk_db_BigStreamCore() override;

    void openForRead() override;
    void openForWrite(int64_t length) override;
    void seek(int64_t position) override;
    void flush() override;
    void close() override;
    int64_t length() override;
    int64_t position() override;
    using Interface::isNull;
    bool isNull(bool checkPending) override;
    void checkIfInitialized() override;
    using Value = typename Interface::Value;
    // The whole value read in one block; nullopt for null or empty. A failing read is logged (DEBUG) and gives
    // nullopt. 3005 for a new owner, 3007 while open.
    std::optional<Value> value() override;
    // Opens for writing, writes the whole value (nullopt: null, length -1) and closes. 3005, 3007 as value(); 3202
    // when null is refused.
    void setValue(const std::optional<Value>& value) override;

    // The length from column 2 of a given cursor (result-set mode): 0 before a first row that is missing.
    int64_t getLengthFromResultSet();

    bool allowPendingState() const { return allowPendingState_; }
    void setAllowPendingState(bool allow) { allowPendingState_ = allow; }
    bool pending() const { return pending_; }
    void setPending(bool pending) { pending_ = pending; }

  protected:
    enum class Mode { Standalone, Statement, ResultSet };

    explicit zyr_qk_db_BigStreamCore(const ZYRBigStreamTexts& texts) : texts_(texts) {}
    zyr_qk_db_BigStreamCore(const ZYRBigStreamTexts& texts, std::shared_ptr<ZYRConnectionWrapper> connection,
                            std::shared_ptr<ZYRStatementWrapper> statement);
    zyr_qk_db_BigStreamCore(const ZYRBigStreamTexts& texts, std::shared_ptr<ZYRConnectionWrapper> connection,
                            std::shared_ptr<ZYRResultSetWrapper> rs);

    // Reads one unit forward for seek(); false at the end.
    virtual bool skipOne() = 0;
    // Called after a successful opening for reading (the string stream empties its read buffer).
    virtual void didOpenForRead() {}
    // Whether a writing standalone stream stores its length at close.
    virtual bool storesLength() const { return true; }

    // 21056 "ZYRBigBinary attempt to access an object that is not open".
    [[noreturn]] static void throwNotOpen();
    // 3005 when the owner is bound and never saved.
    void checkOwnerSaved() const;
    // Adds written units: the first write since opening sets the length.
    void addWritten(int64_t count);
    // Appends bytes to the value being written; false when refused. Throws 21056 unless open for writing.
    [[nodiscard]] bool appendValue(const uint8_t* bytes, size_t count);
    // Makes the value being written null; false when refused.
    [[nodiscard]] bool setValueNull();
    // Appends bytes to column 1 of a given cursor's row (statement and result-set modes).
    [[nodiscard]] virtual bool appendToCursor(ZYRResultSetWrapper& cursor, const uint8_t* bytes, size_t count) = 0;
    // Binds the written bytes as the value parameter of the standalone update.
    virtual void bindWrittenValue(ZYRStatementWrapper& statement, int32_t index, const std::string& bytes) = 0;
    Mode mode() const { return mode_; }

  private:
    void startInterval(std::u16string_view verb, std::u16string_view type);
    void stopInterval();
    // Gives back cursor, connection and lock without raising; the handle ends closed.
    void releaseAll() noexcept;
    // The cursor moved onto the value's row; false without a cursor or a row. Raises as the step does, after
    // releaseAll().
    bool stepToRow();
    void openCursor(bool forRead);
    // Stores what was written in the owner's row (standalone mode).
    void storeWritten();

    const ZYRBigStreamTexts& texts_;
    Mode mode_ = Mode::Standalone;
    std::shared_ptr<ZYRConnectionWrapper> qkConn_;
    std::shared_ptr<ZYRStatementWrapper> statement_;
    bool firstWrite_ = false;
    bool allowPendingState_ = false;
    bool pending_ = false;
    bool lockHeld_ = false;
    bool connectionFromPool_ = false;
    bool wrote_ = false;      // a write or a null since opening for writing
    bool writeNull_ = false;  // ... and the value is to become null
    std::string written_;     // the bytes written since opening (standalone)
    std::optional<std::u16string> interval_;
};

}  // namespace objectlayer
