// The alert lists: XoAlertList (the open alerts of one point of sale, a subscreen of its detail), XoAlertExpandList
// (the full-screen list of one priority, opened from an overview header) and XoAlertHistory (one partner's alerts of
// the last twelve months, one section per month), each opening the alert detail for a tapped row. The two lists
// offer the history through their "Historial" item.
//
// The full list may hold thousands of alerts: it reads what its rows show of them (point-of-sale names, category
// texts, results) on a background thread, the first screenful's first, with one "Cargando ..." row until those are
// in, then the rest's in one read; every list gives its rows' height without building their cells, so the table
// builds only the rows on screen.
//
// Threads: main thread; the full list's read runs on a background thread.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/actions/AlertData.h"
#include "app/actions/XoAlertDetail.h"
#include "app/shell/ScreenRead.h"
#include "platform/ui/Screen.h"

namespace app {

class XoAlertExpandListDelegate;
class XoAlertHistory;

// One row of the lists and the history as the screens show it.
struct AlertListRow {
    std::u16string text;
    std::u16string detail;          // "Vencimiento: dd/MM/yyyy" or empty
    std::u16string priorityLabel;   // the right-aligned priority text (the point-of-sale list and the history)
    std::optional<ui::Color> mark;  // the priority mark, none when the row has none
    bool tienePlan = false;         // "Tiene plan" in place of the mark
};

class AlertListBase : public ui::Screen, public ui::TableSource, public XoAlertDetailProtocol {
  public:
    static constexpr double kRowHeight = 60;
    static constexpr ui::Rect kMarkFrame{640, 5, 10, 50};
    static constexpr ui::Rect kPlanFrame{550, 5, 100, 50};
    static constexpr ui::Rect kWideLabelFrame{435, 13, 200, 35};
    static constexpr ui::Rect kNarrowLabelFrame{100, 13, 200, 35};

    const ui::TableSource* tableSource() const override { return historyShown_ ? nullptr : this; }
    int numberOfRows(int section) const override;
    std::optional<double> rowHeight(ui::IndexPath) const override { return kRowHeight; }
    ui::CellModel cell(ui::IndexPath path) const override;
    void tapRow(ui::IndexPath path) override;

    virtual AlertListRow row(const AlertRow& a) const = 0;
    const std::vector<AlertRow>& alerts() const { return alerts_; }

    // Refresh after a detail closed an alert: the closed ones leave the list.
    void updateForFinalize() override;
    // Re-reads every alert of the list and drops the closed ones.
    void cleanArrayFromClosed();

    // The history item: "Historial" shows the partner's history in place of the list, "Mostrar Alertas" the list.
    std::u16string historyItemTitle() const;
    void tapHistoryItem();
    bool historyShown() const { return historyShown_; }
    const std::shared_ptr<XoAlertHistory>& history() const { return history_; }

  protected:
    AlertListBase(std::vector<AlertRow> alerts, std::shared_ptr<AlertData> data);
    virtual void afterRefresh() {}
    // The partner whose history the item shows (none: no item).
    virtual std::optional<std::u16string> historyPartner() const = 0;

    std::vector<AlertRow> alerts_;
    std::shared_ptr<AlertData> data_;
    bool historyShown_ = false;
    std::shared_ptr<XoAlertHistory> history_;
};

class XoAlertList : public AlertListBase {
  public:
    static constexpr char16_t kClassName[] = u"XoAlertList";

    XoAlertList(std::u16string pdvKey, std::shared_ptr<AlertData> data = AlertData::current());

    std::u16string className() const override { return kClassName; }
    std::u16string key() const override { return pdvKey_; }
    std::u16string title() const override { return title_; }
    void viewWillAppear() override;
    std::optional<ui::HeaderModel> header(int section) const override;
    AlertListRow row(const AlertRow& a) const override;
    // Already inside the partner's screen.
    void dNavigateToBP(const std::optional<std::u16string>&, const std::optional<std::u16string>&) override {}

  protected:
    std::optional<std::u16string> historyPartner() const override { return pdvKey_; }

