// kolvaet-app on the offscreen platform: once the split view shows the front page, its picture is written to the
// application home and the path is printed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QtGui/QImage>

#include <filesystem>

#include "app/e2e/AppHomeFixture.h"
#include "app/main/AppMain.h"
#include "app/shell/DetailViewController.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/files/ApplicationHome.h"
#include "platform/ui/qt/QtTestApp.h"

namespace app {
namespace {

namespace fs = std::filesystem;

using FrontPageScreenshotTest = testing::AppHomeTest;

TEST_F(FrontPageScreenshotTest, OffscreenRunWritesThePictureOfTheFrontPageToTheHome) {
    const fs::path home = useNewHome("screenshot");
    const fs::path picture = home / "front-page.png";
    {
        AppOptions options;
        options.startSeconds = 0.2;
        KolvaetApp app(options);
        ::testing::internal::CaptureStdout();
        app.start();
        // The line is printed in the same pass that writes the picture.
        const bool written = ui::qt::testing::processUntil([&] { return fs::exists(picture); }, 10);
        const std::string out = ::testing::internal::GetCapturedStdout();
        ASSERT_TRUE(written);
        ASSERT_TRUE(app.frontPage());
        EXPECT_EQ(app.window().navigator().stack(ui::Pane::detail).front(), app.frontPage());
        EXPECT_NE(out.find("kolvaet-app: front page screenshot: " + picture.string()), std::string::npos) << out;
        const QImage image(QString::fromStdString(picture.string()));
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), app.window().grab().size());
    }
}

}  // namespace
}  // namespace app
