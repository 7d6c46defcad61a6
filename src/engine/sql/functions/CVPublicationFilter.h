// The publication row filter: whether a row of a table is covered by a set of publications whose articles
// restrict that table by WHERE texts. Prepare builds one SELECT over the table whose WHERE joins the texts by
// OR (CVPublicationFilterText), compiles it into a statement of its own and opens it; IsRowSelected puts the
// row into the statement's table row and evaluates the WHERE.
//
// Made by the factory the SQL layer installs in the engine globals (cvInstallBuiltinFunctions registers it);
// used inside a request (engine mutex held) on the current connection, one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/CVCurrent.h"
#include "engine/sql/CVStatement.h"

class CVFilterSource;
class CVTableSourceBase;

class CVPublicationFilter final : public CVRowFilter {
  public:
    explicit CVPublicationFilter(uint64_t publicationMask) : publicationMask_(publicationMask) {}
    ~CVPublicationFilter() override;
    CVPublicationFilter(const CVPublicationFilter&) = delete;
    CVPublicationFilter& operator=(const CVPublicationFilter&) = delete;

    static std::unique_ptr<CVRowFilter> Create(uint64_t publicationMask);

    // Compiles and opens the filter of table; false with the error posted (-78, or the compile error of a
    // WHERE text at its position in the built text). A filter prepared before is dropped first.
    bool Prepare(CVTableDescriptor* table) override;
    // Whether the selected publications' conditions hold for row (a row of the prepared table). False while
    // an error is pending, when the filter is not prepared, and when the evaluation fails (that error is
    // taken back: the row is simply not selected).
    bool IsRowSelected(const CVRowBuffer& row) override;

    const char* Text() const { return text_.empty() ? "" : text_.data(); }

  private:
    void Drop();

    uint64_t publicationMask_;
    CVStatement statement_;
    CVTableSourceBase* tableSource_ = nullptr;
    CVFilterSource* filterSource_ = nullptr;
    std::vector<char> text_;  // reused while large enough
    bool prepared_ = false;
};