  private:
    std::u16string pdvKey_;
    std::u16string title_;
    ScreenLoad load_;  // the list's opening: one failure told
};

class XoAlertExpandList : public AlertListBase {
  public:
    static constexpr char16_t kClassName[] = u"XoAlertExpandList";

    XoAlertExpandList(std::vector<AlertRow> alerts, std::shared_ptr<AlertData> data = AlertData::current());

    std::u16string className() const override { return kClassName; }
    // The bar's title, by the first alert's priority.
    std::u16string title() const override;
    ui::TableStyle tableStyle() const override { return ui::TableStyle::grouped; }
    // Starts the read of the rows' facts: a list with alerts shows its loading row from its making until they are
    // in, so that the table made before it appears asks no row.
    void viewDidLoad() override;
    int numberOfRows(int section) const override;
    ui::CellModel cell(ui::IndexPath path) const override;
    void tapRow(ui::IndexPath path) override;
    // The row of an alert, from the facts read; an alert asked for before them is read alone.
    AlertListRow row(const AlertRow& a) const override;
    // The first screenful's facts are still being read (the list shows its loading row).
    bool loading() const { return loading_; }
    // The facts of the rows past the first screenful are still being read (those rows read theirs alone when shown
    // meanwhile).
    bool readingRest() const { return readingRest_; }
    // The alerts whose facts are read ahead of the rest's: more than the rows on screen.
    static constexpr std::size_t kFirstRows = 15;
    void setDelegate(std::weak_ptr<XoAlertExpandListDelegate> d) { delegate_ = std::move(d); }

    // "Atrás": from the history back to the list, from the list out of the sheet.
    void backAction();
    void dNavigateToBP(const std::optional<std::u16string>& number, const std::optional<std::u16string>& role) override;

  protected:
    void afterRefresh() override;
    // The history of the first alert's partner.
    std::optional<std::u16string> historyPartner() const override;

  private:
    void dismissList();

    std::weak_ptr<XoAlertExpandListDelegate> delegate_;
    std::map<std::u16string, AlertListFacts> facts_;  // by ALERT_ID
    bool loading_ = false;      // from the start until the first screenful's facts are in (a list with alerts)
    bool readingRest_ = false;  // until the other rows' facts are in
    bool readStarted_ = false;
};

class XoAlertHistory : public ui::Screen, public ui::TableSource {
  public:
    static constexpr char16_t kClassName[] = u"XoAlertHistory";
    static constexpr int kMonths = 12;
    static constexpr ui::Rect kMarkFrame{645, 7, 10, 50};

    struct Month {
        int mes = 0;  // 1 to 12
        int year = 0;
        std::vector<AlertRow> items;
    };

    // The partner's alerts of the twelve months up to the current one, newest month first, grouped by the month
    // of their INIT_DATE; a month without alerts keeps its section.
    XoAlertHistory(std::u16string bpNumber, std::shared_ptr<AlertData> data = AlertData::current());

    std::u16string className() const override { return kClassName; }
    std::u16string key() const override { return bpNumber_; }
    const ui::TableSource* tableSource() const override { return this; }
    ui::TableStyle tableStyle() const override { return ui::TableStyle::grouped; }
    int numberOfSections() const override { return static_cast<int>(meses_.size()); }
    int numberOfRows(int section) const override;
    std::optional<double> rowHeight(ui::IndexPath) const override { return AlertListBase::kRowHeight; }
    ui::CellModel cell(ui::IndexPath path) const override;
    std::optional<ui::HeaderModel> header(int section) const override;
    void tapRow(ui::IndexPath path) override;

    // "Enero" ... "Diciembre" for 1 to 12, nullopt otherwise.
    static std::optional<std::u16string> getMonthString(int month);
    // The month (1 to 12) of the date in the application's zone; stores its year.
    int getDatMonth(platform::Date date);
    int year() const { return year_; }
    const std::vector<Month>& meses() const { return meses_; }
    AlertListRow row(const AlertRow& a) const;

  private:
    std::u16string bpNumber_;
    std::shared_ptr<AlertData> data_;
    std::vector<Month> meses_;
    int year_ = 0;
};

// Makes XoAlertList the alerts section of the point-of-sale detail.
void registerPointOfSaleAlertList();

}  // namespace app
