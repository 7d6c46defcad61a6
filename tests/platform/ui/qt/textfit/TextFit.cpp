#include "platform/ui/qt/textfit/TextFit.h"

#include <QtCore/QRegularExpression>
#include <QtGui/QColor>
#include <QtGui/QFontMetrics>
#include <QtGui/QImage>
#include <QtGui/QFontMetricsF>
#include <QtGui/QTextBlock>
#include <QtGui/QTextDocument>
#include <QtGui/QTextLayout>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QAbstractScrollArea>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleOption>
#include <QtWidgets/QTextEdit>
#include <QtWidgets/QToolButton>

#include <cxxabi.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <typeinfo>

#include "platform/ui/qt/CardListWidget.h"
#include "platform/ui/qt/DrawnTexts.h"

namespace testsupport::textfit {
namespace {

// Rounding of the toolkit's metrics: a text a point wider or taller than its box shows whole.
constexpr int kSlack = 1;
// Glyphs keep a little of the font's height free (the leading above the accents): a line two points taller than
// its box loses no ink.
constexpr int kHeightSlack = 2;
// The least overlap that a person sees as one text on another.
constexpr int kOverlap = 2;
const QString kDrawnText = QStringLiteral("texto dibujado");
const QString kDrawnIcon = QStringLiteral("icono dibujado");

QString className(const QWidget* w) {
    if (!w)
        return QStringLiteral("?");
    const char* mangled = typeid(*w).name();
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    QString out = QString::fromLatin1(status == 0 && name ? name.get() : mangled);
    if (!w->objectName().isEmpty())
        out += QStringLiteral(" \"") + w->objectName() + QStringLiteral("\"");
    return out;
}

QString rectText(const QRect& r) {
    return QString(QStringLiteral("%1,%2 %3x%4")).arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

QSize ceilSize(const QSizeF& s) {
    return {static_cast<int>(std::ceil(s.width() - 0.01)), static_cast<int>(std::ceil(s.height() - 0.01))};
}

// The size of `lines` set in `font`, one under the other.
QSize linesSize(const QStringList& lines, const QFont& font) {
    const QFontMetricsF fm(font);
    double width = 0;
    for (const auto& line : lines)
        width = std::max(width, fm.horizontalAdvance(line));
    const double height = fm.height() + fm.lineSpacing() * static_cast<double>(std::max<qsizetype>(0, lines.size() - 1));
    return ceilSize({width, height});
}

QRect aligned(const QWidget* w, int alignment, const QSize& need, const QRect& box) {
    const auto dir = w->layoutDirection();
    return QStyle::alignedRect(dir, QStyle::visualAlignment(dir, Qt::Alignment(alignment)), need, box);
}

// A text with letters on it, not only blanks.
bool readable(const QString& text) { return !text.trimmed().isEmpty(); }

// A plain text box's document counts its height in lines: its size in points is that of its laid-out blocks.
QSizeF plainTextSize(const QPlainTextEdit* edit) {
    const QTextDocument* doc = edit->document();
    const double margin = doc->documentMargin();
    double height = 2 * margin;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        if (const QTextLayout* layout = b.layout())
            height += layout->boundingRect().height();
    return {doc->size().width(), height};
}

// The text without its cut mark and line breaks, to tell a cut text from one only wrapped.
QString letters(QString text) {
    text.remove(QChar(0x2026));
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    return text;
}

// A widget that paints its own ground over what lies under it. A style sheet with a clear ground (a comment box
// over its row) lets what lies under it show.
bool paintsGround(const QWidget* c) {
    const QString sheet = c->styleSheet();
    return c->autoFillBackground() || c->testAttribute(Qt::WA_OpaquePaintEvent) ||
           (c->testAttribute(Qt::WA_StyledBackground) && sheet.contains(QStringLiteral("background")) &&
            !sheet.contains(QStringLiteral("transparent")));
}

// A child that paints its own ground over what its parent drew there (a bar laid over a header).
bool coveredByChild(const QWidget* w, const QRect& local) {
    for (auto* o : w->children()) {
        auto* c = qobject_cast<QWidget*>(o);
        if (!c || c->isHidden() || c->isWindow())
            continue;
        if (paintsGround(c) && c->geometry().contains(local))
            return true;
    }
    return false;
}

// Whether `top` is painted over `other`: their branches under the nearest common parent, in stacking order.
bool stackedAbove(const QWidget* top, const QWidget* other) {
    std::vector<const QWidget*> chain;
    for (const QWidget* w = top; w; w = w->parentWidget())
        chain.push_back(w);
    for (const QWidget* b = other; b; b = b->parentWidget()) {
        const QWidget* parent = b->parentWidget();
        const auto at = std::find(chain.begin(), chain.end(), parent);
        if (at == chain.end())
            continue;
        if (at == chain.begin())
            return false;  // `other` lies inside `top`
        const QWidget* branch = *(at - 1);
        if (branch == b)
            return false;
        const auto& children = parent->children();
        return children.indexOf(branch) > children.indexOf(b);
    }
    return false;
}

struct Collector {
    QWidget* scope;
    std::vector<ShownText> out;

    // What the widget's parents leave in view (a scroll area's viewport excepted: it scrolls, it does not cut), in
    // the scope's coordinates; false when the widget is out of view.
    struct View {
        QRect fault;     // the edges that cut a text
        QRect scrolled;  // what is in view now, a scroll area's viewport included
        QWidget* clipper = nullptr;
    };
    // `sideways`: the widget scrolls what it draws sideways itself (a row of cards).
    View viewOf(QWidget* w, bool sideways = false) const {
        View v;
        v.fault = QRect(w->mapTo(scope, QPoint()), w->size());
        v.scrolled = v.fault;
        v.clipper = w;
        // The outermost scroll area's viewport passed so far, and the axes along which it scrolls: its
        // content cut by it (or by a parent edge that lies past it) along those axes is only scrolled.
        QRect port;
        bool acrossScrolls = false, downScrolls = false;
        if (sideways) {
            constexpr int kFar = 1 << 20;
            port = v.fault;
            acrossScrolls = true;
            v.fault.setLeft(-kFar);
            v.fault.setRight(kFar);
        }
        for (QWidget* p = w == scope ? nullptr : w->parentWidget(); p; p = p->parentWidget()) {
            const QRect r(p == scope ? QPoint() : p->mapTo(scope, QPoint()), p->size());
            v.scrolled &= r;
            auto* area = p->parentWidget() ? qobject_cast<QAbstractScrollArea*>(p->parentWidget()) : nullptr;
            if (area && area->viewport() == p) {
                port = r;
                acrossScrolls = area->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
                downScrolls = area->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
            }
            QRect cut = v.fault & r;
            if (!port.isNull()) {
                if (acrossScrolls && r.left() <= port.left() && r.right() >= port.right()) {
                    cut.setLeft(v.fault.left());
                    cut.setRight(v.fault.right());
                }
                if (downScrolls && r.top() <= port.top() && r.bottom() >= port.bottom()) {
                    cut.setTop(v.fault.top());
                    cut.setBottom(v.fault.bottom());
                }
            }
            if (cut != v.fault) {
                v.fault = cut;
                v.clipper = p;
            }
            if (p == scope)
                break;
        }
        return v;
    }

    void add(QWidget* w, ShownText t, const QRect& localBox, const QRect& localInk, const View& v) {
        const QPoint at = w->mapTo(scope, QPoint());
        t.widget = w;
        t.box = localBox.translated(at);
        t.ink = localInk.translated(at);
        if (!t.ink.intersects(v.scrolled) && !t.box.intersects(v.scrolled))
            return;  // scrolled out of view
        t.visible = v.fault;
        t.inView = v.scrolled;
        t.clipper = v.clipper;
        out.push_back(std::move(t));
    }

    void icon(QWidget* w, const QRect& local, const View& v) {
        ShownText t;
        t.kind = QStringLiteral("icono");
        add(w, std::move(t), local, local, v);
    }

    // A label with a ground of its own (a counter's white box) hides what lies under it: a box texts keep out of.
    void ground(QLabel* l, const View& v) {
        const QString sheet = l->styleSheet();
        const bool painted = l->autoFillBackground() ||
                             (sheet.contains(QStringLiteral("background")) && !sheet.contains(QStringLiteral("transparent")));
        if (!painted)
            return;
        ShownText t;
        t.kind = QStringLiteral("fondo");
        add(l, std::move(t), l->rect(), l->rect(), v);
    }

    void label(QLabel* l, const View& v) {
        ground(l, v);
        const int m = l->margin();
        const QRect room = l->contentsRect().adjusted(m, m, -m, -m);
        if (!l->pixmap().isNull()) {
            const QSize size = l->hasScaledContents() ? room.size() : l->pixmap().deviceIndependentSize().toSize();
            icon(l, aligned(l, static_cast<int>(l->alignment()), size, room), v);
            return;
        }
        if (!readable(l->text()))
            return;
        QSize need;
        const bool rich = l->textFormat() == Qt::RichText ||
                          (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text()));
        if (rich) {
            QTextDocument doc;
            doc.setDefaultFont(l->font());
            doc.setDocumentMargin(0);
            doc.setHtml(l->text());
            if (l->wordWrap()) {
                doc.setTextWidth(room.width());
                need = ceilSize({doc.idealWidth(), doc.size().height()});
            } else {
                need = ceilSize(doc.size());
            }
        } else {
            const QFontMetrics fm(l->font());
            const int flags = static_cast<int>(l->alignment()) | (l->wordWrap() ? Qt::TextWordWrap : 0);
            need = fm.boundingRect(QRect(0, 0, l->wordWrap() ? room.width() : 1 << 20, 1 << 20), flags, l->text())
                       .size();
        }
        ShownText t;
        t.text = l->text();
        t.kind = QStringLiteral("etiqueta");
        t.need = need;
        add(l, std::move(t), room, aligned(l, static_cast<int>(l->alignment()), need, room), v);
    }

    void button(QAbstractButton* b, const View& v) {
        QString text = b->text();
        text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
        const bool hasIcon = !b->icon().isNull();
        QRect room;
        int alignment = Qt::AlignCenter;
        QSize iconSize = hasIcon ? b->iconSize() : QSize();
        if (auto* pb = qobject_cast<QPushButton*>(b)) {
            QStyleOptionButton opt;
            opt.initFrom(pb);
            opt.text = text;
            opt.icon = pb->icon();
            opt.iconSize = pb->iconSize();
            opt.features = pb->isFlat() ? QStyleOptionButton::Flat : QStyleOptionButton::None;
            room = pb->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, pb);
        } else if (auto* tb = qobject_cast<QToolButton*>(b)) {
            room = tb->rect().adjusted(3, 3, -3, -3);
            if (tb->toolButtonStyle() == Qt::ToolButtonIconOnly)
                text.clear();
            if (tb->toolButtonStyle() == Qt::ToolButtonTextOnly)
                iconSize = QSize();
        } else if (qobject_cast<QCheckBox*>(b) || qobject_cast<QRadioButton*>(b)) {
            QStyleOptionButton opt;
            opt.initFrom(b);
            const bool check = qobject_cast<QCheckBox*>(b) != nullptr;
            room = b->style()->subElementRect(check ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents,
                                              &opt, b);
            alignment = Qt::AlignLeft | Qt::AlignVCenter;
        } else {
            return;  // a button that paints itself: the kit records what it draws
        }
        if (!readable(text)) {
            if (hasIcon)
                icon(b, aligned(b, Qt::AlignCenter, iconSize.boundedTo(b->size()), b->rect()), v);
            return;
        }
        const QFontMetrics fm(b->font());
        QSize need(fm.horizontalAdvance(text), fm.height());
        if (iconSize.isValid() && !iconSize.isEmpty()) {
            need.rwidth() += iconSize.width() + 4;
            need.rheight() = std::max(need.height(), iconSize.height());
        }
        ShownText t;
        t.text = text;
        t.kind = QStringLiteral("botón");
        t.need = need;
        add(b, std::move(t), room, aligned(b, alignment, need, room), v);
    }

