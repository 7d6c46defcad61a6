/*
 * Walks the question tree held by `store_` one answer at a time and publishes what the sheet
 * shows. The constructor loads node 0; `answer` then either moves to the next node or, on a final
 * answer, goes through `showResult`, which sets `result_` and so locks all three answer buttons.
 * `type_` and `image_` stay nullopt until a final yes or no, and `closeModal` hands them on as
 * they are.
 */
#include "app/pdv/PVSegmSimulation.h"

#include "app/shell/AppContext.h"
#include "app/shell/XoColorSelector.h"
#include "platform/ui/Navigator.h"

namespace app {

PVSegmSimulation::PVSegmSimulation() {
    const auto& first = store_.questionAtIndex(0);
    text_ = first.question;
    progress_ = first.progress;
    setButtons(first);
}

void PVSegmSimulation::setButtons(const PVQuestionSimulation& node) {
    if (node.optionsYesNo) {
        yesTitle_ = u"SI";
        noTitle_ = u"NO";
        otherHidden_ = true;
    } else {
        yesTitle_ = u"CARO";
        noTitle_ = u"BARATO";
        otherHidden_ = false;
    }
}

void PVSegmSimulation::showResult(const std::optional<std::u16string>& text) {
    text_ = text.value_or(std::u16string());
    result_ = true;
    progress_ = 1.0f;
    progressAnimated_ = true;
}

void PVSegmSimulation::answer(bool yes) {
    if (result_)
        return;  // after a result only closing is possible
    const auto& node = store_.questionAtIndex(indexQuestion_);
    if (!(yes ? node.finalYes : node.finalNo)) {
        const auto& next = store_.questionAtIndex(yes ? node.nextQuestionYes : node.nextQuestionNo);
        setButtons(next);
        text_ = next.question;
        progress_ = next.progress;
        progressAnimated_ = true;
        // The next answer looks its node up by this value, so a node's `number` has to equal its
        // index in the store.
        indexQuestion_ = next.number;
        notifyChanged();
        return;
    }
    showResult(yes ? node.segmentationYes : node.segmentationNo);
    image_ = yes ? node.imageYes : node.imageNo;
    type_ = yes ? node.typeYes : node.typeNo;
    notifyChanged();
}

void PVSegmSimulation::selectYes() {
    answer(true);
}

void PVSegmSimulation::selectNo() {
    answer(false);
}

void PVSegmSimulation::selectOther() {
    if (result_)
        return;
    // The third answer shows its result but hands over no codes.
    showResult(store_.questionAtIndex(indexQuestion_).segmentationOther);
    notifyChanged();
}

void PVSegmSimulation::closeModal() {
    // Holds a reference of its own, so that the screen outlives the dismissal even if the
    // navigator drops the last other one. It needs the screen to be owned by a shared_ptr.
    const auto self = shared_from_this();
    if (delegate_)
        delegate_->setTypeSeg(type_, image_);
    if (auto* n = AppContext::current().navigator)
        n->dismiss(self);
}

ui::CellModel PVSegmSimulation::cell(ui::IndexPath) const {
    ui::CellModel c;
    c.texts = {text_};
    c.height = kRowHeight;
    c.selectable = false;
    c.lines = kQuestionLines;
    if (result_) {
        c.font = XoColorSelector::fontForTextWithSize(static_cast<int>(kResultFontSize));
        c.textColor = ui::Color::white();
        c.background = XoColorSelector::colorForTitles();
    } else {
        c.font = XoColorSelector::fontForTextWithSize(static_cast<int>(kQuestionFontSize));
        c.textColor = XoColorSelector::colorForText();
    }
    return c;
}

}  // namespace app
