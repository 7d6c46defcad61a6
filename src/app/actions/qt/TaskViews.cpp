/*
 * Provides the widgets for the task sheet, the notice sheet and the questionnaire's page form, and
 * registers them by screen class. Their handlers look the screen up at click time and call it; the
 * screen's new state comes back through refresh(). The task sheet and the page form rebuild their
 * changing buttons on refresh, while the notice sheet makes its buttons once in the constructor.
 * The task sheet also swaps its header and comment for an embedded survey view, created through
 * the same registry. Both sheets paint their ground and bar with a shared helper, beneath child
 * widgets placed at fixed positions.
 */
#include "app/actions/qt/TaskViews.h"

#include <QtCore/QRect>
#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtGui/QPainter>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#include <utility>

#include "app/actions/XoAvisoList.h"
#include "app/actions/XoTCuestionario.h"
#include "app/actions/XoTareaList.h"
#include "app/actions/qt/AlertViews.h"
#include "app/shell/XoColorSelector.h"
#include "platform/ui/qt/QtConvert.h"
#include "platform/ui/qt/TableWidget.h"
#include "platform/ui/qt/TextFieldWidget.h"
#include "platform/ui/qt/ViewRegistry.h"

namespace app::actionsqt {

namespace {

QRect taskFrameOf(const ui::Rect& r) {
    // toRect() rounds to the nearest whole pixel, so a coordinate of 12.7 becomes 13.
    return ui::qt::toQRect(r).toRect();
}

QLabel* sheetTitle(QWidget* parent) {
    auto* title = new QLabel(parent);
    title->setObjectName(QStringLiteral("sheetTitle"));
    title->setAlignment(Qt::AlignCenter);
    // On the sheet's bar of the edition's title colour: white reads on the first edition's dark green only.
    title->setStyleSheet(QStringLiteral("QLabel { color: %1; background: transparent; }")
                             .arg(ui::qt::toQColor(XoColorSelector::colorForTextOnTitles()).name()));
    title->setFont(ui::qt::toQFont(XoColorSelector::fontForTextWithSize(17)));
    title->setGeometry(110, 5, 560, 45);
    return title;
}

QPushButton* flatButton(const QString& title, QWidget* parent, int fontSize = 17) {
    auto* b = new QPushButton(title, parent);
    b->setStyleSheet(flatButtonStyle(false));
    b->setFont(ui::qt::toQFont(XoColorSelector::fontForTextWithSize(fontSize)));
    return b;
}

// The sheets' grey ground and green bar.
void paintSheet(QWidget& w, const ui::Rect& bar) {
    QPainter p(&w);
    // The ground goes first, as it covers the whole widget and would wipe out the bar. The painter
    // has no brush set, so drawRect() below adds just the black outline.
    p.fillRect(w.rect(), QColor(235, 235, 235));
    const QRect r = taskFrameOf(bar);
    p.fillRect(r, ui::qt::toQColor(XoColor::greenBalmorid()));
    p.setPen(Qt::black);
    p.drawRect(r);
}

// The flat section title over a comment box.
QLabel* commentTitle(QWidget* parent, const ui::Rect& frame) {
    auto* l = new QLabel(QStringLiteral("Comentario"), parent);
    l->setAlignment(Qt::AlignCenter);
    // HexArgb keeps the background's alpha in the style sheet; the plain name() used for the text
    // colour gives red, green and blue alone.
    l->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; }")
                         .arg(ui::qt::toQColor(XoColorSelector::colorForTextOnTitles()).name(),
                              ui::qt::toQColor(XoColorSelector::colorForTitles()).name(QColor::HexArgb)));
    l->setFont(ui::qt::toQFont(XoColorSelector::fontForTextWithSize(17)));
    l->setGeometry(taskFrameOf(frame));
    return l;
}

}  // namespace

// The factories return raw pointers; the Qt parent passed in owns the widgets.
void registerTaskViews() {
    ui::qt::ViewRegistry::add(XoTareaDetail::kClassName,
                              [](const ui::ScreenPtr& s, QWidget* parent) { return new TaskDetailWidget(s, parent); });
    ui::qt::ViewRegistry::add(XoAvisoDetail::kClassName, [](const ui::ScreenPtr& s, QWidget* parent) {
        return new NoticeDetailWidget(s, parent);
    });
    ui::qt::ViewRegistry::add(XoTPreguntas::kClassName, [](const ui::ScreenPtr& s, QWidget* parent) {
        return new QuestionPagesWidget(s, parent);
    });
}

// Task sheet -------------------------------------------------------------------------------------------------------

