/*
 * Joins a table of commercial-terms lines, a line editor and the store for one point of sale. The
 * screen reads the active or historic lines into the table, and the table reports a row tap back
 * to the screen, which opens the editor. What the editor hands over closes it first, then goes to
 * the store, and the active lines are read again. Deleting takes two passes through the same
 * button: the first turns on the table's editing mode, the second asks for confirmation and ends
 * the chosen lines. One editor is open at a time, and the exit notification is observed just while
 * it is.
 */
#include "app/dashboards/XoCommTerms.h"

#include <algorithm>

#include "app/dashboards/MonthTitles.h"
#include "app/dashboards/XoCTRules.h"
#include "app/shell/AppContext.h"
#include "app/shell/BuildVariant.h"
#include "app/shell/XoSettingController.h"
#include "platform/core/Format.h"
#include "platform/ui/Alert.h"
#include "platform/ui/AppLifecycle.h"
#include "platform/ui/Navigator.h"

namespace app {

namespace {

constexpr double kLinesButtonsY = 80;
constexpr double kLinesDeleteShift = 150;
constexpr double kLinesWiden = 30;

bool linesIsGC() {
    return AppContext::current().variant.userRole == variant::kRoleGC;
}

}  // namespace

// XoCTData.

void XoCTData::deleteItem(int row) {
    if (row >= 0 && row < numberOfRows())
        datos_.erase(datos_.begin() + row);
}

// The sign of the discount does not matter, and an absent discount or threshold counts as 0: -12
// against a threshold of 10 is outside the policy, 10 against 10 is within it.
std::u16string XoCTData::calculaEstado(const CTLine& line) {
    return ct::policyState(line.discount, line.threshold);
}

// Builds the texts on request, looking up the material and the discount type in the store at each
// call. A code the store does not know leaves its text empty, and a row out of range gives an
// empty row.
CTLineRow XoCTData::row(int row) const {
    CTLineRow r;
    if (row < 0 || row >= numberOfRows())
        return r;
    const auto& line = datos_[static_cast<std::size_t>(row)];
    auto store = XoCTStore::current();
    if (auto m = store->material(line.productId))
        r.material = m->productDesc;
    r.discount = ct::discountText(line.discount, line.discountUnit);
    if (auto t = store->discountType(line.discountType))
        r.type = t->discountDesc;
    r.policy = calculaEstado(line);
    r.state = ct::lineStateShort(line);
    r.comments = line.comments.value_or(u"");
    return r;
}

void XoCTData::tapRow(int row) {
    if (row < 0 || row >= numberOfRows())
        return;
    if (!editing_) {
        if (delegate_)
            delegate_->editDataAtPath(row);
        return;
    }
    // Adds the id without looking for it first; the screen's tapRow sends a second touch to
    // deselectRow, which keeps an id from being entered twice.
    selected_.push_back(datos_[static_cast<std::size_t>(row)].id);
}

void XoCTData::deselectRow(int row) {
    if (!editing_ || row < 0 || row >= numberOfRows())
        return;
    const auto it = std::find(selected_.begin(), selected_.end(), datos_[static_cast<std::size_t>(row)].id);
    if (it != selected_.end())
        selected_.erase(it);
}

bool XoCTData::isSelected(int row) const {
    if (row < 0 || row >= numberOfRows())
        return false;
    return std::find(selected_.begin(), selected_.end(), datos_[static_cast<std::size_t>(row)].id) != selected_.end();
}

// XoCommTerms.

XoCommTerms::XoCommTerms(std::u16string pdvKey) : pdvKey_(std::move(pdvKey)) {}

// The registered callback holds a bare pointer to this screen, so it has to be gone before the
// screen is.
XoCommTerms::~XoCommTerms() {
    observeExit(false);
}

// Repeated calls with the same value do nothing, so cancel and the destructor may both switch it
// off without tracking whether an editor was open.
void XoCommTerms::observeExit(bool on) {
    if (on == observingExit_)
        return;
    observingExit_ = on;
    auto& center = AppContext::current().notificationCenter();
    if (!on) {
        center.removeObservers(this);
        return;
    }
    // Tagged with the screen, which drops the registration when the editor closes or the screen goes.
    center.addObserver(
        std::u16string(ui::AppLifecycle::kExitNotification), nullptr,
        [this](const platform::Notification&) { cerrandoAplicacion(); }, this);
}

void XoCommTerms::cerrandoAplicacion() {
    if (!itemNuevo_)
        return;
    if (auto values = itemNuevo_->completeNewLine())
        createItem(*values);
}

void XoCommTerms::registerClass() {
    ui::ScreenClasses::registerClass(kClassName, u"UIViewController");
}

void XoCommTerms::viewDidLoad() {
    // What cannot be read shows none, and the rep is told once.
    ScreenLoad load;
    // A failed read and a point of sale without a head both end as an empty head here, and the
    // title then shows the key in place of the name.
    const auto head = load.read(u"el punto de venta " + pdvKey_, [this] { return XoCTStore::current()->pdvHead(pdvKey_); })
                          .value_or(std::nullopt);
    title_ = platform::format(u"Condiciones Comerciales para %@", head ? head->name : pdvKey_);
    table_.setDelegate(this);
    table_.updateData(readLines(true, load));
    notifyChanged();
}

void XoCommTerms::viewDidDisappear() {
    XoSettingController::removeLastController();
}

std::vector<CTLine> XoCommTerms::readLines(bool active, ScreenLoad& load) const {
    auto store = XoCTStore::current();
    const auto day = todayAsStoredDay();
    return load.read(u"las condiciones comerciales de " + pdvKey_, [&] {
                   return active ? store->activeLines(pdvKey_, day) : store->inactiveLines(pdvKey_, day);
               }).value_or(std::vector<CTLine>{});
}

bool XoCommTerms::hasDeleteButton() const {
    return linesIsGC();
}

// For "GC" the button starts at 809, left of the delete button at 914; in delete mode it moves to
// 659, since the delete button then covers 764 to 894 and the cancel button takes 914. Other roles
// have no delete button, so it starts at 914 itself.
ui::Rect XoCommTerms::createButtonFrame() const {
    const double shift = table_.editing() ? kLinesDeleteShift : 0;
    return {(linesIsGC() ? kViewWidth - 215 : kViewWidth - 110) - shift, kLinesButtonsY, 100, 30};
}

std::optional<ui::Rect> XoCommTerms::deleteButtonFrame() const {
    if (!linesIsGC())
        return std::nullopt;
    if (table_.editing())
        return ui::Rect(kViewWidth - 110 - kLinesDeleteShift, kLinesButtonsY, 100 + kLinesWiden, 30);
    return ui::Rect(kViewWidth - 110, kLinesButtonsY, 100, 30);
}

std::optional<ui::Rect> XoCommTerms::cancelButtonFrame() const {
    if (!table_.editing())
        return std::nullopt;
    return ui::Rect(kViewWidth - 110, kLinesButtonsY, 100, 30);
}

void XoCommTerms::openEditor(std::shared_ptr<XoCTItem> editor) {
    isOpen_ = true;
    itemNuevo_ = std::move(editor);
    // The delegate is set before the editor loads, so it is in place for whatever the editor
    // reports from then on.
    itemNuevo_->setDelegate(this);
    itemNuevo_->viewDidLoad();
    observeExit(true);
    notifyChanged();
}

void XoCommTerms::createNewItem() {
    if (isOpen_)
        return;
    openEditor(std::make_shared<XoCTItem>(pdvKey_));
}

void XoCommTerms::tapRow(ui::IndexPath path) {
    // In delete mode a second touch takes the choice back.
    if (table_.editing() && table_.isSelected(path.row))
        table_.deselectRow(path.row);
    else
        table_.tapRow(path.row);
    notifyChanged();
}

void XoCommTerms::editDataAtPath(int row) {
    if (isOpen_ || row < 0 || row >= table_.numberOfRows())
        return;
    const auto& line = table_.datos()[static_cast<std::size_t>(row)];
    selectedForUpdate_ = line.id;
    openEditor(std::make_shared<XoCTItem>(XoCTItem::Mode::view, line, pdvKey_));
}

// Leaves selectedForUpdate_ alone, because updateItem calls this first and still needs the id
// afterwards.
void XoCommTerms::cancel() {
    isOpen_ = false;
    itemNuevo_.reset();
    observeExit(false);
    notifyChanged();
}

void XoCommTerms::createItem(const CTNewLine& values) {
    cancel();
    XoCTStore::current()->addLine(pdvKey_, values);
    table_.updateData(readLines(true));
    notifyChanged();
}

void XoCommTerms::updateItem(const std::u16string& discount, const std::u16string& units) {
    cancel();
    if (selectedForUpdate_) {
        // An emptied field is stored as 0.
        const auto value = [](const std::u16string& t) {
            return ct::readSinglePrecision(t.empty() ? std::u16string(u"0") : t);
        };
        XoCTStore::current()->updateLine(*selectedForUpdate_, value(discount), value(units));
    }
    table_.updateData(readLines(true));
    selectedForUpdate_.reset();
    notifyChanged();
}

void XoCommTerms::deleteItem() {
    if (!linesIsGC())
        return;
    auto* alerts = AppContext::current().alerts;
    if (table_.numberOfRows() == 0) {
        if (alerts)
            alerts->show({u"Mensaje", u"No hay líneas para eliminar", {u"Aceptar"}, 0}, {});
        return;
    }
    if (!table_.editing()) {
        table_.setEditing(true);
        notifyChanged();
        return;
    }
    // Counts over the rows shown, not over the selection's size, because ids chosen in one list
    // stay selected after another list is read.
    int chosen = 0;
    for (int r = 0; r < table_.numberOfRows(); ++r)
        chosen += table_.isSelected(r) ? 1 : 0;
    if (!alerts)
        return;
    auto self = std::static_pointer_cast<XoCommTerms>(shared_from_this());
    // The callback owns a reference to the screen, which keeps it alive until the alert is
    // answered.
    alerts->show({u"Mensaje",
                  platform::format(u"Se eliminarán %lu elementos", static_cast<unsigned long>(chosen)),
                  {u"Cancelar", u"Aceptar"},
                  0},
                 [self](int button) {
                     // The lists may have been switched while the alert was open; the answer is
                     // then ignored, as just active lines may be ended.
                     if (self->viewStatus_ != 0)
                         return;
                     if (button == 1)
                         self->deleteItems();
                     else
                         self->leaveDeleteMode();
                 });
}

void XoCommTerms::cancelDeleteItem() {
    leaveDeleteMode();
}

void XoCommTerms::leaveDeleteMode() {
    table_.setEditing(false);
    table_.clearSelection();
    notifyChanged();
}

void XoCommTerms::deleteItems() {
    // Every chosen line of the list shown, taken before any is removed.
    std::vector<CTLine> chosen;
    for (const auto& line : table_.datos())
        if (std::find(table_.selected().begin(), table_.selected().end(), line.id) != table_.selected().end())
            chosen.push_back(line);
    table_.setEditing(false);
    auto store = XoCTStore::current();
    for (const auto& line : chosen) {
        switch (line.pending) {
            case CTLine::Pending::none:
            case CTLine::Pending::updated:
                deleteCommCond(line);
                break;
            case CTLine::Pending::created:
                // A line still waiting to be created has nothing to end, so its pending change is
                // discarded instead.
                store->cancelPending(line.id);
                break;
            case CTLine::Pending::other:
                break;
        }
    }
    auto rows = table_.datos();
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [&chosen](const CTLine& l) {
                                  return std::any_of(chosen.begin(), chosen.end(),
                                                     [&l](const CTLine& c) { return c.id == l.id; });
                              }),
               rows.end());
    table_.updateData(std::move(rows));
    table_.clearSelection();
    notifyChanged();
}

