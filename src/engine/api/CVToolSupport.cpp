// The interface's parts for tools that read scripts and run them by hand (the SQL shell): statement ends and
// kinds found by the engine's own lexer, keywords, interrupts and the server's whole error text. Each forwards
// to the engine part that owns the concern, so that a tool needs no header beyond CVApi.h.
#include <string>
#include <vector>

#include "engine/api/CVApi.h"
#include "engine/api/CVStmt.h"
#include "engine/core/CVCurrent.h"
#include "engine/sql/CVSqlTokens.h"
#include "engine/sql/CVStatementSplit.h"
#include "engine/sync/CVSyncClient.h"

CVScriptEnd cvApiFindStatementEnd(const char* text, size_t length, size_t* end) {
    switch (cvFindStatementEnd(text, length, end)) {
        case CVStatementEnd::terminated:
            return CVScriptEnd::terminated;
        case CVStatementEnd::open:
            return CVScriptEnd::open;
        case CVStatementEnd::none:
            break;
    }
    return CVScriptEnd::none;
}

bool cvApiStatementIsBlank(const char* text, size_t length) {
    return cvStatementIsBlank(text, length);
}

CVApiStatementKind cvApiStatementKind(const char* text, size_t length) {
    const std::vector<std::string> words = cvStatementFirstWords(text, length, 2);
    if (words.empty())
        return CVApiStatementKind::blank;
    const std::string& first = words[0];
    if (first == "begin")
        return words.size() == 1 || words[1] == "transaction" || words[1] == "work" ? CVApiStatementKind::begin
                                                                                    : CVApiStatementKind::other;
    if (first == "commit")
        return CVApiStatementKind::commit;
    if (first == "rollback")
        return CVApiStatementKind::rollback;
    if (first == "create")
        return CVApiStatementKind::create;
    if (first == "drop")
        return CVApiStatementKind::drop;
    if (first == "alter")
        return CVApiStatementKind::alter;
    return CVApiStatementKind::other;
}

bool cvApiIsKeyword(const char* word, size_t length) {
    return cvKeywordLookup(word, length) != 0;
}

int cvApiInterruptHandle(CVConnection* connection) {
    const CVContext* engine = connection != nullptr ? connection->GetEngineConnection() : nullptr;
    if (engine == nullptr || engine->ConnectionSlot() == kCVNoConnectionSlot)
        return -1;
    return engine->ConnectionSlot();
}

namespace {

bool isSlot(int handle) {
    return handle >= 0 && handle < kCVNoConnectionSlot;
}

}  // namespace

void cvApiRequestInterrupt(int handle) {
    if (isSlot(handle))
        cvRequestInterrupt(static_cast<uint8_t>(handle));
}

void cvApiClearInterrupt(int handle) {
    if (isSlot(handle))
        cvClearInterrupt(static_cast<uint8_t>(handle));
}

size_t cvApiSyncServerMessage(CVConnection* connection, char* buffer, size_t size) {
    CVContext* engine = connection != nullptr ? connection->GetEngineConnection() : nullptr;
    if (engine == nullptr) {
        if (buffer != nullptr && size > 0)
            *buffer = '\0';
        return 1;
    }
    return cvSyncServerMessage(engine, buffer, size);
}

bool cvApiTransactionHasChanges(CVConnection* connection) {
    CVContext* engine = connection != nullptr ? connection->GetEngineConnection() : nullptr;
    return engine != nullptr && cvStmtTransactionHasChanges(engine);
}