    void lineEdit(QLineEdit* e, const View& v) {
        const bool placeholder = e->text().isEmpty();
        const QString text = placeholder ? e->placeholderText() : e->text();
        if (!readable(text) || e->echoMode() != QLineEdit::Normal)
            return;
        QStyleOptionFrame opt;
        opt.initFrom(e);
        opt.rect = e->rect();
        opt.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e) : 0;
        const QMargins margins = e->textMargins();
        const QRect room = e->style()->subElementRect(QStyle::SE_LineEditContents, &opt, e) - margins;
        const QFontMetrics fm(e->font());
        QSize need(fm.horizontalAdvance(text), fm.height());
        // A typed text longer than its field scrolls in it; a placeholder or a shown value does not.
        if (!placeholder && !e->isReadOnly())
            need.setWidth(std::min(need.width(), room.width()));
        ShownText t;
        t.text = text;
        t.kind = QStringLiteral("campo");
        t.need = need;
        add(e, std::move(t), room, aligned(e, static_cast<int>(e->alignment()), need, room), v);
    }

    // A multi-line field: its text where it lies, for what it may overlap (it scrolls its own overflow).
    void textArea(QAbstractScrollArea* area, const QString& text, const QSizeF& documentSize, const View& v) {
        if (!readable(text))
            return;
        QWidget* port = area->viewport();
        const QRect room(port->mapTo(area, QPoint()), port->size());
        const QRect ink = QRect(room.topLeft(), ceilSize(documentSize)) & room;
        ShownText t;
        t.text = text;
        t.kind = QStringLiteral("campo");
        t.need = ink.size();
        add(area, std::move(t), room, ink, v);
    }

