// The finance screens of the second edition (financial situation, commercial conditions and rappels, payment form
// and blocks, routes and frequencies) share one frame: built from a point-of-sale key, each shows the point of
// sale's name in its title, draws one or two tables under framed headers (each table is a section of the screen's
// TableSource, its header the table's header label), may carry a left and a right bar button, and reads its rows
// on a background thread of its own every time it appears, with a loading overlay on top. The rows reach the main
// thread through the main queue; a newer reading supersedes an older one, and a screen that goes joins its
// readings first. Where the rows come from is FinanceFrameData: the KOLVA package in the application, tables of
// the test's own in tests.
//
// Threads: main thread, except the reading bodies (which touch only FinanceFrameData and their own values).
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/shell/BackgroundThreads.h"
#include "app/shell/SectionNavigation.h"
#include "app/shell/SectionScreens.h"
#include "platform/core/Date.h"
#include "platform/decimal/Decimal.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/ui/DisplayList.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Table.h"

namespace app {

namespace finance_texts {
inline constexpr char16_t kAceptar[] = u"Aceptar";
inline constexpr char16_t kAtras[] = u"Atrás";
inline constexpr char16_t kInformacion[] = u"Información";
inline constexpr char16_t kError[] = u"Error";
// What a screen whose reading found nothing shows in place of its tables.
inline constexpr char16_t kSinDatos[] = u"No hay datos para mostrar";
}  // namespace finance_texts

// The rows the finance screens read.
struct FinanceCreditRow {
    platform::Decimal klimk;
    platform::Decimal oblig;
    std::optional<std::u16string> dbwae;  // absent: the row has no currency
    platform::Decimal agota;
};

struct FinanceDebtRow {
    std::u16string docNo;
    std::u16string docType;
    std::optional<platform::Date> postingDate;
    std::optional<platform::Date> baselineDate;
    platform::Decimal amount;
    std::u16string currency;
    std::u16string reference;
};

// A commercial term, or (without dates) a detail line of a rappel.
struct FinanceTermRow {
    std::u16string codMat;
    std::u16string desMat;
    std::optional<platform::Decimal> amount;
    std::optional<std::u16string> unit;
    std::optional<platform::Decimal> by;
    std::optional<std::u16string> matUnit;
    std::optional<platform::Date> dateIni;
    std::optional<platform::Date> dateEnd;
};

struct FinanceRappelRow {
    std::u16string agreementCod;
    std::u16string desAgr;
    std::optional<platform::Date> validIni;
    std::optional<platform::Date> validEnd;
    std::u16string period;
};

// The point of sale's further data of the second edition (OTHER_DATA_VOQ).
struct FinanceOtherData {
    std::u16string paymentForm;
    std::u16string paymentStatus;
    std::u16string blocks;
    std::u16string salePre;
    std::u16string saleTele;
};

struct FinancePaymentForm {
    std::u16string id;
    std::u16string description;
};

class FinanceFrameData {
  public:
    virtual ~FinanceFrameData() = default;

    // The NAME of the first head row whose key contains `key`, else of the first head-extension row.
    virtual std::optional<std::u16string> pointOfSaleName(const std::u16string& key) = 0;
    // The BP_ID of the point of sale's origins of code "ZSRT", in the finder's order.
    virtual std::vector<std::u16string> financeOrigins(const std::u16string& key) = 0;
    // The results of the last financial query (every row of both tables).
    virtual std::vector<FinanceCreditRow> creditRows() = 0;
    virtual std::vector<FinanceDebtRow> debtRows() = 0;
    virtual std::vector<FinanceTermRow> commercialTerms(const std::u16string& key) = 0;
    virtual std::vector<FinanceRappelRow> rappels(const std::u16string& key) = 0;
    virtual std::vector<FinanceTermRow> rappelLines(const std::u16string& key, const std::u16string& agreement) = 0;
    virtual std::optional<FinanceOtherData> otherData(const std::u16string& key) = 0;
    virtual std::vector<FinancePaymentForm> paymentForms() = 0;
    virtual std::vector<std::u16string> routes(const std::u16string& key) = 0;

