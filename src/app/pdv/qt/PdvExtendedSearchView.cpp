#include "app/pdv/qt/PdvExtendedSearchView.h"

#include "app/pdv/PdvExtendedSearch.h"
#include "app/shell/XoColorSelector.h"
#include "platform/ui/qt/QtConvert.h"
#include "platform/ui/qt/ViewRegistry.h"

namespace app::pdvqt {

namespace {

PdvExtendedSearch* searchOf(const ui::ScreenPtr& s) {
    return dynamic_cast<PdvExtendedSearch*>(s.get());
}

}  // namespace

void registerExtendedSearchView() {
    ui::qt::ViewRegistry::add(PdvExtendedSearch::kClassName, [](const ui::ScreenPtr& s, QWidget* parent) {
        return new PdvExtendedSearchWidget(s, parent);
    });
}

PdvExtendedSearchWidget::PdvExtendedSearchWidget(ui::ScreenPtr screen, QWidget* parent) : ScreenView(screen, parent) {
    table_ = new ui::qt::TableWidget(screen, this);
    filter_ = new QPushButton(this);
    filter_->setObjectName(QStringLiteral("filterButton"));
    const ui::Color c = XoColorSelector::colorForTitles();
    filter_->setStyleSheet(
        QStringLiteral("QPushButton { background: rgb(%1, %2, %3); color: white; border-radius: 4px; }")
            .arg(static_cast<int>(c.red))
            .arg(static_cast<int>(c.green))
            .arg(static_cast<int>(c.blue)));
    QObject::connect(filter_, &QPushButton::clicked, this, [this] {
        if (auto* s = searchOf(this->screen()))
            s->tapFilterButton();
    });
    // The table took the screen's one observer: this widget takes it back and refreshes the table.
    if (this->screen())
        this->screen()->setChangedObserver([this] { refresh(); });
    refresh();
}

void PdvExtendedSearchWidget::resizeEvent(QResizeEvent* event) {
    ScreenView::resizeEvent(event);
    filter_->setGeometry(0, 5, 145, kFilterHeight - 10);
    table_->setGeometry(0, kFilterHeight, width(), std::max(0, height() - kFilterHeight));
}

void PdvExtendedSearchWidget::refresh() {
    ScreenView::refresh();
    const auto* s = searchOf(screen());
    if (!s || !filter_)
        return;
    table_->refresh();
    filter_->setText(ui::qt::toQString(s->filterButtonTitle()));
    filter_->setEnabled(!s->searching());
}

}  // namespace app::pdvqt
