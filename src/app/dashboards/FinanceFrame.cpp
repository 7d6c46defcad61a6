/*
 * Supplies what the finance screens share: the process-wide data reader, the text formats, the
 * drawing of table rows and the frame's own life cycle. Each appearance resets the title and
 * starts a reading through the subclass; its result comes back on the main thread, where
 * readingEnded sets the title, ends the loading state and reports a failure. A superseded reading
 * never gets that far, so the loading state lasts until the newest one ends. Before the screen
 * goes, its readings are cancelled and joined.
 */
#include "app/dashboards/FinanceFrame.h"

#include <mutex>
#include <utility>

#include "app/dashboards/DashboardFormats.h"
#include "app/shell/AppContext.h"
#include "app/shell/DayText.h"
#include "app/shell/SmallViews.h"
#include "app/shell/XoColorSelector.h"
#include "objectlayer/util/MBOLogger.h"
#include "platform/text/Utf.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Navigator.h"

namespace app {

namespace {

// The mutex guards only the pointer. Calls on the reader itself run outside the lock, possibly
// from several readings at once.
struct FinanceFrameDataSlot {
    std::mutex mutex;
    std::shared_ptr<FinanceFrameData> data;
};

// A local static is built on first use, and the language makes that safe across threads, so
// current() and install() work even during static initialisation.
FinanceFrameDataSlot& financeFrameDataSlot() {
    static FinanceFrameDataSlot slot;
    return slot;
}

// The grey of the column labels' borders.
constexpr ui::Color kFinanceColumnBorder = ui::Color::grey(0.5);

}  // namespace

// The caller gets a shared pointer of its own, so a reading under way keeps its reader alive when
// install() replaces it.
std::shared_ptr<FinanceFrameData> FinanceFrameData::current() {
    auto& slot = financeFrameDataSlot();
    std::lock_guard lock(slot.mutex);
    // The default reader is built with the lock held. The mutex is not recursive, so building it
    // must not lead back into current() or install().
    if (!slot.data)
        slot.data = makeKolvaFinanceFrameData();
    return slot.data;
}

// Affects later calls of current() only. Installing null empties the slot, and the next current()
// builds the KOLVA reader again.
void FinanceFrameData::install(std::shared_ptr<FinanceFrameData> data) {
    auto& slot = financeFrameDataSlot();
    std::lock_guard lock(slot.mutex);
    slot.data = std::move(data);
}

std::u16string financeAmount(const std::optional<platform::Decimal>& amount) {
    return formatNumber(amount, 2);
}

std::u16string financeDate(const std::optional<platform::Date>& date) {
    return date ? dayText(*date) : std::u16string();
}

// With 12.5, the unit "EURO" gives "12,50 EUR " and "KG" gives "12,50 KG  ". The blank before the
// empty last part stays, so units other than "%" leave trailing blanks. An absent unit becomes
// three blanks.
std::u16string financeAmountWithUnit(const std::optional<platform::Decimal>& amount,
                                     const std::optional<std::u16string>& unit) {
    std::u16string field;
    std::u16string last;
    if (unit && *unit == u"%") {
        field = u"   ";
        last = u"%";
    } else {
        field = unit ? unit->substr(0, 3) : std::u16string();
        field.resize(3, u' ');
    }
    return financeAmount(amount) + u" " + field + u" " + last;
}

std::u16string financePlainNumber(const std::optional<platform::Decimal>& value) {
    if (!value || value->isNaN())
        return {};
    return value->toU16String();
}

// With length 5, "A:12:B" gives "00012", and "12", having no colon, is taken whole and gives the
// same. "A:" gives five zeros.
std::u16string financePartnerNumber(std::u16string_view identifier, std::size_t length) {
    std::u16string_view taken = identifier;
    if (const auto colon = identifier.find(u':'); colon != std::u16string_view::npos) {
        taken = identifier.substr(colon + 1);
        if (const auto next = taken.find(u':'); next != std::u16string_view::npos)
            taken = taken.substr(0, next);
    }
    std::u16string out;
    if (length > taken.size())
        out.assign(length - taken.size(), u'0');
    out.append(taken);
    return out;
}

// Widths 100, 50 and 50 start at x 0, 99 and 148, so neighbours share one border line. A row is
// therefore the sum of its widths less one point for each column after the first.
std::vector<ui::Rect> financeColumnFrames(const FinanceColumnLayout& layout, double height) {
    std::vector<ui::Rect> frames;
    double x = 0;
    for (const FinanceColumn& column : layout.columns) {
        frames.push_back(ui::Rect{x, 0, column.width, height});
        x += column.width - 1;
    }
    return frames;
}

ui::DisplayList financeColumnRow(const FinanceColumnLayout& layout, const std::vector<std::u16string>& texts,
                                 double height) {
    ui::DisplayList list;
    const auto frames = financeColumnFrames(layout, height);
    const LabelStyle style = TableUtils::labelsTabForData();
    // The frames set the count: a missing text leaves an empty framed cell, and texts beyond the
    // last column are ignored.
    for (std::size_t i = 0; i < frames.size(); ++i) {
        ui::Path border;
        border.addRect(frames[i]);
        list.stroke(border, kFinanceColumnBorder, 1.0);
        std::u16string text = i < texts.size() ? texts[i] : std::u16string();
        if (!text.empty())
            text += u' ';
        const FinanceColumn& column = layout.columns[i];
        // When a column has both flags set, centred wins over left; with neither, the text goes to
        // the right.
        const ui::TextAlignment alignment = column.centred ? ui::TextAlignment::center
                                            : column.left  ? ui::TextAlignment::left
                                                           : ui::TextAlignment::right;
        // The drawn size drops any fraction (13.5 draws at 13), while the smallest size below is
        // taken from the unrounded value.
        ui::DrawText draw{frames[i], std::move(text),
                          XoColorSelector::fontForTextWithSize(static_cast<int>(layout.fontSize)), style.textColor,
                          alignment};
        if (column.shrinks)
            draw.minimumFontSize = layout.fontSize * kFinanceSmallestFontScale;
        list.text(std::move(draw));
    }
    return list;
}

ui::DisplayList financeValueRowDrawing(const FinanceValueRow& row) {
    constexpr double kInset = 15;
    ui::DisplayList list;
    const ui::FontSpec font = row.font ? *row.font : XoColorSelector::fontForTextWithSize(14);
    const double w = kFinanceTableWidth;
    // A centred title takes the whole width and ends the row here, so a detail given with it is
    // not drawn.
    if (row.centredTitle) {
        list.text(ui::Rect{0, 0, w, row.height}, row.title, font, XoColorSelector::colorForText(),
                  ui::TextAlignment::center);
        return list;
    }
    list.text(ui::Rect{kInset, 0, w / 2 - kInset, row.height}, row.title, font, XoColorSelector::colorForText());
    if (row.detail.empty())
        return list;
    // At the width of 700 the title spans x 15 to 350 and the default detail 350 to 685, leaving
    // 15 points free at both edges.
    const ui::Rect detail = row.detailFrame ? *row.detailFrame : ui::Rect{w / 2, 0, w / 2 - kInset, row.height};
    if (row.detailLines == 1)
        list.text(detail, row.detail, font, ui::Color::black(), row.detailAlignment);
    else
        list.wrappedText(detail, row.detail, font, ui::Color::black(), row.detailAlignment, row.detailLines,
                         ui::VerticalAlignment::center);
    return list;
}

ui::DisplayList financeValueRowDrawing(const std::u16string& title, const std::u16string& detail) {
    FinanceValueRow row;
    row.title = title;
    row.detail = detail;
    return financeValueRowDrawing(row);
}

// title_ copies the member, not the parameter, which has already been moved from. This relies on
// initialTitle_ being declared before title_.
FinanceFrameScreen::FinanceFrameScreen(std::u16string pdvKey, std::u16string initialTitle, std::u16string titlePrefix)
    : pdvKey_(std::move(pdvKey)),
      initialTitle_(std::move(initialTitle)),
      titlePrefix_(std::move(titlePrefix)),
      title_(initialTitle_) {
    setNavigationBarHidden(true);  // the view draws the bar itself, with the screen's two buttons
}

FinanceFrameScreen::~FinanceFrameScreen() {
    joinThreads();
}

void FinanceFrameScreen::joinThreads() {
    *alive_ = false;
    // The flag is cleared before the join, so a result already waiting in the main queue finds it
    // false and leaves the screen alone. Subclasses join earlier, and this runs again from the
    // base destructor.
    threads_.stopAndJoin([](bool) {});
}

void FinanceFrameScreen::registerClasses() {
    for (const char16_t* name :
         {u"SituacionFinancieraViewController", u"CondicionesComercialesViewController", u"RappelViewController",
          u"RappelDetailViewController", u"pagosBloqueosViewController", u"rutasFrecuenciasViewController"})
        ui::ScreenClasses::registerClass(name, u"UIViewController");
}

// tables() is asked afresh on each call, so a section number from before the tables changed may be
// out of range and gets no header.
std::optional<ui::HeaderModel> FinanceFrameScreen::header(int section) const {
    const auto all = tables();
    if (section < 0 || section >= static_cast<int>(all.size()))
        return std::nullopt;
    ui::HeaderModel model;
    model.title = all[static_cast<std::size_t>(section)].header;
    model.height = 40;
    return model;
}

std::optional<double> FinanceFrameScreen::rowHeight(ui::IndexPath path) const {
    const auto all = tables();
    if (path.section < 0 || path.section >= static_cast<int>(all.size()))
        return std::nullopt;
    return all[static_cast<std::size_t>(path.section)].rowHeight;
}

// The title goes back to the initial one first, so a name from an earlier reading is not shown
// while the new one runs.
void FinanceFrameScreen::viewDidAppear() {
    setTitle(initialTitle_);
    startLoading();
}

// May still be null when neither the screen nor the application has a navigator, so callers check
// it.
ui::Navigator* FinanceFrameScreen::nav() const {
    return navigator() ? navigator() : AppContext::current().navigator;
}

void FinanceFrameScreen::navigateBack() {
    auto* n = nav();
    if (!n || !pane())
        return;
    n->popTo(*pane(), 1, false);
}

void FinanceFrameScreen::backAction() {
    auto* n = nav();
    if (!n)
        return;
    // Needs the screen to be owned by a shared_ptr; otherwise this throws std::bad_weak_ptr.
    auto self = shared_from_this();
    for (const auto& modal : n->modals()) {
        if (modal == self) {
            n->dismiss(self);
            return;
        }
    }
    // Pushed onto a pane's navigation rather than presented: back to the screen under it.
    if (pane())
        n->pop(*pane());
}

void FinanceFrameScreen::showAlert(std::u16string title, std::u16string message) const {
    if (auto* a = AppContext::current().alerts)
        a->show(ui::AlertSpec{std::move(title), std::move(message), {finance_texts::kAceptar}, 0}, nullptr);
}

// Runs after the reading's result has been handed over. The name is looked up before the rows, so
// when only the rows fail the title still gets the name and the alert appears as well.
void FinanceFrameScreen::readingEnded(std::uint64_t, std::optional<std::u16string> name, std::exception_ptr error) {
    if (name)
        title_ = titlePrefix_ + *name;
    // Set directly rather than through setLoading, so that the title and the loading state reach
    // the view with the single notification at the end.
    loading_ = false;
    if (error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            MBO_LOG(2, u"EXCEPTION %@", platform::u16(e.what()));
            showAlert(finance_texts::kError, platform::u16(e.what()));
        } catch (...) {  // a failure without a text is still shown to the user, with an empty message
            showAlert(finance_texts::kError, u"");
        }
    }
    notifyChanged();
}

}  // namespace app
