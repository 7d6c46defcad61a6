// The week agenda's widget: the title with the week's number and range, the arrows, "Terminado", the strip of
// day titles with the accompaniment badges, and under them the day grid in a vertical scroll area, with the list
// of unplanned activities on its left. The grid paints the hour rows and the blocks at the frames the controller
// gives; it computes nothing itself. Presses, moves and releases over the list and the grid become the agenda's
// drag intents (in this widget's coordinates, with the list's and the grid's place and scroll handed over first);
// a drag held past the grid's top or bottom edge scrolls the grid. The fades are the widget's own: the loading
// overlay's fade-out, a new week's grid and badges fading in, the blocks a drop refits and the floating block as it
// goes.
#pragma once

#include <QtCore/QEvent>
#include <QtCore/QObject>
#include <QtCore/QPointF>
#include <QtCore/QRectF>
#include <QtCore/QSizeF>
#include <QtCore/QTimer>
#include <QtCore/QTime>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QTimeEdit>
#include <QtWidgets/QWidget>

#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/activity/XoAccionesActividad.h"
#include "app/activity/XoDropFilter.h"
#include "app/activity/XoPopOverPendientes.h"
#include "platform/ui/qt/ScreenView.h"
#include "platform/ui/qt/TableWidget.h"
#include "platform/ui/qt/TapTargets.h"

class QGraphicsOpacityEffect;
class QPropertyAnimation;
class QVariantAnimation;

namespace app {
struct AgendaBlock;
class XoWeekCalendar;
struct AgendaLoadingOverlay;
}

namespace app::activityqt {

// Adds the agenda's widget to the view registry.
void registerActivityViews();

class DayGridWidget : public QWidget, public ui::qt::TapTargets {
  public:
    DayGridWidget(ui::ScreenPtr screen, QWidget* parent);
    QSize sizeHint() const override;
    // Follows the planner: the blocks a drop laid out anew fade out and back in.
    void sync();
    // The opacity the block is drawn at (below 1 while it fades back in).
    double blockOpacity(const std::u16string& activityId) const;
    // The blocks shown (a tap opens the activity's actions).
    std::vector<ui::qt::TapTarget> tapTargets() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    // The font size of a block's caption fitted to its room, fitted once: a fade repaints every shown block on each
    // of its frames, and a drag on each move.
    double captionSize(const AgendaBlock& block, const QRectF& room, double start);

    struct FittedCaption {
        std::u16string caption;
        QSizeF room;
        double start = 0;
        double size = 0;
    };

    ui::ScreenPtr screen_;
    std::unordered_map<std::u16string, FittedCaption> fitted_;  // by activity id
    int weeksShown_ = 0;  // the controller's count of weeks, as last followed
    int refits_ = 0;  // the planner's count of layouts, as last followed
    std::vector<std::u16string> fading_;
    QVariantAnimation* refitFade_ = nullptr;
};

// The floating block of a drag with its time bubble, over the whole agenda; mouse input passes through it. When
// the drag ends the block fades out on its way to where it went (the planner's GhostExit).
class DraggedBlockWidget : public QWidget {
  public:
    DraggedBlockWidget(ui::ScreenPtr screen, QWidget* parent);
    // Follows the planner: a floating block that went starts its way out.
    void sync();
    // Whether a floating block that went is still fading out.
    bool leaving() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    ui::ScreenPtr screen_;
    int exits_ = 0;  // the planner's count, as last followed
    QVariantAnimation* leave_ = nullptr;
};

// The loading overlay while a week is built (the controller's AgendaLoadingOverlay): a rounded grey box, over the
// whole agenda with its text or over the day grid; it fades out when the week is in place.
class LoadingOverlayWidget : public QWidget {
  public:
    explicit LoadingOverlayWidget(QWidget* parent);
    // Shows the overlay at once (stopping a fade-out).
    void showOverlay(const app::AgendaLoadingOverlay& overlay, const QRect& frame);
    // Fades a shown overlay out, then hides it.
    void fadeOut();
    bool fading() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString text_;
    qreal cornerRadius_ = 0;
    qreal borderWidth_ = 0;
    QColor border_;
    QColor background_;
    qreal textSize_ = 0;
    QGraphicsOpacityEffect* effect_ = nullptr;
    QPropertyAnimation* fade_ = nullptr;
};

// The actions popover of a tapped block: the partner's name, the account and type rows, a button per action and,
// while shown, the picker of the activity's end.
class ActionsPopoverWidget : public QFrame {
  public:
    ActionsPopoverWidget(ui::ScreenPtr screen, XoAccionesActividad* actions, QWidget* parent);
    XoAccionesActividad* actions() const { return actions_; }
    const std::vector<QPushButton*>& buttons() const { return buttons_; }
    QTimeEdit* picker() const { return picker_; }
    // Lays the content out again (the picker shown or hidden).
    void rebuild();