    // The installed reader (the KOLVA one until a test installs another). Any thread.
    static std::shared_ptr<FinanceFrameData> current();
    static void install(std::shared_ptr<FinanceFrameData> data);
};

std::shared_ptr<FinanceFrameData> makeKolvaFinanceFrameData();

// The amount format: "," before exactly two decimals, "." grouping in threes; absent gives the empty text.
std::u16string financeAmount(const std::optional<platform::Decimal>& amount);
// "dd/MM/yyyy" in the application's zone; absent gives the empty text.
std::u16string financeDate(const std::optional<platform::Date>& date);
// The amount, a blank, a field of exactly three characters, a blank and a last part: a unit "%" gives three
// blanks and "%"; any other unit its first three characters, padded with blanks ("%@ %-3.3s %@").
std::u16string financeAmountWithUnit(const std::optional<platform::Decimal>& amount,
                                     const std::optional<std::u16string>& unit);
// A quantity as its plain decimal text without grouping ("1.5"); absent gives the empty text.
std::u16string financePlainNumber(const std::optional<platform::Decimal>& value);
// The partner number of an origin identifier: the piece after its first ":" (up to the next one), left-padded with
// "0" to `length`, never cut.
std::u16string financePartnerNumber(std::u16string_view identifier, std::size_t length);

// A table cell laid out in fixed columns: each text with its trailing blank, in a framed label of the column's
// width; neighbouring columns overlap by one point.
struct FinanceColumn {
    double width = 0;
    bool centred = false;
    bool left = false;
    bool shrinks = true;  // the label shrinks its font to fit its width
};
struct FinanceColumnLayout {
    std::vector<FinanceColumn> columns;
    double fontSize = 13;
};
// How far a column label's font may shrink, as a share of its size.
inline constexpr double kFinanceSmallestFontScale = 0.5;
// The label frames of a row `height` points high: column i starts at the previous x plus its width minus 1.
std::vector<ui::Rect> financeColumnFrames(const FinanceColumnLayout& layout, double height);
// The row drawn: framed labels with the texts (each gets a trailing blank unless empty), shrunk to fit.
ui::DisplayList financeColumnRow(const FinanceColumnLayout& layout, const std::vector<std::u16string>& texts,
                                 double height);

// A row of the value-1 style, as the finance tables draw it: the title on the left in the company mode's text
// colour, the detail on the right in black, both in `font`; `detailFrame` places the detail (the right-hand part
// of the row when absent) and `detailLines` lets it wrap.
struct FinanceValueRow {
    std::u16string title;
    std::u16string detail;
    double height = 44;
    std::optional<ui::Rect> detailFrame;
    int detailLines = 1;
    ui::TextAlignment detailAlignment = ui::TextAlignment::right;
    std::optional<ui::FontSpec> font;  // the theme's font of size 14 when absent
    bool centredTitle = false;
};
// The width the finance tables lay their rows out in (the detail pane's, and the page sheets' frame).
inline constexpr double kFinanceTableWidth = 700;
ui::DisplayList financeValueRowDrawing(const FinanceValueRow& row);
// The plain value-1 row: a title and its detail.
ui::DisplayList financeValueRowDrawing(const std::u16string& title, const std::u16string& detail);

class FinanceFrameScreen : public ui::Screen, public ui::TableSource, public SectionBackNavigation {
  public:
    // A table of the screen: its header label's text and its row height.
    struct TableInfo {
        std::u16string header;
        double rowHeight = 44;
    };

    FinanceFrameScreen(std::u16string pdvKey, std::u16string initialTitle, std::u16string titlePrefix);
    ~FinanceFrameScreen() override;

    std::u16string key() const override { return pdvKey_; }
    std::u16string title() const override { return title_; }
    const ui::TableSource* tableSource() const override { return this; }
    const std::u16string& pdvKey() const { return pdvKey_; }