    void drawn(QWidget* w, const View& v) {
        for (const auto& d : ui::qt::DrawnTexts::of(w)) {
            if (d.icon) {
                ShownText t;
                t.kind = kDrawnIcon;
                add(w, std::move(t), d.box.toAlignedRect(), d.box.toAlignedRect(), v);
                continue;
            }
            if (!readable(d.text) && !readable(d.shown))
                continue;
            const QStringList lines = d.shown.split(u'\n');
            const QSize need = linesSize(lines, d.font);
            const QRect box = d.box.toAlignedRect();
            // A row of cards scrolls sideways inside its widget: a card cut by the widget's edge is scrolled.
            View here = v;
            if (dynamic_cast<ui::qt::CardListWidget*>(w)) {
                here = viewOf(w, true);
            } else if (!d.bounds.isNull()) {
                const QRect bounds = d.bounds.toAlignedRect().translated(w->mapTo(scope, QPoint()));
                if (!bounds.contains(here.fault)) {
                    here.fault &= bounds;
                    here.clipper = w;
                }
            }
            const QRect ink = aligned(w, d.alignment, need, box);
            if (coveredByChild(w, ink & box))
                continue;  // drawn, then covered: not shown
            ShownText t;
            t.text = d.text;
            t.kind = kDrawnText;
            t.need = need;
            t.cut = !d.mayElide && letters(d.shown) != letters(d.text);
            add(w, std::move(t), box, ink, here);
        }
    }