TaskDetailWidget::TaskDetailWidget(ui::ScreenPtr screen, QWidget* parent) : ScreenView(std::move(screen), parent) {
    setObjectName(QStringLiteral("taskDetail"));
    // The parameter was moved into the base class, so the screen has to be read back with
    // this->screen(). A bare screen here would name the emptied parameter.
    auto* detail = dynamic_cast<XoTareaDetail*>(this->screen().get());
    title_ = sheetTitle(this);
    back_ = flatButton(QStringLiteral("Atrás"), this, 15);
    back_->setGeometry(12, 12, 80, 30);
    QObject::connect(back_, &QPushButton::clicked, this, [this] {
        if (auto* d = dynamic_cast<XoTareaDetail*>(this->screen().get()))
            d->backAction();
    });
    // For a screen of another class the header, comment title and comment box stay null, hence the
    // tests on them in refresh().
    if (detail) {
        header_ = ui::qt::ViewRegistry::create(detail->headerTable(), this);
        // The header table starts at the frame's top left corner but ends 120 pixels above its
        // bottom edge.
        header_->setGeometry(taskFrameOf(XoHTarea::kFrame).adjusted(0, 0, 0, -120));
        commentTitle_ = commentTitle(this, XoTareaDetail::kCommentTitleFrame);
        comment_ = new ui::qt::TextFieldWidget(this->screen(), detail->commentField(), this);
        comment_->setGeometry(taskFrameOf(XoTareaDetail::kCommentFrame));
    }
    // Comes last, because refresh() uses title_ without a test and sets the visibility of the
    // children made above.
    refresh();
}

void TaskDetailWidget::refresh() {
    ScreenView::refresh();
    auto* d = dynamic_cast<XoTareaDetail*>(screen().get());
    if (!d)
        return;
    title_->setText(ui::qt::toQString(d->title()));
    // deleteLater() keeps a button alive until control is back in the event loop, so a refresh set
    // off by its own click does not destroy it while it is still emitting. The list is cleared at
    // once, so the accessor returns just the new buttons.
    for (auto* b : toolbar_)
        b->deleteLater();
    toolbar_.clear();
    // Items are right-aligned in steps of 100 pixels. With the bar's right edge at R, two items
    // start at R - 205 and R - 105; being 95 wide, the last one ends at R - 10.
    double x = XoTareaDetail::kBarFrame.origin.x + XoTareaDetail::kBarFrame.size.width - 5 -
               100.0 * static_cast<double>(d->toolbarItems().size());
    for (const auto& item : d->toolbarItems()) {
        auto* b = flatButton(ui::qt::toQString(item), this, 13);
        b->setObjectName(QStringLiteral("toolbarItem"));
        b->setGeometry(static_cast<int>(x), 12, 95, 30);
        // The item's text decides where it leads: this exact title opens the activity, and any
        // other goes to navigateToPdv(). Changing the title in the screen means changing it here
        // too.
        const bool activity = item == u"Ver Actividad";
        QObject::connect(b, &QPushButton::clicked, this, [this, activity] {
            if (auto* detail = dynamic_cast<XoTareaDetail*>(this->screen().get())) {
                if (activity)
                    detail->navigateToACTVT();
                else
                    detail->navigateToPdv();
            }
        });
        // A child added to a parent that is already visible stays hidden until it is shown
        // explicitly.
        b->show();
        toolbar_.push_back(b);
        x += 100;
    }
    for (auto* b : buttons_)
        b->deleteLater();
    buttons_.clear();
    for (const auto& model : d->buttons()) {
        auto* b = flatButton(ui::qt::toQString(model.title), this);
        b->setObjectName(QStringLiteral("footButton"));
        b->setGeometry(taskFrameOf(model.frame));
        const int tag = model.tag;
        // Captured with the tag, because the same tag means different things in the two modes. The
        // pair stays consistent, as the next refresh() replaces the button together with its
        // handler.
        const bool questionnaire = d->questionnaireShown();
        QObject::connect(b, &QPushButton::clicked, this, [this, tag, questionnaire] {
            auto* detail = dynamic_cast<XoTareaDetail*>(this->screen().get());
            if (!detail)
                return;
            // Before the questionnaire is shown the tag is passed on as the task's new state.
            // Afterwards tag 0 finishes the questionnaire and other tags switch its view.
            if (!questionnaire)
                detail->cambiarEstadoTarea(tag);
            else if (tag == 0)
                detail->finalizarCuestionario();
            else
                detail->alternarVista();
        });
        b->show();
        buttons_.push_back(b);
    }
    const bool survey = d->questionnaireShown();
    if (header_)
        header_->setVisible(!survey);
    if (comment_) {
        comment_->setVisible(!survey);
        comment_->setModel(d->commentField());
    }
    if (commentTitle_)
        commentTitle_->setVisible(!survey);
    const auto shown = d->surveyScreen();
    // The screens are compared by identity, so a refresh with the same survey keeps the embedded
    // widget and what the user is doing in it. A different or null screen removes the old widget.
    if (shown.get() != shownSurvey_) {
        if (survey_)
            survey_->deleteLater();
        // Kept for comparison and not dereferenced. When no survey follows, survey_ is not reset
        // here: as a QPointer it becomes null by itself once the old widget is deleted.
        shownSurvey_ = shown.get();
        if (shown) {
            survey_ = ui::qt::ViewRegistry::create(shown, this);
            survey_->setGeometry(taskFrameOf(XoTareaDetail::kSurveyFrame));
            survey_->show();
        }
    }
    update();
}

