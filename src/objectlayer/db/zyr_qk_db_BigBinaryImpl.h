// zyr_qk_db_BigBinaryImpl: the large-binary handle as a byte stream over a one-row cursor of the owner's row (see
// ZYRBigData.h for the contract and zyr_qk_db_BigStreamCore.h for the life cycle).
//
// Errors: 21056 use of a stream that is not open for it; 22400 reading or asking the position of a null value; 3005
// a new owner; 3007 whole-value access while open; 3220/3221 no row to read or write; 3203 reading failed; 3221
// "Get exception when writing Big Stirng" writing failed; 3202 null refused; 3223 "exception at closing BigBinary".
// value() logs and swallows the failures of its reading and returns nullopt.
// Threads: one thread from opening to closing.
#pragma once

#include <memory>

#include "objectlayer/db/zyr_qk_db_BigStreamCore.h"

namespace objectlayer {

class zyr_qk_db_BigBinaryImpl final : public zyr_qk_db_BigStreamCore<ZYRBigBinary> {
  public:
    zyr_qk_db_BigBinaryImpl();
    zyr_qk_db_BigBinaryImpl(std::shared_ptr<ZYRConnectionWrapper> connection,
                            std::shared_ptr<ZYRStatementWrapper> statement);
    zyr_qk_db_BigBinaryImpl(std::shared_ptr<ZYRConnectionWrapper> connection, std::shared_ptr<ZYRResultSetWrapper> rs);

    // Standalone: bound to an owner's row through setDbClass/setRbsMbo/setAttributeName.
    static std::shared_ptr<zyr_qk_db_BigBinaryImpl> getInstance();
    // Statement mode: the statement's cursor has the value as column 1 and the length as column 2.
    static std::shared_ptr<zyr_qk_db_BigBinaryImpl> getInstance(std::shared_ptr<ZYRConnectionWrapper> connection,
                                                               std::shared_ptr<ZYRStatementWrapper> statement);
    // Result-set mode: the given cursor, before its row.
    static std::shared_ptr<zyr_qk_db_BigBinaryImpl> getInstance(std::shared_ptr<ZYRConnectionWrapper> connection,
                                                               std::shared_ptr<ZYRResultSetWrapper> rs);

    std::optional<Binary> read(int64_t count) override;
    int32_t readByte() override;
    void write(const std::optional<Binary>& data) override;
    void writeByte(uint8_t byte) override;

  protected:
    bool skipOne() override { return readByte() >= 0; }
    [[nodiscard]] bool appendToCursor(ZYRResultSetWrapper& cursor, const uint8_t* bytes, size_t count) override;
    void bindWrittenValue(ZYRStatementWrapper& statement, int32_t index, const std::string& bytes) override;

  private:
    void append(const uint8_t* bytes, uint32_t count);
};

}  // namespace objectlayer
