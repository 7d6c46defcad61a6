// The back end's own pages reached as the screens reach them: the address from backendBaseUrl() and the request
// on the shared session (the back end's CA, the shared cookies), against the in-process demo back end.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <string>

#include "app/shell/BackendSession.h"
#include "app/shell/SettingsStore.h"
#include "app/shell/ShellFixture.h"
#include "support/demobackend/DemoBackend.h"
#include "support/demobackend/DemoTestOptions.h"

namespace app::testing {
namespace {

namespace fs = std::filesystem;

class BackendPageTest : public ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        folder_ = fs::temp_directory_path() / ("backend-page-" + std::to_string(::getpid()));
        auto options = demobackend::demoTestOptions(folder_);
        backend_ = std::make_unique<demobackend::DemoBackend>(options);
        backend_->writeSettings(dir_ / "demo-settings.json");
        ASSERT_EQ(SettingsStore().importFile(dir_ / "demo-settings.json"), "");
        (void)defaults().reloadSettings();
    }
    void TearDown() override {
        backend_.reset();
        std::error_code ec;
        fs::remove_all(folder_, ec);
        ShellTest::TearDown();
    }
    // Sends the request on the shared session and waits for its completion (a hang ends the test).
    static HttpResult fetch(const std::string& url) {
        auto done = std::make_shared<std::promise<HttpResult>>();
        auto result = done->get_future();
        platform::UrlRequest request;
        request.url = url;
        sharedUrlSession().send(std::move(request), [done](HttpResult r) { done->set_value(std::move(r)); });
        if (result.wait_for(std::chrono::seconds(120)) != std::future_status::ready) {
            ADD_FAILURE() << "no answer from " << url;
            return {};
        }
        return result.get();
    }

    fs::path folder_;
    std::unique_ptr<demobackend::DemoBackend> backend_;
};

TEST_F(BackendPageTest, TheNewPointOfSalePageArrivesInSpanish) {
    const std::string base = backendBaseUrl();
    ASSERT_EQ(base.rfind("https://127.0.0.1:", 0), 0u) << base;
    const HttpResult r = fetch(base + "/paginas/nuevo_pdv.html");
    ASSERT_FALSE(r.hasError()) << r.error.loadingCode;
    EXPECT_EQ(r.status(), 200);
    EXPECT_NE(r.response->body.find("<title>Nuevo punto de venta</title>"), std::string::npos) << r.response->body;
    EXPECT_NE(r.response->body.find("Página de demostración del alta de un punto de venta."), std::string::npos);
}

}  // namespace
}  // namespace app::testing
