/*
 * Builds the widget tree for an XoEncuesta screen and keeps it in step with that screen's state.
 * The constructor ends in refresh(), which calls build() once the survey reports itself loaded and
 * otherwise just updates the title and the switches. Input flows the other way: bar buttons and
 * switches call the screen through weak pointers. Scrolling, resizing, showing and the first build
 * lead to reportVisible(), which tells the screen which category rows are in view and so relies on
 * the layout having placed them.
 */
#include "app/actions/qt/SurveyViews.h"

#include <QtCore/QSignalBlocker>
#include <QtCore/QTimer>
#include <QtGui/QResizeEvent>
#include <QtGui/QShowEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QVBoxLayout>

#include "app/actions/XoEncuesta.h"
#include "platform/ui/qt/QtConvert.h"
#include "platform/ui/qt/ViewRegistry.h"

namespace app::actionsqt {

namespace {

XoEncuesta* surveyOf(const ui::ScreenPtr& s) {
    // Gives null for a null screen or one of another class; build(), reportVisible() and refresh()
    // test for that before going on.
    return dynamic_cast<XoEncuesta*>(s.get());
}

QString surveyRgb(const ui::Color& c) {
    return QStringLiteral("rgb(%1, %2, %3)").arg(c.red).arg(c.green).arg(c.blue);
}

}  // namespace

void registerSurveyViews() {
    ui::qt::ViewRegistry::add(XoEncuesta::kClassName,
                              [](const ui::ScreenPtr& s, QWidget* parent) { return new SurveyWidget(s, parent); });
}

SurveyWidget::SurveyWidget(ui::ScreenPtr screen, QWidget* parent) : ScreenView(std::move(screen), parent) {
    setObjectName(QStringLiteral("surveyWidget"));
    refresh();
}

void SurveyWidget::build() {
    auto* survey = surveyOf(screen());
    // The rows are made from the loaded categories. Building before loaded() could leave an empty
    // list, which built_ would then keep from being filled.
    if (!survey || built_ || !survey->loaded())
        return;
    built_ = true;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(5, 5, 5, 5);
    // Without a bar, title_ stays null and barButtons_ empty, which is why refresh() tests title_
    // before using it.
    if (survey->hasOwnBar()) {
        auto* bar = new QWidget(this);
        bar->setObjectName(QStringLiteral("surveyBar"));
        bar->setStyleSheet(QStringLiteral("#surveyBar { background: rgb(0, 102, 51); border: 1px solid black; }"));
        bar->setFixedHeight(45);
        auto* barLayout = new QHBoxLayout(bar);
        const auto button = [&](const std::u16string& text, void (XoEncuesta::*action)()) {
            auto* b = new QPushButton(ui::qt::toQString(text), bar);
            b->setStyleSheet(QStringLiteral("QPushButton { color: white; background: transparent; "
                                            "border: 1px solid white; border-radius: 4px; padding: 2px 10px; }"));
            // The handler holds the screen weakly, so the button does not keep it alive, and a
            // click after it is gone does nothing. The static_cast holds because surveyOf() has
            // already matched the class at the top of build().
            const std::weak_ptr<ui::Screen> weak = screen();
            connect(b, &QPushButton::clicked, b, [weak, action] {
                if (const auto s = weak.lock())
                    (static_cast<XoEncuesta&>(*s).*action)();
            });
            barButtons_.push_back(b);
            return b;
        };
        barLayout->addWidget(button(survey_texts::kDocument, &XoEncuesta::mostrarDocumentacion));
        title_ = new QLabel(bar);
        title_->setAlignment(Qt::AlignCenter);
        title_->setStyleSheet(QStringLiteral("QLabel { color: white; background: transparent; font-weight: bold; }"));
        barLayout->addWidget(title_, 1);
        barLayout->addWidget(button(survey_texts::kFinish, &XoEncuesta::finalizarActividad));
        barLayout->addWidget(button(survey_texts::kClose, &XoEncuesta::backAction));
        layout->addWidget(bar);
    }
    scroll_ = new QScrollArea(this);
    scroll_->setWidgetResizable(true);
    auto* content = new QWidget(scroll_);
    rows_ = new QVBoxLayout(content);
    rows_->setSpacing(20);
    const QString gradient = QStringLiteral(
                                 "QLabel { border: 2px solid black; border-radius: 10px; color: white; "
                                 "background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %1, stop:1 %2); }")
                                 .arg(surveyRgb(XoEncuesta::colorAlto()), surveyRgb(XoEncuesta::colorBajo()));
    for (std::size_t c = 0; c < survey->categorias().size(); ++c) {
        auto* row = new QWidget(content);
        // The height comes from the screen, asked for section c, row 0. It is set as a minimum, so
        // a row with long wrapped questions can still grow.
        row->setMinimumHeight(static_cast<int>(*survey->rowHeight({static_cast<int>(c), 0})));
        auto* rowLayout = new QHBoxLayout(row);
        auto* label = new QLabel(ui::qt::toQString(survey->categorias()[c].desCategoria), row);
        label->setFixedSize(160, 60);
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        label->setStyleSheet(gradient);
        rowLayout->addWidget(label, 0, Qt::AlignVCenter);
        auto* questions = new QVBoxLayout();
        std::vector<QPushButton*> switches;
        for (std::size_t q = 0; q < survey->preguntas()[c].size(); ++q) {
            auto* line = new QHBoxLayout();
            auto* text = new QLabel(ui::qt::toQString(survey->preguntas()[c][q].pregunta), row);
            text->setWordWrap(true);
            line->addWidget(text, 1);
            auto* sw = new QPushButton(row);
            sw->setCheckable(true);
            sw->setFixedSize(75, 30);
            sw->setStyleSheet(
                QStringLiteral("QPushButton { border-radius: 15px; border: 1px solid grey; } "
                               "QPushButton:checked { background: rgb(0, 102, 51); color: white; }"));
            const std::weak_ptr<ui::Screen> weak = screen();
            // The indices are copied, since the loop variables are gone by the time the switch is
            // toggled. The caption is not changed here: refresh() sets it from the screen's state.
            connect(sw, &QPushButton::toggled, sw, [weak, c, q](bool on) {
                if (const auto s = weak.lock())
                    static_cast<XoEncuesta&>(*s).cambioSeleccion(c, q, on);
            });
            line->addWidget(sw);
            questions->addLayout(line);
            switches.push_back(sw);
        }
        rowLayout->addLayout(questions, 1);
        rows_->addWidget(row);
        // One entry per category goes into both categoryRows_ and switches_, so index c means the
        // same category in both and in the screen's lists.
        categoryRows_.push_back(row);
        switches_.push_back(std::move(switches));
    }
    // Takes up spare height, so that a short survey's rows stay at the top.
    rows_->addStretch(1);
    scroll_->setWidget(content);
    layout->addWidget(scroll_, 1);
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { reportVisible(); });
}

