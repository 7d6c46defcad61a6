// Finds a shown control as a person finds it: by the text it shows (its accessible name).
#pragma once

#include <QtCore/QString>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QWidget>

namespace app::testing {

// The visible widget of type W under `root` whose accessible name is `name`; nullptr when there is none.
template <class W = QAbstractButton>
W* shownControl(QWidget* root, const QString& name) {
    if (!root)
        return nullptr;
    for (auto* w : root->findChildren<W*>())
        if (w->accessibleName() == name && w->isVisible())
            return w;
    return nullptr;
}

}  // namespace app::testing