    // The widgets of the scope that hide what lies under them (a ground of their own, a scroll bar), each with
    // the part of it in view.
    std::vector<std::pair<QWidget*, QRect>> covers() const {
        std::vector<std::pair<QWidget*, QRect>> out;
        for (auto* w : scope->findChildren<QWidget*>()) {
            if (!w->isVisible() || w->isWindow() || !scope->isAncestorOf(w))
                continue;
            // A label's ground is checked as a box of its own ("fondo"); a scroll area's viewport lies under its
            // content.
            auto* l = qobject_cast<QLabel*>(w);
            if (l && (l->autoFillBackground() || l->styleSheet().contains(QStringLiteral("background"))))
                continue;
            auto* area = w->parentWidget() ? qobject_cast<QAbstractScrollArea*>(w->parentWidget()) : nullptr;
            if (area && area->viewport() == w)
                continue;
            if (!paintsGround(w) && !qobject_cast<QScrollBar*>(w))
                continue;
            const QRect shown = viewOf(w).scrolled;
            if (!shown.isEmpty())
                out.emplace_back(w, shown);
        }
        return out;
    }

    // Marks each text that a widget drawn above it hides in part, and drops those it hides whole (not shown).
    void markCovered() {
        const auto over = covers();
        std::vector<ShownText> kept;
        for (auto& t : out) {
            const QRect seen = t.ink & t.box & t.visible & t.inView;
            bool hidden = false;
            if (t.widget && !seen.isEmpty()) {
                for (const auto& [w, rect] : over) {
                    if (w == t.widget || w->isAncestorOf(t.widget))
                        continue;
                    if (!t.widget->isAncestorOf(w) && !stackedAbove(w, t.widget))
                        continue;
                    const QRect common = seen & rect;
                    if (common.width() <= kOverlap || common.height() <= kOverlap)
                        continue;
                    if (rect.contains(seen)) {
                        hidden = true;
                        break;
                    }
                    if (!t.coveredBy) {
                        t.coveredBy = w;
                        t.covered = common;
                    }
                }
            }
            if (!hidden)
                kept.push_back(std::move(t));
        }
        out = std::move(kept);
    }