void SurveyWidget::reportVisible() {
    auto* survey = surveyOf(screen());
    if (!survey || !scroll_)
        return;
    // The visible part in the content's coordinates, the same ones the rows' geometry uses.
    // Scrolled to 300 with a viewport 400 high, it covers y 300 to 699: a row starting at 680
    // counts as shown, one starting at 720 does not.
    const QRect viewport(QPoint(0, scroll_->verticalScrollBar()->value()), scroll_->viewport()->size());
    // A partly visible row is enough. A category is reported again whenever this runs with its row
    // in view, so categoryShown() gets repeated calls.
    for (std::size_t c = 0; c < categoryRows_.size(); ++c)
        if (categoryRows_[c]->geometry().intersects(viewport))
            survey->categoryShown(c);
}

void SurveyWidget::refresh() {
    ScreenView::refresh();
    auto* survey = surveyOf(screen());
    if (!survey)
        return;
    if (!built_ && survey->loaded()) {
        build();
        // Put off to the event loop, because the new rows have no final geometry until the layout
        // has run. With this as context, the call is dropped if the widget dies first.
        QTimer::singleShot(0, this, [this] { reportVisible(); });
    }
    if (title_)
        title_->setText(ui::qt::toQString(survey->title()));
    for (std::size_t c = 0; c < switches_.size(); ++c)
        for (std::size_t q = 0; q < switches_[c].size(); ++q) {
            auto* sw = switches_[c][q];
            const bool on = survey->switchOn(c, q);
            // Without the blocker setChecked() would emit toggled, and the screen's own state
            // would come back to it through cambioSeleccion() as if the user had chosen it.
            const QSignalBlocker block(sw);
            sw->setChecked(on);
            sw->setText(ui::qt::toQString(on ? survey_texts::kOn : survey_texts::kOff));
        }
}

void SurveyWidget::resizeEvent(QResizeEvent* event) {
    ScreenView::resizeEvent(event);
    // A new size can bring further rows into view without the scroll bar's value changing, so the
    // scroll connection alone would miss them.
    QTimer::singleShot(0, this, [this] { reportVisible(); });
}

void SurveyWidget::showEvent(QShowEvent* event) {
    ScreenView::showEvent(event);
    QTimer::singleShot(0, this, [this] { reportVisible(); });
}

}  // namespace app::actionsqt
