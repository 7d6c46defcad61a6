// The front page's widgets: the page itself (navigation bar with the edition's title, the connection banner, the
// connection label and the pull-down statistics panel that hosts the status panel's table), the restart cover,
// and the program's screenshot of the front page.
#pragma once

#include <QtCore/QPointer>
#include <QtCore/QRect>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "platform/ui/qt/ScreenView.h"

class QFrame;
class QLabel;

namespace app {
class DetailViewController;
}

namespace app::shellqt {

// Registers the front page's widgets (and its title image) with the view registry.
void registerFrontPageViews();

class FrontPageWidget : public ui::qt::ScreenView {
  public:
    static constexpr int kNavigationBarHeight = 44;

    FrontPageWidget(ui::ScreenPtr screen, QWidget* parent);
    void refresh() override;

    // The page's area below the navigation bar (the page's coordinates of the screen definitions).
    QWidget* content() const { return content_; }
    ScreenView* bannerView() const { return banner_; }
    QLabel* connectionLabel() const { return conexion_; }
    // The statistics containers shown (tag 75000005), oldest first.
    std::vector<QFrame*> statsContainers() const;
    // The status table shown in a container, or nullptr.
    ScreenView* statusTableIn(QFrame* container) const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    struct Container {
        QPointer<QFrame> frame;
        QPointer<ScreenView> table;
        std::optional<QRect> target;
    };
    DetailViewController* page() const;
    void syncContainers();

    QWidget* content_ = nullptr;
    QPointer<ScreenView> banner_;
    QPointer<ScreenView> tabs_;
    QLabel* conexion_ = nullptr;
    std::map<int, Container> containers_;
};

class RestartCoverWidget : public ui::qt::ScreenView {
  public:
    RestartCoverWidget(ui::ScreenPtr screen, QWidget* parent);

  protected:
    void paintEvent(QPaintEvent* event) override;
};

// Where the program writes its screenshot of the front page: "front-page.png" in the application home.
std::filesystem::path frontPageScreenshotPath();
// Whether the program runs without a display (the offscreen platform), when it writes the screenshot.
bool runsOffscreen();
// Once the page has first appeared and its banner has settled (`delaySeconds`), grabs `window` into `file` and
// calls `written` with the path (or with an empty path when the image could not be written).
void writeScreenshotOnFirstAppearance(DetailViewController& page, QWidget* window, std::filesystem::path file,
                                      std::function<void(const std::filesystem::path&)> written,
                                      double delaySeconds = 1.0);

}  // namespace app::shellqt
