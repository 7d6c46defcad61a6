/*
 * Keeps one map from class name to widget factory, shared by registration, lookup and creation.
 * Creation first gives an embedded screen its host's navigator, then picks a registered factory,
 * the generic table or a plain titled view, in that order.
 */
#include "platform/ui/qt/ViewRegistry.h"

#include <QtGui/QPainter>

#include <map>

#include "platform/ui/qt/QtConvert.h"
#include "platform/ui/qt/ScreenView.h"
#include "platform/ui/qt/TableWidget.h"

namespace ui::qt {
namespace {

// The transparent std::less<> lets find() take a u16string_view without building a string.
std::map<std::u16string, ViewRegistry::Factory, std::less<>>& factories() {
    // Built on the first call, so factories can be added even during static initialisation.
    static std::map<std::u16string, ViewRegistry::Factory, std::less<>> map;
    return map;
}

// A controller with no view of its own: its title on a plain background.
class PlainView final : public ScreenView {
  public:
    using ScreenView::ScreenView;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(245, 245, 245));
        if (screen()) {
            p.setPen(QColor(100, 100, 100));
            p.drawText(rect(), Qt::AlignCenter, toQString(screen()->title()));
        }
    }
};

}  // namespace

void ViewRegistry::add(std::u16string className, Factory factory) {
    // A second add for the same name replaces the earlier factory.
    factories().insert_or_assign(std::move(className), std::move(factory));
}

bool ViewRegistry::contains(std::u16string_view className) {
    return factories().find(className) != factories().end();
}

std::vector<std::u16string> ViewRegistry::names() {
    std::vector<std::u16string> out;
    for (const auto& [name, factory] : factories())
        out.push_back(name);
    return out;
}

ScreenView* ViewRegistry::create(const ScreenPtr& screen, QWidget* parent) {
    // Attached before any widget is built, so a factory already finds the navigator set.
    if (screen && !screen->navigator()) {
        // A screen embedded in another screen's view sits where that screen sits: it presents and shows its
        // popovers through the same navigator.
        for (QWidget* w = parent; w; w = w->parentWidget()) {
            const auto* host = dynamic_cast<const ScreenView*>(w);
            // Views of this same screen, or whose screen has no navigator, are passed over and the
            // walk goes on upwards.
            if (host && host->screen() && host->screen() != screen && host->screen()->navigator()) {
                screen->attach(host->screen()->navigator(), host->screen()->pane());
                break;
            }
        }
    }
    if (screen) {
        auto it = factories().find(screen->className());
        if (it != factories().end()) {
            return it->second(screen, parent);
        }
        if (screen->tableSource()) {
            return new TableWidget(screen, parent);
        }
    }
    // A null screen also ends here and shows just the background.
    return new PlainView(screen, parent);
}

}  // namespace ui::qt