  private:
    void tapped(XoAccionesActividad::Button b);
    void picked(const QTime& time);

    ui::ScreenPtr screen_;
    XoAccionesActividad* actions_;
    std::vector<QPushButton*> buttons_;
    QTimeEdit* picker_ = nullptr;
};

// The address popover of a partner: its name as the title over five rows of titles and values.
class AddressPopoverWidget : public QFrame {
  public:
    AddressPopoverWidget(const XoPopOverPendientes& address, QWidget* parent);
    const XoPopOverPendientes* address() const { return address_; }
    QLabel* titleLabel() const { return title_; }
    const std::vector<QLabel*>& values() const { return values_; }

  private:
    const XoPopOverPendientes* address_;
    QLabel* title_ = nullptr;
    std::vector<QLabel*> values_;
};

// The filter popover of the list: a text field per criterion, the date segments, "Buscar" and "Limpiar Filtros".
class FilterPopoverWidget : public QFrame {
  public:
    FilterPopoverWidget(ui::ScreenPtr screen, XoDropFilter* filters, QWidget* parent);
    XoDropFilter* filters() const { return filters_; }
    // The field of a criterion's tag, and the buttons of the rows that act.
    QLineEdit* field(int tag) const;
    QPushButton* searchButton() const { return search_; }
    QPushButton* clearButton() const { return clear_; }

  private:
    void chosen(size_t row);

    ui::ScreenPtr screen_;
    XoDropFilter* filters_;
    std::vector<std::pair<int, QLineEdit*>> fields_;
    QPushButton* search_ = nullptr;
    QPushButton* clear_ = nullptr;
};

class WeekCalendarWidget : public ui::qt::ScreenView {
  public:
    WeekCalendarWidget(ui::ScreenPtr screen, QWidget* parent);
    void refresh() override;

    QLabel* titleLabel() const { return title_; }
    const std::vector<QLabel*>& dayLabels() const { return days_; }
    QPushButton* nextButton() const { return next_; }
    QPushButton* backButton() const { return back_; }
    QPushButton* closeButton() const { return close_; }
    DayGridWidget* grid() const { return grid_; }
    QScrollArea* gridScroll() const { return scroll_; }
    ui::qt::TableWidget* sourceTable() const { return source_; }
    DraggedBlockWidget* draggedBlock() const { return dragged_; }
    ActionsPopoverWidget* actionsPopover() const { return popover_; }
    AddressPopoverWidget* addressPopover() const { return address_; }
    FilterPopoverWidget* filterPopover() const { return filter_; }
    QPushButton* filtersButton() const { return filtersButton_; }
    QLabel* pendingLabel() const { return pending_; }
    LoadingOverlayWidget* loadingOverlay() const { return overlay_; }

    // Points a held drag scrolls by, each tick of the auto-scroll, and how close to an edge it starts.
    static constexpr int kAutoScrollStep = 21;
    static constexpr int kAutoScrollMs = 40;
    static constexpr int kAutoScrollMargin = 20;

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void updateViewport();
    // Closes the popovers the agenda shows; false when it shows none.
    bool closePopovers();
    void pointerEvent(QWidget* from, QEvent* event);
    void autoScroll();
    void syncPopover();
    void syncOverlay(const XoWeekCalendar& agenda);

    QLabel* sourceTitle_ = nullptr;
    ui::qt::TableWidget* source_ = nullptr;
    DraggedBlockWidget* dragged_ = nullptr;
    ActionsPopoverWidget* popover_ = nullptr;
    AddressPopoverWidget* address_ = nullptr;
    FilterPopoverWidget* filter_ = nullptr;
    QPushButton* filtersButton_ = nullptr;
    QLabel* pending_ = nullptr;
    LoadingOverlayWidget* overlay_ = nullptr;
    int weeksShown_ = 0;  // the controller's count when the grid last faded in
    QTimer autoScroll_;
    QPointF lastPoint_;
    std::optional<QPointF> pressPoint_;
    bool morningShown_ = false;

    QLabel* title_ = nullptr;
    std::vector<QLabel*> days_;
    std::vector<QLabel*> badges_;
    QPushButton* next_ = nullptr;
    QPushButton* back_ = nullptr;
    QPushButton* close_ = nullptr;
    QPushButton* create_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    DayGridWidget* grid_ = nullptr;
};

}  // namespace app::activityqt
