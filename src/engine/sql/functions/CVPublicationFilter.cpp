#include "engine/sql/functions/CVPublicationFilter.h"

#include <cstring>

#include "engine/core/CVErrorPost.h"
#include "engine/core/db/CVCursor.h"
#include "engine/core/db/CVDatabase.h"
#include "engine/core/tables/CVRowBuffer.h"
#include "engine/sql/CVRowSource.h"
#include "engine/sql/CVStatementApi.h"
#include "engine/sql/CVTreeWalk.h"
#include "engine/sql/functions/CVPublicationFilterText.h"

std::unique_ptr<CVRowFilter> CVPublicationFilter::Create(uint64_t publicationMask) {
    return std::make_unique<CVPublicationFilter>(publicationMask);
}

CVPublicationFilter::~CVPublicationFilter() {
    Drop();
}

void CVPublicationFilter::Drop() {
    if (prepared_)
        cvStatementDrop(&statement_);
    prepared_ = false;
    tableSource_ = nullptr;
    filterSource_ = nullptr;
}

bool CVPublicationFilter::Prepare(CVTableDescriptor* table) {
    Drop();
    CVDatabase* db = cvCurrentDatabase();
    if (db == nullptr || table == nullptr)
        return false;
    // The WHERE texts of the table's articles, in publication order and article order.
    std::vector<const char*> texts;
    std::vector<size_t> lengths;
    for (size_t i = 0; i < db->publications.size() && i < 64; ++i) {
        if (!(publicationMask_ & (uint64_t{1} << i)))
            continue;
        for (const auto& [objectId, where] : db->publications[i].articles) {
            if (objectId == table->objectId && !where.empty()) {
                texts.push_back(where.c_str());
                lengths.push_back(where.size());
            }
        }
    }
    size_t size = cvPublicationFilterTextSize(table->name.size(), lengths.data(), lengths.size());
    if (text_.size() < size)
        text_.resize(size);
    if (cvPublicationFilterWriteText(text_.data(), text_.size(), table->name.data(), table->name.size(),
                                     texts.data(), lengths.data(), texts.size()) == 0) {
        cvSetError(kCVErrOutOfMemory);
        return false;
    }
    if (!cvStatementCompile(&statement_, cvCurrent().context, text_.data(), kCVCompileForObject))
        return false;
    prepared_ = true;  // from here on the statement is dropped with the filter
    // The plan is a query block over a filter over the table's leaf: the row under test goes into the leaf's
    // row buffer, the filter's condition is the answer.
    CVPlanWalk walk;
    cvPlanWalkStart(&walk, statement_.rootPlan);
    for (CVRowSource* r = cvPlanWalkNext(&walk); r != nullptr; r = cvPlanWalkNext(&walk)) {
        uint8_t k = cvRowSourceKind(r->kind);
        if (k == kCVRsFilter && filterSource_ == nullptr)
            filterSource_ = static_cast<CVFilterSource*>(r);
        else if ((k == kCVRsScan || k == kCVRsIndexScan || k == kCVRsLikeScan) && tableSource_ == nullptr)
            tableSource_ = static_cast<CVTableSourceBase*>(r);
    }
    cvPlanWalkFinish(&walk);
    CVCursor* cursor = tableSource_ != nullptr ? cvCursorCreate(statement_.resultSize) : nullptr;
    if (cursor == nullptr) {
        Drop();
        if (cvCurrentSqlCode() >= 0)
            cvSetError(kCVErrOutOfMemory);
        return false;
    }
    cursor->statement = &statement_;
    statement_.cursor = cursor;
    statement_.resultArea = cursor->state.empty() ? nullptr : cursor->state.data();
    statement_.state = kCVStmtOpen;
    cvRowSourceOpen(statement_.rootPlan, cursor, 1);
    cursor->SetNoRow();
    return true;
}

bool CVPublicationFilter::IsRowSelected(const CVRowBuffer& row) {
    if (!prepared_ || tableSource_ == nullptr || statement_.resultArea == nullptr || cvCurrentSqlCode() < 0)
        return false;
    if (filterSource_ == nullptr)
        return true;  // no WHERE: every row of the table is published
    auto* target = reinterpret_cast<CVRowBuffer*>(statement_.resultArea + tableSource_->rowBufferOffset);
    if (target->Block() == nullptr || row.Block() == nullptr || target->Table() != row.Table())
        return false;
    std::memcpy(target->Block(), row.Block(), row.Table()->rowBlockSize);
    uint8_t before = cvCurrent().errorCount;
    int answer = cvEvalPredicate(&statement_, filterSource_->condition);
    if (cvCurrent().errorCount != before) {
        cvErrorFlushPending();
        return false;
    }
    return answer == 1;
}
