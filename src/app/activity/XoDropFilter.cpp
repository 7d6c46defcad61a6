/*
 * Keeps the criteria typed into a filter popover together with the rows that edit them. Text goes
 * in and out through field(), which maps a tag to the member of criteria_ behind it, so showing
 * and editing share one mapping. Edits stay in criteria_ until selectRow() meets the search row,
 * which hands them to the delegate, or the clear row, which empties them first.
 */
#include "app/activity/XoDropFilter.h"

namespace app {

// The distributor, the point of sale's name and the date of `kept` are not taken over and start at
// their defaults.
XoDropFilter::XoDropFilter(bool managerRows, const SourceCriteria& kept) : managerRows_(managerRows) {
    criteria_.localidad = kept.localidad;
    criteria_.cp = kept.cp;
    criteria_.nomGC = kept.nomGC;
    criteria_.appGC = kept.appGC;
    rows_ = {{RowKind::text, u"Localidad", kTagCity},
             {RowKind::text, u"Código Postal", kTagPostalCode},
             {RowKind::text, u"Distribuidor", kTagDistributor},
             {RowKind::text, u"Nombre PdV", kTagPdvName}};
    if (managerRows_) {
        rows_.push_back({RowKind::text, u"Nombre Gestor", kTagManagerName});
        rows_.push_back({RowKind::text, u"Apellido Gestor", kTagManagerSurname});
    }
    // Positions matter, as selectRow() takes an index: search is row 5 without the manager rows
    // and row 7 with them.
    rows_.push_back({RowKind::date, {}, 0});
    rows_.push_back({RowKind::search, u"Buscar", 0});
    rows_.push_back({RowKind::clear, u"Limpiar Filtros", 0});
}

ui::Size XoDropFilter::contentSize() const {
    return {350, managerRows_ ? 390.0 : 310.0};
}

const std::vector<std::u16string>& XoDropFilter::dateSegments() {
    static const std::vector<std::u16string> segments{u"Pasado", u"Sem.Actual", u"Futuro"};
    return segments;
}

std::optional<std::u16string>* XoDropFilter::field(int tag) {
    switch (tag) {
        case kTagCity:
            return &criteria_.localidad;
        case kTagPostalCode:
            return &criteria_.cp;
        case kTagDistributor:
            return &criteria_.distrib;
        case kTagPdvName:
            return &criteria_.nomPdv;
        case kTagManagerName:
            // Without manager rows these two tags have no field, so text() answers empty and
            // textChanged() ignores them.
            return managerRows_ ? &criteria_.nomGC : nullptr;
        case kTagManagerSurname:
            return managerRows_ ? &criteria_.appGC : nullptr;
        default:
            return nullptr;
    }
}

const std::optional<std::u16string>* XoDropFilter::field(int tag) const {
    // The other overload only picks an address, and the result is const again on return.
    return const_cast<XoDropFilter*>(this)->field(tag);
}

std::u16string XoDropFilter::text(int tag) const {
    const auto* f = field(tag);
    return f && *f ? **f : std::u16string();
}

void XoDropFilter::textChanged(int tag, std::u16string text) {
    if (auto* f = field(tag)) {
        // An emptied field is no criterion.
        if (text.empty())
            f->reset();
        else
            *f = std::move(text);
    }
}

void XoDropFilter::selectDate(int segment) {
    // The index is cast straight to the enum, so dateSegments() must keep the order of its values;
    // an index such as -1 leaves the date as it was.
    if (segment >= 0 && segment <= 2)
        criteria_.fecha = static_cast<SourceDateFilter>(segment);
}

bool XoDropFilter::selectRow(size_t row) {
    if (row >= rows_.size())
        return false;
    switch (rows_[row].kind) {
        case RowKind::search:
            if (delegate_)
                delegate_->startSearch(criteria_);
            return true;
        case RowKind::clear:
            criteria_ = SourceCriteria{};
            if (delegate_)
                delegate_->resetFilters();
            return true;
        default:
            return false;
    }
}

}  // namespace app
