// The fit check of the widget tests: every text a person can read in a part of the window (the labels, buttons,
// fields and the texts the kit draws itself) with the box it has, and the texts that do not fit it: too wide or
// too tall for their box, cut with "…" where their box may not cut them, cut by an edge of a parent or of the
// window, overlapping another text or an icon, or hidden in part by a widget drawn above them (a sibling's or an
// overlay's ground, a scroll bar). A text such a widget hides whole is not shown, and not listed.
#pragma once

#include <QtCore/QPointer>
#include <QtCore/QRect>
#include <QtCore/QString>

#include <vector>

class QWidget;

namespace testsupport::textfit {

struct ShownText {
    QString text;           // as the program holds it (empty for an icon)
    QPointer<QWidget> widget;
    QString kind;           // "etiqueta", "botón", "campo", "texto dibujado", "icono",
                            // "icono dibujado" (one a paint drew among its texts)
    QRect box;              // the box it was given, in the scope's coordinates
    QRect ink;              // what it covers there: its needed size aligned in the box
    QRect visible;          // what of the scope its widget's parents leave in view, in the scope's coordinates
    QWidget* clipper = nullptr;  // the parent (or the scope) whose edge bounds `visible`
    QRect inView;           // what is in view now, a scroll area's viewport included (a row scrolled under it is not)
    QSize need;             // the size the text needs in its font
    bool cut = false;       // drawn cut with "…" where its box may not cut it
    QPointer<QWidget> coveredBy;  // a widget drawn above it that hides part of it (a sibling's ground, a bar)
    QRect covered;                // the part it hides, in the scope's coordinates
};

// The texts shown in `scope` (a window, a sheet's or a popover's layer), the kit's drawn texts included (the scope
// is painted once to record them).
std::vector<ShownText> shownTexts(QWidget* scope);

// The texts of `scope` that do not fit, each as one line naming `screen`, the text, its box and the fault.
std::vector<QString> misfits(QWidget* scope, const QString& screen);

// The texts of `scope` that read at less than `least`:1 on their ground (its commonest colour in the text's box,
// against the colour of the box that stands out most from it), each as one line naming `screen`, the text and the
// two colours. A greyed control's text is left out: its grey says that it does nothing now.
std::vector<QString> lowContrasts(QWidget* scope, const QString& screen, double least = 4.5);

}  // namespace testsupport::textfit
