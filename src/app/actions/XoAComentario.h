// XoAComentario: the three comments of a commercial action (general "DESC", the responsible's "ZRES" and the
// marketing staff's "ZAMS") on horizontally paged cards, with one button per card above them. A button scrolls its
// card into view; scrolling the cards (a swipe, or a mouse drag on the desktop) moves the highlight to the card in
// view as the offset passes each card's middle.
//
// Threads: main thread only.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "app/shell/SectionNavigation.h"
#include "platform/ui/Screen.h"

namespace app {

class XoAccionDetalle;

class XoAComentario : public ui::Screen, public MasterBackNavigation {
  public:
    static constexpr char16_t kClassName[] = u"XoAComentario";
    static constexpr int kCards = 3;
    static constexpr double kPageWidth = 670;  // the scroll view's width; a card is 650 wide within it
    static constexpr double kCardWidth = 650;
    static constexpr std::array<const char16_t*, kCards> kTextIds{u"DESC", u"ZRES", u"ZAMS"};
    static constexpr ui::Rect kButtonFrames[kCards] = {{40, 70, 180, 40}, {240, 70, 220, 40}, {480, 70, 180, 40}};
    // Steps of an animated scroll: each reports its offset as the scroll view does while it moves.
    static constexpr int kScrollSteps = 10;

    explicit XoAComentario(const std::shared_ptr<XoAccionDetalle>& delegado);

    std::u16string className() const override { return kClassName; }
    std::u16string title() const override;
    void viewWillAppear() override;

    // Card i's text, its frame within the scrolled content and its button's title.
    const std::u16string& comentario(int card) const { return comentarios_.at(static_cast<size_t>(card)); }
    static ui::Rect cardFrame(int card, double scrollHeight);
    static std::u16string buttonTitle(int card);
    int highlighted() const { return highlighted_; }
    double contentOffset() const { return offset_; }
    static double contentWidth() { return kCards * kPageWidth; }

    // Intents: the three buttons, the swipe and the drag of the cards. A drag that ends is also reported as a swipe;
    // the cards move once.
    void mostrarCom(int card);
    void swipe(ui::SwipeDirection direction) override;
    void beginDrag(ui::Point p) override;
    void moveDrag(ui::Point p) override;
    void endDrag(ui::Point p) override;
    // The scroll view moved to `offset`.
    void scrollViewDidScroll(double offset);

    void setDeActivacion(bool value) { deActivacion_ = value; }
    bool deActivacion() const { return deActivacion_; }
    void setDeDetalle(bool value) { deDetalle_ = value; }
    bool backButtonHidden() const { return backButtonHidden_; }
    void navegacionDelMaestro() override;

  private:
    void scrollTo(double target);

    std::weak_ptr<XoAccionDetalle> delegado_;
    std::array<std::u16string, kCards> comentarios_;
    int highlighted_ = 0;
    double offset_ = 0;
    double dragStartX_ = 0, dragStartOffset_ = 0;
    bool dragEnded_ = false;  // a drag just ended; the swipe the view reports with it is the same gesture
    bool deActivacion_ = false, deDetalle_ = false, backButtonHidden_ = true;
};

}  // namespace app
