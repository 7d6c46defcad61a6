// XoDropFilter: the filter popover of the planner's source list: a text row per criterion (the manager's names
// only for the "GA" role), the date segment, "Buscar" that hands the criteria to the planner and "Limpiar
// Filtros" that clears them.
//
// Threads: main thread only.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/activity/SourceListFilter.h"
#include "platform/ui/Geometry.h"

namespace app {

class XoDropFilterDelegate {
  public:
    virtual ~XoDropFilterDelegate() = default;
    virtual void startSearch(const SourceCriteria& criteria) = 0;
    virtual void resetFilters() = 0;
};

class XoDropFilter {
  public:
    enum class RowKind { text, date, search, clear };
    struct Row {
        RowKind kind = RowKind::text;
        std::u16string title;
        int tag = 0;  // of a text row's field
    };
    // Text field tags.
    static constexpr int kTagCity = 5, kTagPostalCode = 6, kTagDistributor = 7, kTagPdvName = 8, kTagManagerName = 9,
                         kTagManagerSurname = 10;

    // `managerRows`: the build's role is "GA". The popover opens with the kept city, postal code and manager texts.
    XoDropFilter(bool managerRows, const SourceCriteria& kept);

    void setDelegate(XoDropFilterDelegate* d) { delegate_ = d; }
    const std::vector<Row>& rows() const { return rows_; }
    ui::Size contentSize() const;
    // The text shown in a field (empty when unset).
    std::u16string text(int tag) const;
    SourceDateFilter dateFilter() const { return criteria_.fecha; }
    static const std::vector<std::u16string>& dateSegments();  // "Pasado", "Sem.Actual", "Futuro"

    void textChanged(int tag, std::u16string text);
    void selectDate(int segment);
    // A row chosen: "Buscar" or "Limpiar Filtros" act, the others do nothing. Returns whether to dismiss.
    bool selectRow(size_t row);

  private:
    std::optional<std::u16string>* field(int tag);
    const std::optional<std::u16string>* field(int tag) const;

    bool managerRows_;
    std::vector<Row> rows_;
    SourceCriteria criteria_;
    XoDropFilterDelegate* delegate_ = nullptr;
};

}  // namespace app
