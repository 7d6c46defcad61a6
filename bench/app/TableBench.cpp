// The generic table with 10,000 rows, offscreen in the real window size of a detail pane: open it, scroll it end
// to end a screen at a time, reload it and select a row, each step painted as a frame. Beside it Qt's own list
// view (QListView with uniform item sizes) scrolls the same texts, the peer that sets the bar.
//
// Run in the release build: build/release/bench/app/app_table_bench. "per_frame" is the time of one frame.
#include <benchmark/benchmark.h>

#include <QtCore/QStringListModel>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QListView>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>

#include <cstdlib>
#include <memory>
#include <set>
#include <string>

#include "platform/ui/Screen.h"
#include "platform/ui/qt/QtConvert.h"
#include "platform/ui/qt/TableWidget.h"

namespace {

constexpr int kRows = 10000;
constexpr int kPaneWidth = 703;
constexpr int kPaneHeight = 748;

std::u16string rowText(int row) {
    return u"Punto de venta " + ui::qt::fromQString(QString::number(row)) + u" \u00b7 Calle Mayor, Madrid";
}

// A list of points of sale that selects the row tapped. `knownHeights` says whether it gives its rows' heights
// without building their cells (as a long list should) or leaves the table to ask every cell.
class PointsOfSale final : public ui::Screen, public ui::TableSource {
  public:
    explicit PointsOfSale(bool knownHeights) : knownHeights_(knownHeights) {}
    std::u16string className() const override { return u"PointsOfSale"; }
    const ui::TableSource* tableSource() const override { return this; }
    int numberOfRows(int) const override { return kRows; }
    std::optional<double> rowHeight(ui::IndexPath) const override {
        return knownHeights_ ? std::optional<double>(64) : std::nullopt;
    }
    ui::CellModel cell(ui::IndexPath p) const override {
        ui::CellModel c;
        c.height = 64;
        c.texts = {rowText(p.row), u"28013 \u00b7 Bar"};
        c.accessory = ui::Accessory::disclosure;
        c.selected = p == selected_;
        return c;
    }
    void tapRow(ui::IndexPath p) override {
        selected_ = p;
        notifyChanged();
    }

  private:
    bool knownHeights_;
    ui::IndexPath selected_{0, -1};
};

// One frame: what the window would show of the viewport, painted into an image.
void paintFrame(QWidget* viewport, QImage& frame) {
    QPainter painter(&frame);
    viewport->render(&painter);
}

struct Table {
    explicit Table(bool knownHeights) : screen(std::make_shared<PointsOfSale>(knownHeights)) {
        widget = std::make_unique<ui::qt::TableWidget>(screen, nullptr);
        widget->resize(kPaneWidth, kPaneHeight);
        widget->show();
        QApplication::processEvents();
    }
    QScrollBar* bar() const { return widget->scrollArea()->verticalScrollBar(); }
    QWidget* viewport() const { return widget->scrollArea()->viewport(); }

    std::shared_ptr<PointsOfSale> screen;
    std::unique_ptr<ui::qt::TableWidget> widget;
    QImage frame{kPaneWidth, kPaneHeight, QImage::Format_ARGB32_Premultiplied};
};

void perFrame(benchmark::State& state, int64_t framesPerIteration) {
    state.counters["per_frame"] =
        benchmark::Counter(static_cast<double>(framesPerIteration),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Opening: the table built over the list and its first screen painted.
void BM_Open(benchmark::State& state) {
    QImage frame(kPaneWidth, kPaneHeight, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        auto screen = std::make_shared<PointsOfSale>(state.range(0) != 0);
        ui::qt::TableWidget widget(screen, nullptr);
        widget.resize(kPaneWidth, kPaneHeight);
        paintFrame(widget.scrollArea()->viewport(), frame);
    }
    perFrame(state, 1);
}
BENCHMARK(BM_Open)->ArgName("known_heights")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// From the first row to the last a screen at a time, each screen a frame.
void BM_ScrollEndToEnd(benchmark::State& state) {
    Table table(true);
    int64_t frames = 0;
    for (auto _ : state) {
        frames = 0;
        for (int y = 0; y <= table.bar()->maximum(); y += kPaneHeight) {
            table.bar()->setValue(y);
            paintFrame(table.viewport(), table.frame);
            ++frames;
        }
        table.bar()->setValue(0);
    }
    state.counters["frames"] = static_cast<double>(frames);
    perFrame(state, frames);
}
BENCHMARK(BM_ScrollEndToEnd)->Unit(benchmark::kMillisecond);

// The controller reports a change (new rows came in): the table lays out again and paints the screen in view.
void BM_Reload(benchmark::State& state) {
    Table table(state.range(0) != 0);
    table.bar()->setValue(table.bar()->maximum() / 2);
    for (auto _ : state) {
        table.screen->notifyChanged();
        paintFrame(table.viewport(), table.frame);
    }
    perFrame(state, 1);
}
BENCHMARK(BM_Reload)->ArgName("known_heights")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// A tap that selects a row far down the list: the intent, the reload it causes and the frame.
void BM_Select(benchmark::State& state) {
    Table table(true);
    table.bar()->setValue(table.bar()->maximum());
    int row = kRows - 1;
    for (auto _ : state) {
        table.screen->tapRow({0, row});
        paintFrame(table.viewport(), table.frame);
        row = row == kRows - 1 ? kRows - 2 : kRows - 1;
    }
    perFrame(state, 1);
}
BENCHMARK(BM_Select)->Unit(benchmark::kMillisecond);

// The peer: Qt's list view over the same 10,000 texts, scrolled end to end a screen at a time.
void BM_PeerListViewScrollEndToEnd(benchmark::State& state) {
    QStringList texts;
    for (int i = 0; i < kRows; ++i) {
        texts << ui::qt::toQString(rowText(i));
    }
    QStringListModel model(texts);
    QListView view;
    view.setUniformItemSizes(true);
    view.setModel(&model);
    view.resize(kPaneWidth, kPaneHeight);
    view.show();
    QApplication::processEvents();
    QImage frame(kPaneWidth, kPaneHeight, QImage::Format_ARGB32_Premultiplied);
    QScrollBar* bar = view.verticalScrollBar();
    int64_t frames = 0;
    for (auto _ : state) {
        frames = 0;
        const int step = std::max(1, bar->pageStep());
        for (int y = 0; y <= bar->maximum(); y += step) {
            bar->setValue(y);
            paintFrame(view.viewport(), frame);
            ++frames;
        }
        bar->setValue(0);
    }
    state.counters["frames"] = static_cast<double>(frames);
    perFrame(state, frames);
}
BENCHMARK(BM_PeerListViewScrollEndToEnd)->Unit(benchmark::kMillisecond);

}  // namespace

// The application lives in main's frame: every widget of a benchmark is gone before it, and it is gone before
// the exit handlers tear down Qt's own statics (a static application outlived them and crashed at exit).
int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