// The end date is yesterday, which takes the line out of the active list at once. A line begun on
// 1 March and ended on 10 March gets 9 March and an invalidation; one begun on 10 March would end
// before it started, so it is deleted, as are types "07" and "08" and lines awaiting approval.
void XoCommTerms::deleteCommCond(const CTLine& line) {
    const platform::Date now = today();
    const bool remove = line.discountType == u"07" || line.discountType == u"08" ||
                        (line.dateIni && ct::sameDay(*line.dateIni, now)) || ct::awaitingApproval(line.status);
    XoCTStore::current()->endLine(line.id, ct::addCalendar(todayAsStoredDay(), 0, -1), !remove);
}

void XoCommTerms::changeDataView() {
    cancel();
    if (viewStatus_ == 0) {
        viewStatus_ = 1;
        table_.updateData(readLines(false));
    } else {
        viewStatus_ = 0;
        table_.updateData(readLines(true));
    }
    notifyChanged();
}

void XoCommTerms::dismissView() {
    // Dismissing may release the last other reference to the screen, and delegate_ is still read
    // after it.
    auto keep = shared_from_this();
    auto* nav = navigator() ? navigator() : AppContext::current().navigator;
    if (nav)
        nav->dismiss(keep);
    if (delegate_)
        delegate_->metodoDelegadoCommTermsMain();
}

}  // namespace app
