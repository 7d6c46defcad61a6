#include "app/shell/SmallViews.h"

#include <cstdio>

#include "app/shell/Drawing.h"
#include "app/shell/XoColorSelector.h"
#include "objectlayer/util/MBOLogger.h"
#include "platform/crypto/Random.h"

namespace app {

LabelStyle TableUtils::tituloTab(std::u16string_view appType) {
    // On the title colour: white reads on the first edition's dark green only.
    LabelStyle s{XoColorSelector::fontForTextWithSize(18),
                 appType == u"ZOLT" ? ui::Color::white() : ui::Color::black(),
                 ui::Color::clear(),
                 ui::TextAlignment::center,
                 std::nullopt,
                 false};
    if (appType == u"ZOLT") {
        s.shadowColor = ui::Color::black();
    }
    return s;
}

LabelStyle TableUtils::subtituloTab() {
    return {XoColorSelector::fontForTextWithSize(12),
            ui::Color::rgb(60, 60, 60),
            ui::Color::clear(),
            ui::TextAlignment::center,
            std::nullopt,
            false};
}

LabelStyle TableUtils::labelsTab() {
    return {XoColorSelector::fontForTextWithSize(11),
            XoColorSelector::colorForText(),
            ui::Color::clear(),
            ui::TextAlignment::left,
            std::nullopt,
            false};
}

LabelStyle TableUtils::labelsTabForData() {
    auto s = labelsTab();
    s.alignment = ui::TextAlignment::right;
    return s;
}

LabelStyle TableUtils::labelsTabEmph() {
    return {XoColorSelector::fontForTextWithSize(11),
            ui::Color::white(),
            ui::Color::clear(),
            ui::TextAlignment::right,
            std::nullopt,
            false};
}

BoxStyle TableUtils::recuadro(ui::Rect frame) {
    return {frame, ui::Color::grey(0.5), 0.8, true};
}

BoxStyle TableUtils::recuadro(ui::Rect frame, ui::Color borderColor) {
    return {frame, borderColor, 1.0, true};
}

void CustomHeader::layoutSubviews(ui::Orientation orientation) {
    const double w = bounds_.width();
    if (ui::isPortrait(orientation)) {
        margin_ = w >= 350 ? 45 : 10;
    } else {
        margin_ = w > 320 ? 45 : 10;
    }
    box_ = {margin_, 6, w - 2 * margin_, 40};
}

ui::DisplayList CustomHeader::draw() const {
    ui::DisplayList list;
    list.save();
    list.setShadow({0, 2}, 3, ui::Color::grey(0.2, 0.5));
    list.fillRect(box_, lightColor());
    list.restore();
    drawGlossAndGradientInRect(list, box_, lightColor(), darkColor());
    ui::Path frame;
    frame.addRect(rectForOnePixelStroke(box_));
    list.stroke(frame, darkColor(), 1.0);
    list.save();
    list.setShadow({0, -1}, 0, ui::Color::black(0.5));
    list.text(box_, title_, ui::FontSpec::boldSystem(20), ui::Color::white(), ui::TextAlignment::center);
    list.restore();
    return list;
}

ui::Rect CustomFlatHeader::titleFrame() const {
    const double margin = bounds_.width() > 320 ? 25 : 10;
    return {margin, 6, bounds_.width() - 2 * margin, 40};
}

ui::DisplayList CustomFlatHeader::draw() const {
    ui::DisplayList list;
    list.fillRect({0, 0, bounds_.width(), bounds_.height()}, background());
    list.text(titleFrame(), title_, ui::FontSpec::boldSystem(21), XoColorSelector::colorForTextOnTitles(),
              ui::TextAlignment::center);
    return list;
}

ui::Color CustomFlatHeader::background() {
    return XoColorSelector::colorForTitles();
}

ui::DisplayList CustomFooter::draw(ui::Rect b) {
    ui::DisplayList list;
    const auto white = ui::Color::white();
    const auto light = ui::Color::rgb(230, 230, 230);
    const auto dark = ui::Color::rgb(187, 187, 187);
    const auto shadow = ui::Color::grey(0.2, 0.5);
    const ui::Rect footer{b.x() + 9, b.y(), b.width() - 18, b.height()};
    const ui::Path arc = createArcPathFromRectBottom({b.x() + 9, b.y(), b.width() - 18, 8}, 4);

    list.save();
    list.clip(arc);
    drawLinearGradientInRect(list, footer, light, dark);
    list.restore();

    list.save();
    drawOnePixelLine(list, {b.x() + 9, b.y() + 7}, {b.x() + 9, b.y()}, white);
    drawOnePixelLine(list, {b.x() + b.width() - 10, b.y()}, {b.x() + b.width() - 10, b.y() + 7}, white);
    list.restore();

    ui::Path outside;
    outside.addRect(footer);
    outside.append(arc);
    list.save();
    list.clip(outside, ui::FillRule::evenOdd);
    list.setShadow({0, 2}, 3, shadow);
    list.fill(arc, dark);
    list.restore();
    return list;
}

ui::Color CustomCellBackground::topColor() const {
    // Style 3 (a total row) carries white text and light-red variations: greys dark enough for both to read.
    return style_ == 3 ? ui::Color::rgb(48, 48, 48) : ui::Color::white();
}

ui::Color CustomCellBackground::lowerColor() const {
    return style_ == 3 ? ui::Color::rgb(68, 68, 68) : ui::Color::rgb(230, 230, 230);
}

ui::DisplayList CustomCellBackground::draw(ui::Rect b) const {
    ui::DisplayList list;
    const double x = b.x(), y = b.y(), w = b.width(), h = b.height();
    if (selected_) {
        drawLinearGradientInRect(list, b, lowerColor(), separatorColor());
    } else {
        drawLinearGradientInRect(list, b, topColor(), lowerColor());
    }
    if (lastCell_) {
        drawOnePixelLine(list, {x, y + h - 1}, {x, y}, topColor());
        drawOnePixelLine(list, {x, y}, {x + w - 1, y}, topColor());
        drawOnePixelLine(list, {x + w - 1, y}, {x + w - 1, y + h - 1}, topColor());
    } else {
        ui::Path frame;
        frame.addRect(rectForOnePixelStroke({x, y, w, h - 1}));
        list.stroke(frame, topColor(), 1.0);
        drawOnePixelLine(list, {x, y + h - 1}, {x + w - 1, y + h - 1}, separatorColor());
    }
    return list;
}

void XoIndicatorCell::setText(std::u16string text) {
    text_ = std::move(text);
    ++redraws_;
}

void XoIndicatorCell::setCount(int n) {
    if (n == count_) {
        return;
    }
    if (n >= 100 && count_ <= 99) {
        countFont_ = ui::FontSpec::boldSystem(12);
    } else if (n <= 99 && count_ >= 100) {
        countFont_ = ui::FontSpec::boldSystem(16);
    }
    count_ = n;
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%d", n);
    countStr_.assign(buffer, buffer + std::char_traits<char>::length(buffer));
    ++redraws_;
}

ui::Rect XoIndicatorCell::contentRect(ui::Rect rect) const {
    ui::Rect r = rect.insetBy(12, 12);
    r.size.width -= 45;
    if (editing_) {
        r.origin.x += 30;
    }
    return r;
}

ui::Rect XoIndicatorCell::badgeRect(ui::Rect rect) const {
    return {contentRect(rect).maxX(), 12, 30, 20};
}

ui::Rect XoIndicatorCell::countRect(ui::Rect rect) const {
    return {contentRect(rect).maxX(), count_ > 99 ? 14.0 : 12.0, 30, 20};
}

ui::DisplayList XoIndicatorCell::drawContentView(ui::Rect rect) const {
    ui::DisplayList list;
    const auto textColor = selected_ ? ui::Color::white() : ui::Color::black();
    list.text(contentRect(rect), text_, ui::FontSpec::boldSystem(18), textColor);
    if (!editing_) {
        drawRoundRectangleInRect(list, badgeRect(rect), 10, badgeColor());
        list.text(countRect(rect), countStr_, countFont_, ui::Color::white(), ui::TextAlignment::center);
    }
    return list;
}

void MESegmentedControl::setBadgeNumber(unsigned long n, int i, ui::Size badgeSize) {
    if (i < 0 || i >= segments_) {
        return;
    }
    if (numbers_.empty()) {
        numbers_.assign(static_cast<std::size_t>(segments_), 0);
        badges_.assign(static_cast<std::size_t>(segments_), std::nullopt);
    }
    const auto index = static_cast<std::size_t>(i);
    const unsigned long old = numbers_[index];
    numbers_[index] = n;
    const auto text = [](unsigned long v) {
        const std::string s = std::to_string(v);
        return std::u16string(s.begin(), s.end());
    };
    if (old == 0 && n != 0) {
        const double x = (i + 1) * (width_ / segments_) - badgeSize.width + 5;
        badges_[index] = Badge{text(n), {x, -5, badgeSize.width, badgeSize.height}};
    } else if (old >= 1 && n == 0) {
        badges_[index].reset();
    } else if (old != n && n != 0 && badges_[index]) {
        badges_[index]->text = text(n);
    }
}

unsigned long MESegmentedControl::getBadgeNumberForSegmentAtIndex(int i) const {
    if (i < 0 || static_cast<std::size_t>(i) >= numbers_.size()) {
        return 0;
    }
    return numbers_[static_cast<std::size_t>(i)];
}

void MESegmentedControl::clearBadges() {
    numbers_.clear();
    badges_.clear();
}

const std::optional<MESegmentedControl::Badge>& MESegmentedControl::badge(int i) const {
    static const std::optional<Badge> none;
    if (i < 0 || static_cast<std::size_t>(i) >= badges_.size()) {
        return none;
    }
    return badges_[static_cast<std::size_t>(i)];
}

TableShadows layoutShadows(double tableWidth, double contentOffsetY, bool anyVisible, bool firstRowVisible,
                           bool lastRowVisible, ui::Size firstCell, ui::Size lastCell) {
    TableShadows s;
    s.origin = {0, contentOffsetY, tableWidth, kShadowHeight};
    if (!anyVisible) {
        return s;
    }
    if (firstRowVisible) {
        s.top = ui::Rect{0, -kShadowHeight, firstCell.width, kShadowHeight};
    }
    if (lastRowVisible) {
        s.bottom = ui::Rect{0, lastCell.height, lastCell.width, kShadowHeight};
    }
    return s;
}

ui::DisplayList searchBarBackground(double barWidth, ui::Size imageSize) {
    (void)barWidth;  // both orientations use the one image; the choice is kept for the image names
    ui::DisplayList list;
    list.image({u"UISearchBarBack.png"}, {0, 0, imageSize.width, imageSize.height});
    return list;
}

ui::Path roundedCornersPath(ui::Rect b, unsigned corners, double radius) {
    auto r = [&](unsigned bit) { return (corners & bit) ? radius : 0.0; };
    ui::Path path;
    path.moveTo({b.minX(), b.midY()});
    path.addArcToPoint({b.minX(), b.minY()}, {b.midX(), b.minY()}, r(kTopLeft));
    path.addArcToPoint({b.maxX(), b.minY()}, {b.maxX(), b.midY()}, r(kTopRight));
    path.addArcToPoint({b.maxX(), b.maxY()}, {b.midX(), b.maxY()}, r(kBottomRight));
    path.addArcToPoint({b.minX(), b.maxY()}, {b.minX(), b.midY()}, r(kBottomLeft));
    path.close();
    return path;
}

ui::Rect roundOffFrame(ui::Rect f) {
    auto t = [](double v) { return static_cast<double>(static_cast<long long>(v)); };
    return {t(f.x()), t(f.y()), t(f.width()), t(f.height())};
}

namespace {

constexpr char16_t kHexDigits[] = u"0123456789abcdef";

std::u16string hexBytes(const std::vector<std::uint8_t>& data) {
    std::u16string out;
    out.reserve(data.size() * 2);
    for (auto b : data) {
        out.push_back(kHexDigits[b >> 4]);
        out.push_back(kHexDigits[b & 0xF]);
    }
    return out;
}

std::u16string hexUnits(std::u16string_view text) {
    std::u16string out;
    for (char16_t unit : text) {
        char buffer[8];
        std::snprintf(buffer, sizeof buffer, "%x", static_cast<unsigned>(unit));
        for (const char* p = buffer; *p; ++p) {
            out.push_back(static_cast<char16_t>(*p));
        }
    }
    return out;
}

int hexValue(char16_t c) {
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

}  // namespace

std::u16string hexadecimalString(const std::vector<std::uint8_t>& data) {
    return hexBytes(data);
}

std::u16string stringFromHex(std::u16string_view hex) {
    std::u16string out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        const int hi = hexValue(hex[i]);
        const int lo = hexValue(hex[i + 1]);
        // A pair that is not hexadecimal reads as 0, as a lenient scanner does.
        const int byte = (hi < 0 || lo < 0) ? 0 : hi * 16 + lo;
        out.push_back(static_cast<char16_t>(byte));
    }
    return out;
}

std::u16string stringToHex(std::u16string_view text) {
    return hexUnits(text);
}

std::u16string dataToHex(const std::vector<std::uint8_t>& data) {
    std::u16string out = hexBytes(data);
    if (out.empty() || out == u" ") {
        MBO_LOG(4, u"Data to hex failed! -> %@", out);
        return dataToHex2(data);
    }
    return out;
}

std::u16string dataToHex2(const std::vector<std::uint8_t>& data) {
    std::u16string text;
    for (auto b : data) {
        text.push_back(static_cast<char16_t>(b));
    }
    return hexUnits(text);
}

std::u16string hexRandomStringWithLength(std::size_t length) {
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    std::u16string out;
    out.reserve(length);
    std::vector<std::uint8_t> bytes(length);
    if (length > 0) {
        (void)platform::crypto::fillRandom(bytes);
    }
    for (auto b : bytes) {
        out.push_back(kDigits[b & 0xF]);
    }
    return out;
}

}  // namespace app