    void collect() {
        std::vector<QWidget*> widgets{scope};
        for (auto* w : scope->findChildren<QWidget*>())
            widgets.push_back(w);
        for (QWidget* w : widgets) {
            // A widget owned through a non-widget object has no place in the scope.
            if (!w->isVisible() || (w != scope && !scope->isAncestorOf(w)))
                continue;
            const View v = viewOf(w);
            if (v.scrolled.isEmpty())
                continue;
            if (auto* l = qobject_cast<QLabel*>(w))
                label(l, v);
            else if (auto* b = qobject_cast<QAbstractButton*>(w))
                button(b, v);
            else if (auto* e = qobject_cast<QLineEdit*>(w))
                lineEdit(e, v);
            else if (auto* te = qobject_cast<QTextEdit*>(w))
                textArea(te, te->toPlainText().isEmpty() ? te->placeholderText() : te->toPlainText(),
                         te->document()->size(), v);
            else if (auto* pe = qobject_cast<QPlainTextEdit*>(w))
                textArea(pe, pe->toPlainText().isEmpty() ? pe->placeholderText() : pe->toPlainText(),
                         plainTextSize(pe), v);
            drawn(w, v);
        }
    }
};

QString describe(const QString& screen, const ShownText& t) {
    return QString(QStringLiteral("%1: «%2» (%3 de %4, caja %5)"))
        .arg(screen, t.text.isEmpty() ? t.kind : QString(t.text).replace(u'\n', u' '), t.kind,
             className(t.widget), rectText(t.box));
}

}  // namespace

std::vector<ShownText> shownTexts(QWidget* scope) {
    ui::qt::DrawnTexts::Recording recording;
    scope->grab();
    Collector c{scope, {}};
    c.collect();
    c.markCovered();
    return std::move(c.out);
}

