/*
 * Shows the front page and the restart cover as widgets and saves an image of the page. The view
 * registry creates the widgets from their screens. On refresh the page widget reads its
 * DetailViewController, creates the banner, tabs and statistics containers once the page has them,
 * and then brings the existing ones into line. The navigation bar is no widget of its own but is
 * painted by hand above the content area. Child widgets are held through QPointer, so one
 * destroyed elsewhere reads as null.
 */
#include "app/shell/qt/FrontPageViews.h"

#include <QtCore/QPropertyAnimation>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGraphicsDropShadowEffect>
#include <QtWidgets/QLabel>

#include "app/shell/DetailViewController.h"
#include "app/shell/XoColorSelector.h"
#include "app/shell/XoStatusConnect.h"
#include "platform/files/ApplicationHome.h"
#include "platform/ui/qt/ImageCatalogue.h"
#include "platform/ui/qt/QtConvert.h"
#include "platform/ui/qt/ViewRegistry.h"

namespace app::shellqt {

using ui::qt::toQColor;
using ui::qt::toQFont;
using ui::qt::toQRect;
using ui::qt::toQString;

namespace {

// Rounds to whole pixels, since widget geometry takes integers.
QRect frameOf(const ui::Rect& r) {
    return toQRect(r).toRect();
}

}  // namespace

void registerFrontPageViews() {
    ui::qt::ViewRegistry::add(DetailViewController::kClassName,
                              [](const ui::ScreenPtr& s, QWidget* parent) { return new FrontPageWidget(s, parent); });
    ui::qt::ViewRegistry::add(XoRestartCover::kClassName, [](const ui::ScreenPtr& s, QWidget* parent) {
        return new RestartCoverWidget(s, parent);
    });
}

// Front page ------------------------------------------------------------------------------------------------------

FrontPageWidget::FrontPageWidget(ui::ScreenPtr screen, QWidget* parent) : ScreenView(std::move(screen), parent) {
    setObjectName(QStringLiteral("frontPage"));
    // A drag up or down anywhere over the page is the panel's swipe: over the alert tabs and their cards too,
    // while the status table's buttons and the cards keep their taps.
    takeSwipesOverChildren();
    content_ = new QWidget(this);
    content_->setObjectName(QStringLiteral("frontPageContent"));
    conexion_ = new QLabel(content_);
    conexion_->setObjectName(QStringLiteral("conexion"));
    conexion_->setGeometry(20, 610, 300, 30);
    conexion_->setFont(toQFont(XoColorSelector::fontForTextWithSize(15)));
    // Places the content area at once, before the first real resize. The handler does not use its
    // event, so null is fine here; refresh comes after it because the tabs take their size from
    // the content area.
    resizeEvent(nullptr);
    refresh();
}

// Null when the screen is of another class. Callers test for it, except syncContainers, which
// refresh calls after its own test.
DetailViewController* FrontPageWidget::page() const {
    return dynamic_cast<DetailViewController*>(screen().get());
}

void FrontPageWidget::resizeEvent(QResizeEvent*) {
    // A widget 768 high gives a content area of 724 starting at y 44. Below 44 the height stays at
    // 0 instead of going negative.
    if (content_)
        content_->setGeometry(0, kNavigationBarHeight, width(), std::max(0, height() - kNavigationBarHeight));
    if (tabs_)
        tabs_->setGeometry(content_->rect());
}

void FrontPageWidget::refresh() {
    ScreenView::refresh();
    auto* p = page();
    if (!p || !content_)
        return;
    // Created once and then kept: later refreshes find banner_ set and pass over this block.
    if (p->statusConnect() && !banner_) {
        banner_ = ui::qt::ViewRegistry::create(p->statusConnect(), content_);
        banner_->setObjectName(QStringLiteral("statusConnect"));
        banner_->setGeometry(frameOf(DetailViewController::kBannerFrame));
        // A child added to a parent that is already visible stays hidden until it is shown
        // explicitly.
        banner_->show();
    }
    if (!tabs_ && p->tabs()) {
        if (const auto view = p->tabs()->view()) {
            // The tab bar and its list lie under the banner and the statistics panel.
            tabs_ = ui::qt::ViewRegistry::create(view, content_);
            tabs_->setObjectName(QStringLiteral("frontPageTabs"));
            tabs_->setGeometry(content_->rect());
            // The tabs may arrive after the banner or a container, so they are moved to the bottom
            // of the stack and do not cover them.
            tabs_->lower();
            tabs_->show();
        }
    }
    conexion_->setText(toQString(p->connectionLabel()));
    syncContainers();
    update();
}

// Brings the shown containers into line with the page's list, matched by id: those no longer
// listed are removed, new ones are built, and the rest are moved or updated. The pointers in the
// map lead into the page's list and serve for this call only.
void FrontPageWidget::syncContainers() {
    auto* p = page();
    std::map<int, const DetailViewController::StatsContainer*> wanted;
    for (const auto& c : p->statsContainers())
        wanted[c.id] = &c;
    for (auto it = containers_.begin(); it != containers_.end();) {
        if (!wanted.count(it->first)) {
            if (it->second.frame)
                it->second.frame->deleteLater();
            // Erasing invalidates the iterator, so the loop continues from the one erase returns
            // and advances by itself only when nothing was removed.
            it = containers_.erase(it);
        } else {
            ++it;
        }
    }
    for (const auto& [id, model] : wanted) {
        // A new id gets an empty entry here, whose null frame leads to the building below.
        auto& shown = containers_[id];
        if (!shown.frame) {
            auto* frame = new QFrame(content_);
            frame->setObjectName(QStringLiteral("stats"));
            frame->setProperty("tag", static_cast<qlonglong>(model->tag));
            // The platform's textured scroll-view background and a hairline black border.
            frame->setStyleSheet(
                QStringLiteral("QFrame#stats { background: #d5d8dc; border: 1px solid rgba(0, 0, 0, 0.2); }"));
            frame->setGeometry(frameOf(model->startFrame));
            frame->show();
            shown.frame = frame;
        }
        // Each new end frame starts one animation from where the page says it starts.
        const QRect target = frameOf(model->frame);
        // Refresh can run many times with an unchanged model; without this comparison the
        // animation would jump back to the start frame each time.
        if (!shown.target || *shown.target != target) {
            shown.target = target;
            // The frame is the animation's parent, so removing a container in mid-movement also
            // ends its animation.
            auto* animation = new QPropertyAnimation(shown.frame, "geometry", shown.frame);
            animation->setDuration(static_cast<int>(DetailViewController::kStatsSeconds * 1000));
            animation->setStartValue(frameOf(model->startFrame));
            animation->setEndValue(target);
            animation->start(QAbstractAnimation::DeleteWhenStopped);
        }
        // The table may come in a later refresh than its container, once the page gives a frame
        // for it and the status panel exists. Its frame is relative to the container, so it moves
        // along with the animation.
        if (model->tableFrame && !shown.table && p->statusPanel()) {
            auto* table = ui::qt::ViewRegistry::create(p->statusPanel()->view(), shown.frame);
            table->setObjectName(QStringLiteral("statusTable"));
            table->setGeometry(frameOf(*model->tableFrame));
            auto* shadow = new QGraphicsDropShadowEffect(table);
            shadow->setColor(QColor(0, 0, 0, 64));
            shadow->setOffset(1, 0);
            shadow->setBlurRadius(5);
            // The table takes ownership of the shadow.
            table->setGraphicsEffect(shadow);
            table->show();
            shown.table = table;
        }
        if (shown.table)
            shown.table->setVisible(!model->contentsHidden);
    }
}

std::vector<QFrame*> FrontPageWidget::statsContainers() const {
    std::vector<QFrame*> out;
    // The map is sorted by id, so the frames come out in ascending id order.
    for (const auto& [id, c] : containers_)
        if (c.frame)
            out.push_back(c.frame);
    return out;
}

ui::qt::ScreenView* FrontPageWidget::statusTableIn(QFrame* container) const {
    for (const auto& [id, c] : containers_)
        if (c.frame == container)
            return c.table;
    return nullptr;
}

void FrontPageWidget::paintEvent(QPaintEvent*) {
    auto* p = page();
    QPainter painter(this);
    // Without a page, this grey is all that is painted.
    painter.fillRect(rect(), QColor(240, 240, 240));
    if (!p)
        return;
    const QRect bar(0, 0, width(), kNavigationBarHeight);
    painter.fillRect(bar, toQColor(p->navigationBarTint().value_or(XoColor::greenBalmorid())));
    if (p->titleImage()) {
        const auto size = DetailViewController::kLogoSize;
        // Centres the logo in the bar: in a page 1024 wide, a logo 200 wide starts at x 412. The
        // title text is drawn only when there is no image.
        const QRectF logo((width() - size.width) / 2.0, (kNavigationBarHeight - size.height) / 2.0, size.width,
                          size.height);
        ui::qt::ImageCatalogue::draw(painter, *p->titleImage(), logo, ui::ImageFill::stretch);
    } else if (!p->title().empty()) {
        QFont font = toQFont(XoColorSelector::fontForTextWithSize(20));
        font.setBold(true);
        painter.setFont(font);
        // White reads on the first edition's dark green only.
        painter.setPen(toQColor(XoColorSelector::colorForTextOnTitles()));
        painter.drawText(bar, Qt::AlignCenter, toQString(p->title()));
    }
    if (p->rightButtonTitle()) {
        painter.setFont(toQFont(XoColorSelector::fontForTextWithSize(16)));
        painter.setPen(toQColor(XoColorSelector::colorForTextOnTitles()));
        // The rectangle ends 12 pixels before the right edge, which keeps the right-aligned title
        // off the border.
        painter.drawText(bar.adjusted(0, 0, -12, 0), Qt::AlignRight | Qt::AlignVCenter,
                         toQString(*p->rightButtonTitle()));
    }
}

// Restart cover ---------------------------------------------------------------------------------------------------

RestartCoverWidget::RestartCoverWidget(ui::ScreenPtr screen, QWidget* parent) : ScreenView(std::move(screen), parent) {
    setObjectName(QStringLiteral("restartCover"));
    setAttribute(Qt::WA_TranslucentBackground);
}

void RestartCoverWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The alpha is a fraction and QColor wants 0 to 255; the product is cut, so 0.5 gives 127.
    painter.fillRect(frameOf(XoRestartCover::kFrame), QColor(0, 0, 0, static_cast<int>(XoRestartCover::kAlpha * 255)));
    painter.setPen(Qt::white);
    painter.setFont(toQFont(XoColorSelector::fontForTextWithSize(18)));
    painter.drawText(frameOf(XoRestartCover::kLabel), Qt::AlignCenter, toQString(XoRestartCover::kText));
}