void TaskDetailWidget::paintEvent(QPaintEvent*) {
    paintSheet(*this, XoTareaDetail::kBarFrame);
}

// Notice sheet -----------------------------------------------------------------------------------------------------

NoticeDetailWidget::NoticeDetailWidget(ui::ScreenPtr screen, QWidget* parent)
    : ScreenView(std::move(screen), parent) {
    setObjectName(QStringLiteral("noticeDetail"));
    auto* detail = dynamic_cast<XoAvisoDetail*>(this->screen().get());
    title_ = sheetTitle(this);
    back_ = flatButton(QStringLiteral("Atrás"), this, 15);
    back_->setGeometry(12, 12, 80, 30);
    QObject::connect(back_, &QPushButton::clicked, this, [this] {
        if (auto* d = dynamic_cast<XoAvisoDetail*>(this->screen().get()))
            d->backAction();
    });
    if (detail) {
        // Placed like the task sheet's header, but cut 220 pixels short at the bottom.
        header_ = ui::qt::ViewRegistry::create(detail->headerTable(), this);
        header_->setGeometry(taskFrameOf(XoHAviso::kFrame).adjusted(0, 0, 0, -220));
        commentTitle(this, XoAvisoDetail::kCommentTitleFrame);
        comment_ = new ui::qt::TextFieldWidget(this->screen(), detail->commentField(), this);
        comment_->setGeometry(taskFrameOf(XoAvisoDetail::kCommentFrame));
        // These buttons are made once. The notice's refresh() renews just the title, so a change
        // in the model's titles or frames would not reach them.
        for (const auto& model : detail->buttons()) {
            auto* b = flatButton(ui::qt::toQString(model.title), this);
            b->setObjectName(QStringLiteral("decisionButton"));
            b->setGeometry(taskFrameOf(model.frame));
            // The tag is copied because model is a reference into the loop and must not be used by
            // a later click.
            const int tag = model.tag;
            QObject::connect(b, &QPushButton::clicked, this, [this, tag] {
                if (auto* d = dynamic_cast<XoAvisoDetail*>(this->screen().get()))
                    d->cambiarDecisionAviso(tag);
            });
            buttons_.push_back(b);
        }
    }
    refresh();
}

void NoticeDetailWidget::refresh() {
    ScreenView::refresh();
    if (auto* d = dynamic_cast<XoAvisoDetail*>(screen().get()))
        title_->setText(ui::qt::toQString(d->title()));
}

void NoticeDetailWidget::paintEvent(QPaintEvent*) {
    paintSheet(*this, XoAvisoDetail::kBarFrame);
}

// Page form --------------------------------------------------------------------------------------------------------

QuestionPagesWidget::QuestionPagesWidget(ui::ScreenPtr screen, QWidget* parent)
    : ScreenView(std::move(screen), parent) {
    setObjectName(QStringLiteral("questionPages"));
    // The table shows the same screen as this form and not one of its own, so refresh() has to be
    // passed on to it.
    questions_ = new ui::qt::TableWidget(this->screen(), this);
    questions_->setGeometry(200, 18, 740, 450);
    refresh();
}

void QuestionPagesWidget::refresh() {
    ScreenView::refresh();
    auto* p = dynamic_cast<XoTPreguntas*>(screen().get());
    if (!p)
        return;
    // The column is rebuilt on each refresh, since both the titles and the selection may have
    // changed. Deletion is deferred because cambioCategoria() is called from inside one of these
    // buttons' clicks.
    for (auto* b : categories_)
        b->deleteLater();
    categories_.clear();
    const auto titles = p->categoryTitles();
    for (int i = 0; i < static_cast<int>(titles.size()); ++i) {
        auto* b = flatButton(ui::qt::toQString(titles[static_cast<size_t>(i)]), this, 15);
        b->setObjectName(QStringLiteral("categoryButton"));
        // Buttons are 70 high in steps of 80, which leaves gaps of 10: the third one (i = 2) spans
        // y 178 to 247.
        b->setGeometry(15, 18 + 80 * i, 160, 70);
        // The selected category is drawn highlighted and disabled, so clicking it cannot select it
        // again.
        b->setEnabled(i != p->catSeleccionada());
        b->setStyleSheet(flatButtonStyle(i == p->catSeleccionada()));
        QObject::connect(b, &QPushButton::clicked, this, [this, i] {
            if (auto* pages = dynamic_cast<XoTPreguntas*>(this->screen().get()))
                pages->cambioCategoria(i);
        });
        b->show();
        categories_.push_back(b);
    }
    questions_->refresh();
}

}  // namespace app::actionsqt