std::vector<QString> misfits(QWidget* scope, const QString& screen) {
    const auto texts = shownTexts(scope);
    std::vector<QString> out;
    for (const auto& t : texts) {
        if (t.text.isEmpty())
            continue;
        const QString what = describe(screen, t);
        if (t.need.width() > t.box.width() + kSlack || t.need.height() > t.box.height() + kHeightSlack)
            out.push_back(what + QString(QStringLiteral(": no cabe (necesita %1x%2)"))
                                     .arg(t.need.width())
                                     .arg(t.need.height()));
        if (t.cut)
            out.push_back(what + QStringLiteral(": cortado con «…»"));
        if (t.coveredBy)
            out.push_back(what + QStringLiteral(": tapado en ") + rectText(t.covered) + QStringLiteral(" por ") +
                          className(t.coveredBy) + QStringLiteral(" (") +
                          rectText(QRect(t.coveredBy->mapTo(scope, QPoint()), t.coveredBy->size())) +
                          QStringLiteral(")"));
        const QRect ink = t.ink & t.box.adjusted(-kSlack, -kHeightSlack, kSlack, kHeightSlack);
        const QRect room = t.visible.adjusted(-kSlack, -kHeightSlack, kSlack, kHeightSlack);
        if (!ink.isEmpty() && !room.contains(ink))
            out.push_back(what + QStringLiteral(": cortado por el borde de ") +
                          (t.clipper == scope ? QStringLiteral("la ventana") : className(t.clipper)) +
                          QStringLiteral(" (") + rectText(t.visible) + QStringLiteral(")"));
    }
    for (std::size_t i = 0; i < texts.size(); ++i)
        for (std::size_t j = i + 1; j < texts.size(); ++j) {
            const ShownText& a = texts[i];
            const ShownText& b = texts[j];
            if (a.text.isEmpty() && b.text.isEmpty())
                continue;  // two icons
            // An icon a paint drew among the texts it drew (a lock over a caption) must keep off them.
            const bool drawnPair = (a.kind == kDrawnIcon || b.kind == kDrawnIcon) &&
                                   (a.kind == kDrawnText || b.kind == kDrawnText);
            if ((a.text.isEmpty() || b.text.isEmpty() || a.text == b.text) && a.widget == b.widget && !drawnPair)
                continue;  // a button's own icon beside its text, a text drawn twice for its relief
            if ((a.text.isEmpty() || b.text.isEmpty()) && a.widget && b.widget && !drawnPair &&
                (a.widget->isAncestorOf(b.widget) || b.widget->isAncestorOf(a.widget)))
                continue;  // a text on its parent's ground or icon
            // A ground hides only what lies under it: a text laid on it (a button on a bar) shows.
            if (a.kind == QStringLiteral("fondo") && !stackedAbove(a.widget, b.widget))
                continue;
            if (b.kind == QStringLiteral("fondo") && !stackedAbove(b.widget, a.widget))
                continue;
            // Only where both show: a row scrolled under its table's edge covers nothing beyond it.
            const QRect common = (a.ink & a.visible & a.inView) & (b.ink & b.visible & b.inView);
            if (common.width() > kOverlap && common.height() > kOverlap)
                out.push_back(describe(screen, a) + QStringLiteral(": solapa ") +
                              (b.text.isEmpty() ? (b.kind == QStringLiteral("fondo") ? QStringLiteral("el fondo de ")
                                                                                     : QStringLiteral("un icono de ")) +
                                                      className(b.widget) +
                                                      QStringLiteral(" (") + rectText(b.box) + QStringLiteral(")")
                                                : QStringLiteral("«") + QString(b.text).replace(u'\n', u' ') +
                                                      QStringLiteral("» (") + rectText(b.box) + QStringLiteral(")")));
        }
    return out;
}

namespace {

// Relative luminance of an sRGB colour, as the contrast rule of readable text defines it.
double luminance(QRgb c) {
    const auto channel = [](int v) {
        const double x = v / 255.0;
        return x <= 0.03928 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

double contrastOf(QRgb a, QRgb b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace

std::vector<QString> lowContrasts(QWidget* scope, const QString& screen, double least) {
    const auto texts = shownTexts(scope);
    const QImage picture = scope->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const double scale = picture.width() / std::max(1.0, double(scope->width()));
    std::vector<QString> out;
    for (const auto& t : texts) {
        // A greyed control says by its grey that it does nothing now.
        if (t.text.trimmed().isEmpty() || !t.widget || !t.widget->isEnabled())
            continue;
        const QRect area = t.ink & t.box & t.inView & scope->rect();
        if (area.width() < 3 || area.height() < 3)
            continue;
        // The ground is the commonest colour of the text's box; the ink, the colour that stands out most from it.
        std::map<QRgb, int> counts;
        const QRect px(QPoint(int(area.left() * scale), int(area.top() * scale)),
                       QPoint(int(area.right() * scale), int(area.bottom() * scale)));
        for (int y = std::max(0, px.top()); y <= std::min(picture.height() - 1, px.bottom()); ++y)
            for (int x = std::max(0, px.left()); x <= std::min(picture.width() - 1, px.right()); ++x)
                ++counts[picture.pixel(x, y)];
        if (counts.empty())
            continue;
        const QRgb ground =
            std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })
                ->first;
        double best = 1;
        QRgb ink = ground;
        for (const auto& [rgb, n] : counts)
            if (const double c = contrastOf(rgb, ground); c > best) {
                best = c;
                ink = rgb;
            }
        if (best + 1e-9 < least)
            out.push_back(describe(screen, t) + QString(QStringLiteral(": contraste %1:1 (%2 sobre %3)"))
                                                    .arg(best, 0, 'f', 2)
                                                    .arg(QColor(ink).name(), QColor(ground).name()));
    }
    return out;
}

}  // namespace testsupport::textfit

