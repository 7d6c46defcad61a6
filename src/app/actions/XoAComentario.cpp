/*
 * Holds three cards of comment text, filled once in the constructor, and one scroll offset from
 * which the highlighted card is worked out. Button, swipe and drag all move the cards through
 * scrollViewDidScroll, which stores the offset, picks the highlight and notifies. The detail
 * screen is held weakly, so calls after construction lock it first.
 */
#include "app/actions/XoAComentario.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/actions/XoAccionDetalle.h"
#include "app/actions/XoAccionTexts.h"

namespace app {

namespace at = accion_texts;

XoAComentario::XoAComentario(const std::shared_ptr<XoAccionDetalle>& delegado) : delegado_(delegado) {
    for (int i = 0; i < kCards; ++i)
        comentarios_[static_cast<size_t>(i)] = delegado->comentarioConTextID(kTextIds[static_cast<size_t>(i)]);
}

std::u16string XoAComentario::title() const {
    return at::kComentario;
}

void XoAComentario::viewWillAppear() {
    deDetalle_ = false;
    const auto d = delegado_.lock();
    // The back button shows when the detail screen reports navegacionActivaciones() or
    // deActivacion_ is set; a detail screen already gone counts as no.
    backButtonHidden_ = !(d && d->navegacionActivaciones()) && !deActivacion_;
    setHidesBackButton(backButtonHidden_);
}

ui::Rect XoAComentario::cardFrame(int card, double scrollHeight) {
    return {kPageWidth * card + 10, 10, kCardWidth, scrollHeight - 80};
}

std::u16string XoAComentario::buttonTitle(int card) {
    static constexpr const char16_t* kTitles[] = {at::kGeneral, at::kResponsableAccion, at::kComentarioMAs};
    return kTitles[card];
}

void XoAComentario::scrollViewDidScroll(double offset) {
    offset_ = offset;
    // The card in view: its page once the offset has passed the middle of the page before it.
    const int card = static_cast<int>(std::floor((offset - kPageWidth / 2) / kPageWidth)) + 1;
    // Offset 334 gives floor(-1 / 670) + 1 = 0 and offset 335 gives floor(0) + 1 = 1, so the
    // highlight changes at half a page; the clamp covers offsets beyond either end.
    highlighted_ = std::clamp(card, 0, kCards - 1);
    notifyChanged();
}

void XoAComentario::scrollTo(double target) {
    // Copied first, because each step overwrites offset_ and the steps are measured from the
    // start.
    const double from = offset_;
    for (int step = 1; step <= kScrollSteps; ++step)
        scrollViewDidScroll(from + (target - from) * step / kScrollSteps);
}

void XoAComentario::mostrarCom(int card) {
    dragEnded_ = false;
    if (card < 0 || card >= kCards)
        return;
    scrollTo(kPageWidth * card);
    highlighted_ = card;
    notifyChanged();
}

void XoAComentario::swipe(ui::SwipeDirection direction) {
    // The swipe that ends a drag: the drag has already brought the cards to rest.
    if (std::exchange(dragEnded_, false))
        return;
    const int page = static_cast<int>(std::lround(offset_ / kPageWidth));
    if (direction == ui::SwipeDirection::left)
        scrollTo(kPageWidth * std::min(page + 1, kCards - 1));
    else if (direction == ui::SwipeDirection::right)
        scrollTo(kPageWidth * std::max(page - 1, 0));
}

void XoAComentario::beginDrag(ui::Point p) {
    dragEnded_ = false;
    dragStartX_ = p.x;
    dragStartOffset_ = offset_;
}

void XoAComentario::moveDrag(ui::Point p) {
    const double maxOffset = (kCards - 1) * kPageWidth;
    // Moving the pointer left raises the offset: from offset 670, a move from x 400 to 300 gives
    // 770.
    scrollViewDidScroll(std::clamp(dragStartOffset_ - (p.x - dragStartX_), 0.0, maxOffset));
}

void XoAComentario::endDrag(ui::Point p) {
    moveDrag(p);
    // Paging: the cards come to rest on the nearest page.
    scrollTo(kPageWidth * std::clamp(std::round(offset_ / kPageWidth), 0.0, double(kCards - 1)));
    dragEnded_ = true;
}

void XoAComentario::navegacionDelMaestro() {
    if (const auto d = delegado_.lock())
        d->navegacionDelMaestro();
}

}  // namespace app
