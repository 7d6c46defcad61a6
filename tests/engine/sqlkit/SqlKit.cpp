#include "engine/sqlkit/SqlKit.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "engine/core/CVCurrent.h"
#include "engine/core/db/CVDatabase.h"
#include "engine/core/values/CVValue.h"
#include "engine/sql/CVExprNode.h"
#include "engine/sql/CVPlanText.h"

namespace {

std::string valueText(CVStatement* st, CVExprNode* node) {
    if (node == nullptr)
        return "?";
    if (node->flags & kCVNodeNull)
        return "NULL";
    uint8_t* address = node->ValueAddress(st);
    if (address == nullptr)
        return "?";
    CVValue v;
    v.Set(st->tempTableId, address, node->type, node->length);
    char buffer[512];
    size_t length = 0;
    v.ToText(buffer, sizeof buffer, &length, true);
    return std::string(buffer, length);
}

}  // namespace

std::vector<std::string> SqlKit::rowText(CVStatement* st) {
    std::vector<std::string> row;
    const uint16_t columns = cvStatementSelectItemCount(st);
    for (uint16_t c = 1; c <= columns; ++c)
        row.push_back(valueText(st, cvStatementSelectItem(st, c)));
    return row;
}

int32_t SqlKit::walk(const std::string& sql, Rows* forward, Rows* backward, Rows* fromEnd) {
    return run([&] {
        CVStatement st;
        if (!cvStatementCompile(&st, &ctx_, sql.c_str(), kCVCompileNormal))
            return;
        if (CVCursor* cursor = cvStatementOpenCursor(&st); cursor != nullptr) {
            while (cvCursorFetch(cursor, false, 1) != nullptr)
                forward->push_back(rowText(&st));
            while (cvCursorFetch(cursor, false, -1) != nullptr)
                backward->insert(backward->begin(), rowText(&st));
            if (fromEnd != nullptr && cvStatementAfterLast(&st))
                while (cvCursorFetch(cursor, false, -1) != nullptr)
                    fromEnd->insert(fromEnd->begin(), rowText(&st));
            cvStatementCloseCursor(&st);
        }
        cvStatementDrop(&st);
    });
}

SqlKit::SqlKit(const std::string& folder, const SqlKitOpen& open) {
    folder_ = folder;
    if (folder_.empty()) {
        static std::atomic<int> counter{0};
        const char* base = std::getenv("KOLVAET_TEST_TMP");
        std::filesystem::path root = base != nullptr ? base : std::filesystem::temp_directory_path();
        folder_ = (root / ("sqlkit-" + std::to_string(getpid()) + "-" + std::to_string(counter++))).string();
        std::filesystem::remove_all(folder_);
        ownsFolder_ = true;
    }
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    ctx_.Init();
    if (cvSqlContextInit(&ctx_) == 0)
        return;
    std::string parameters = "DBF=" + (std::filesystem::path(folder_) / "kit.db").string() + open.connection;
    if (open.existing) {
        open_ = cvConnect(&ctx_, parameters.c_str(), nullptr, nullptr, nullptr) != kCVNoConnectionSlot &&
                ctx_.sqlcode >= 0;
    } else {
        bool created = false;
        cvCreateDatabase(&ctx_, parameters.c_str(), open.creation.empty() ? nullptr : open.creation.c_str(),
                         &created);
        open_ = created && ctx_.sqlcode >= 0;
    }
    lastError_.CopyFromContext(&ctx_);
    lastCode_ = ctx_.sqlcode;
}

SqlKit::~SqlKit() {
    cvShutdownEngine(&ctx_);
    if (ownsFolder_) {
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
}

void SqlKit::begin() {
    cvEngineEnter(&ctx_);
    ctx_.SetErrorPosition(-1);
    cvCheckConnection();
}

int32_t SqlKit::finish() {
    if (cvCurrentDatabase() != nullptr) {
        cvEndStatement();
        if (ctx_.sqlcode >= 0)
            cvCommit();
    }
    lastCode_ = ctx_.sqlcode;
    lastPosition_ = ctx_.ErrorPosition() > 0 ? ctx_.ErrorPosition() : 0;
    lastError_.CopyFromContext(&ctx_);
    cvEngineLeave();
    return lastCode_;
}

int32_t SqlKit::exec(const std::string& sql) {
    return run([&] {
        CVStatement statement;
        if (!cvStatementCompile(&statement, &ctx_, sql.c_str(), kCVCompileNormal))
            return;
        cvStatementExecute(&statement);
        cvStatementDrop(&statement);
    });
}

SqlKit::Rows SqlKit::query(const std::string& sql, std::string* executedPlan) {
    Rows rows;
    run([&] {
        CVStatement statement;
        if (!cvStatementCompile(&statement, &ctx_, sql.c_str(), kCVCompileNormal))
            return;
        if (CVCursor* cursor = cvStatementOpenCursor(&statement); cursor != nullptr) {
            while (cvCursorFetch(cursor, false, 1) != nullptr)
                rows.push_back(rowText(&statement));
            if (executedPlan != nullptr) {
                std::vector<char> buffer(4000);
                cvPlanToText(statement.rootPlan, buffer.data(), static_cast<uint16_t>(buffer.size()));
                *executedPlan = buffer.data();
            }
            cvStatementCloseCursor(&statement);
        }
        cvStatementDrop(&statement);
    });
    return rows;
}

std::string SqlKit::errorText() const {
    char text[256];
    cvErrorGetString(&lastError_, text, sizeof text);
    return text;
}

std::string SqlKit::plan(const std::string& sql, uint16_t capacity) {
    std::string text;
    run([&] {
        CVStatement st;
        if (!cvStatementCompile(&st, &ctx_, sql.c_str(), kCVCompileNormal)) {
            text = "error " + std::to_string(ctx_.sqlcode);
            return;
        }
        std::vector<char> buffer(capacity > 0 ? capacity : 1);
        cvPlanToText(st.rootPlan, buffer.data(), static_cast<uint16_t>(buffer.size()));
        text = buffer.data();
        cvStatementDrop(&st);
    });
    return text;
}
