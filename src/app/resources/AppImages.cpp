#include "app/resources/AppImages.h"

#include "platform/ui/ImageTable.h"

namespace app {
namespace {

using ui::Color;
using ui::ImageRecipe;

ImageRecipe gradient(Color top, Color bottom, ui::Size size) {
    ImageRecipe r;
    r.kind = ImageRecipe::Kind::gradient;
    r.top = top;
    r.bottom = bottom;
    r.size = size;
    return r;
}

ImageRecipe svg(std::string text, ui::Size size) {
    ImageRecipe r;
    r.kind = ImageRecipe::Kind::svg;
    r.svg = std::move(text);
    r.size = size;
    return r;
}

// The start screen's background: the corporate green with the application's name.
constexpr const char* kFondoLand =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="1024" height="768" viewBox="0 0 1024 768">
<defs><linearGradient id="g" x1="0" y1="0" x2="0" y2="1">
<stop offset="0" stop-color="#2f7a39"/><stop offset="1" stop-color="#153a1b"/></linearGradient></defs>
<rect width="1024" height="768" fill="url(#g)"/>
<circle cx="512" cy="330" r="120" fill="none" stroke="#ffffff" stroke-opacity="0.85" stroke-width="10"/>
<path d="M452 250 v160 M452 330 l80 -80 M452 330 l80 80" stroke="#ffffff" stroke-width="18" fill="none" stroke-linecap="round"/>
<text x="512" y="520" font-family="DejaVu Sans" font-size="56" fill="#ffffff" text-anchor="middle">KolvaEt</text>
</svg>)svg";

constexpr const char* kFondoPort =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="768" height="1024" viewBox="0 0 768 1024">
<rect width="768" height="1024" fill="#e9efe9"/><rect y="0" width="768" height="6" fill="#205527"/></svg>)svg";

}  // namespace

const std::vector<std::u16string>& appImageNames() {
    static const std::vector<std::u16string> names{
        u"Fondo_land.png", u"Fondo_port.png", u"newFondoZolt.png",     u"newFondoZoltTEMP.png", u"Fondo_land_VOQ.png",
        u"VOQDetail.png",  u"alert.png",      u"error-alert-info.png", u"alert-info.png",       u"UISearchBarBack.png",
    };
    return names;
}

void registerAppImages() {
    ui::ImageTable::add(u"Fondo_land.png", svg(kFondoLand, {1024, 768}));
    ui::ImageTable::add(u"Fondo_port.png", svg(kFondoPort, {768, 1024}));
    ui::ImageTable::add(u"newFondoZolt.png", gradient(Color::rgb(236, 242, 236), Color::rgb(214, 226, 215), {64, 64}));
    ui::ImageTable::add(u"newFondoZoltTEMP.png",
                        gradient(Color::rgb(244, 247, 244), Color::rgb(228, 236, 229), {64, 64}));
    ui::ImageTable::add(u"Fondo_land_VOQ.png",
                        gradient(Color::rgb(240, 246, 230), Color::rgb(220, 232, 200), {64, 64}));
    ui::ImageTable::add(u"VOQDetail.png", gradient(Color::rgb(248, 250, 244), Color::rgb(232, 240, 220), {64, 64}));
    // The banner's looks: alert (amber), error (red), information (blue).
    ui::ImageTable::add(u"alert.png", gradient(Color::rgb(247, 181, 56), Color::rgb(214, 138, 18), {8, 40}));
    ui::ImageTable::add(u"error-alert-info.png", gradient(Color::rgb(214, 64, 54), Color::rgb(160, 30, 24), {8, 40}));
    ui::ImageTable::add(u"alert-info.png", gradient(Color::rgb(76, 146, 214), Color::rgb(36, 96, 160), {8, 40}));
    ui::ImageTable::add(u"UISearchBarBack.png",
                        gradient(Color::rgb(216, 222, 216), Color::rgb(188, 196, 189), {1024, 44}));
}

}  // namespace app