    // The tables, one section each.
    virtual std::vector<TableInfo> tables() const = 0;
    int numberOfSections() const override { return static_cast<int>(tables().size()); }
    std::optional<ui::HeaderModel> header(int section) const override;
    std::optional<double> rowHeight(ui::IndexPath path) const override;
    std::optional<ui::Color> backgroundColor() const override { return ui::Color::clear(); }

    // The bar buttons (none: no button) and their taps.
    virtual std::optional<std::u16string> leftButtonTitle() const { return std::nullopt; }
    virtual std::optional<std::u16string> rightButtonTitle() const { return std::nullopt; }
    virtual void tapLeftButton() {}
    virtual void tapRightButton() {}
    bool backButtonHidden() const { return true; }

    bool loading() const { return loading_; }
    // Whether the last reading found nothing to show (the view then says so in place of the tables).
    virtual bool nothingToShow() const { return false; }
    // How many readings have been started.
    std::uint64_t generation() const { return generation_; }

    // Appearing sets the initial title and starts the reading.
    void viewDidAppear() override;
    // Pops the screen's navigation stack back to its second screen (the container calls it when it finishes).
    void navigateBack() override;
    // Dismisses the modal presentation that shows the screen.
    void backAction();

    static void registerClasses();

  protected:
    // Starts this appearance's reading.
    virtual void startLoading() = 0;
    // Runs `read` on a thread of its own (with the title lookup when the screen has a title prefix); `done` gets
    // its result on the main thread unless a newer reading has started meanwhile. A read that throws ends the
    // overlay and shows the "Error" alert.
    template <typename Result>
    void loadInBackground(std::function<Result(FinanceFrameData&)> read, std::function<void(Result)> done);

    void setTitle(std::u16string title) {
        title_ = std::move(title);
        notifyChanged();
    }
    void setLoading(bool loading) {
        loading_ = loading;
        notifyChanged();
    }
    void showAlert(std::u16string title, std::u16string message) const;
    ui::Navigator* nav() const;
    // Threads of the screen's background work; the destructor joins them.
    BackgroundThreads& threads() { return threads_; }
    std::weak_ptr<bool> aliveToken() const { return alive_; }
    // Joins the work left (the subclasses' destructors call it before their members go).
    void joinThreads();

  private:
    void readingEnded(std::uint64_t generation, std::optional<std::u16string> name, std::exception_ptr error);

    std::u16string pdvKey_;
    std::u16string initialTitle_;
    std::u16string titlePrefix_;
    std::u16string title_;
    bool loading_ = false;
    std::uint64_t generation_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    BackgroundThreads threads_;
};

template <typename Result>
void FinanceFrameScreen::loadInBackground(std::function<Result(FinanceFrameData&)> read,
                                          std::function<void(Result)> done) {
    const std::uint64_t generation = ++generation_;
    setLoading(true);
    auto data = FinanceFrameData::current();
    const bool lookup = !titlePrefix_.empty();
    threads_.start([data, lookup, key = pdvKey_, generation, read = std::move(read), done = std::move(done),
                    alive = std::weak_ptr<bool>(alive_), self = this]() mutable {
        std::optional<std::u16string> name;
        std::optional<Result> result;
        std::exception_ptr error;
        try {
            if (lookup)
                name = data->pointOfSaleName(key);
            result.emplace(read(*data));
        } catch (...) {  // the data layer's failure is shown on the main thread
            error = std::current_exception();
        }
        // `self` is touched only on the main thread while `alive` holds (the destructor joins this thread first).
        platform::MainQueue::async([alive, self, generation, name = std::move(name), result = std::move(result),
                                    done = std::move(done), error]() mutable {
            const auto a = alive.lock();
            if (!a || !*a || generation != self->generation_)
                return;
            if (result)
                done(std::move(*result));
            self->readingEnded(generation, std::move(name), error);
        });
    });
}

}  // namespace app

namespace app {

// Registers the finance screens with the point-of-sale container's section screens.
void registerFinanceScreens(SectionScreenFactories& screens);

}  // namespace app