// Screenshot ------------------------------------------------------------------------------------------------------

std::filesystem::path frontPageScreenshotPath() {
    return platform::ApplicationHome::root() / "front-page.png";
}

bool runsOffscreen() {
    // The name is that of Qt's platform plugin, so it is known once the application object exists.
    return QGuiApplication::platformName() == QStringLiteral("offscreen");
}

void writeScreenshotOnFirstAppearance(DetailViewController& page, QWidget* window, std::filesystem::path file,
                                      std::function<void(const std::filesystem::path&)> written, double delaySeconds) {
    QPointer<QWidget> target = window;
    // The page can appear many times. The flag lives in the stored closure and lets only the first
    // appearance take the image.
    page.setAppearedObserver([target, file = std::move(file), written = std::move(written), delaySeconds,
                              done = false](DetailViewController&) mutable {
        if (done)
            return;
        done = true;
        if (!target)
            return;
        // A window that goes before the delay takes the timer with it.
        QTimer::singleShot(static_cast<int>(delaySeconds * 1000), target.data(), [target, file, written] {
            // With an error code, a folder that cannot be made does not throw inside the timer.
            // Saving then fails and the callback gets an empty path.
            std::error_code ec;
            std::filesystem::create_directories(file.parent_path(), ec);
            const bool saved = target && target->grab().save(QString::fromStdString(file.string()), "PNG");
            if (written)
                written(saved ? file : std::filesystem::path());
        });
    });
}

}  // namespace app::shellqt
