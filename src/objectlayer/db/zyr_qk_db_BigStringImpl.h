// zyr_qk_db_BigStringImpl: the large-string handle as a character stream over a one-row cursor of the owner's row
// (see ZYRBigData.h for the contract and zyr_qk_db_BigStreamCore.h for the life cycle). The column holds UTF-8;
// lengths and positions count UTF-16 units. Bytes are fetched in pieces of at most 1000 into the handle's buffer and
// decoded one character at a time, so a character may straddle two pieces.
//
// Decoding accepts exactly the well-formed sequences (no overlong forms, nothing above U+10FFFF, not U+FFFE or
// U+FFFF); anything else, and data that ends before the stored length, raises 3220 "Get exception when reading a
// UTF-8 string", which read() wraps as 3220 "read operation exception". A character above U+FFFF reads back as its
// two UTF-16 units (two positions), as it was counted when written; a zero byte reads as the character 0.
//
// Errors beyond those of the binary stream: 3000 for a null value; 3005 a new owner; 3221 writing nullopt
// ("attempting to write nil into BigString") or a failed conversion or append; 3223 "exception at closing bigstring".
// Threads: one thread from opening to closing.
#pragma once

#include <memory>
#include <vector>

#include "objectlayer/db/zyr_qk_db_BigStreamCore.h"

namespace objectlayer {

class zyr_qk_db_BigStringImpl final : public zyr_qk_db_BigStreamCore<ZYRBigString> {
  public:
    static constexpr int32_t kReadBufferSize = 1000;
    static constexpr int32_t kErrNullValue = 3000;

    zyr_qk_db_BigStringImpl();
    zyr_qk_db_BigStringImpl(std::shared_ptr<ZYRConnectionWrapper> connection,
                            std::shared_ptr<ZYRStatementWrapper> statement);
    zyr_qk_db_BigStringImpl(std::shared_ptr<ZYRConnectionWrapper> connection, std::shared_ptr<ZYRResultSetWrapper> rs);

    static std::shared_ptr<zyr_qk_db_BigStringImpl> getInstance();
    static std::shared_ptr<zyr_qk_db_BigStringImpl> getInstance(std::shared_ptr<ZYRConnectionWrapper> connection,
                                                               std::shared_ptr<ZYRStatementWrapper> statement);
    static std::shared_ptr<zyr_qk_db_BigStringImpl> getInstance(std::shared_ptr<ZYRConnectionWrapper> connection,
                                                               std::shared_ptr<ZYRResultSetWrapper> rs);

    Text read(int64_t count) override;
    int32_t readChar() override;
    // The next byte of the column, or the end marker 0xFF after the last; always returns 1.
    int32_t readOneByte(uint8_t* byte);
    void write(const Text& text) override;
    void writeChar(char16_t character) override;

  protected:
    bool skipOne() override { return readChar() >= 0; }
    void didOpenForRead() override;
    [[nodiscard]] bool appendToCursor(ZYRResultSetWrapper& cursor, const uint8_t* bytes, size_t count) override;
    void bindWrittenValue(ZYRStatementWrapper& statement, int32_t index, const std::string& bytes) override;
    bool storesLength() const override { return !getBoolean(u"no_length_column"); }

  private:
    void checkReadable() const;

    std::vector<uint8_t> readbuf_;
    int32_t readbuflen_ = 0;
    int32_t readbufpos_ = 0;
    bool readbufeof_ = false;
};

}  // namespace objectlayer
