// The barrel order that a closed visit's "Z04" result offers, against the in-process demo back end: "Si" opens the
// request of type 1 at the address the shared session gives (backendBaseUrl()), its form reaches the back end on
// that session, and the demo's barrel order page arrives in Spanish.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <string>

#include "ActivityDataFixture.h"
#include "app/pdv/PVActivities.h"
#include "app/shell/BackendSession.h"
#include "app/shell/SettingsStore.h"
#include "app/shell/WebScreens.h"
#include "platform/core/Object.h"
#include "platform/notify/NotificationCenter.h"
#include "support/demobackend/DemoBackend.h"
#include "support/demobackend/DemoTestOptions.h"

namespace app::testing {
namespace {

namespace fs = std::filesystem;
using platform::DictionaryBox;
using platform::StringBox;

// Walks a closed visit from its notification to the order form that reaches a local back end.
// SetUp starts that back end and imports the settings it writes, so the address the page builds on
// is the local one. The test then posts the closing notification, answers the dialog, takes the
// request from the web screen that opens and sends it through fetch(), which turns the session's
// callback into a blocking wait.
class BarrelOrderPageTest : public ActivityDataTest {
  protected:
    void SetUp() override {
        ActivityDataTest::SetUp();
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        folder_ = fs::temp_directory_path() / ("barrel-order-" + std::to_string(::getpid()));
        auto options = demobackend::demoTestOptions(folder_);
        backend_ = std::make_unique<demobackend::DemoBackend>(options);
        backend_->writeSettings(dir_ / "demo-settings.json");
        // An empty string means the import succeeded. A failure here leaves SetUp before the
        // reload, and gtest then skips the test body but still runs TearDown.
        ASSERT_EQ(SettingsStore().importFile(dir_ / "demo-settings.json"), "");
        (void)defaults().reloadSettings();
    }
    void TearDown() override {
        // The back end goes first, since it was started on the folder removed below. The
        // error_code overload keeps a failed removal from throwing.
        backend_.reset();
        std::error_code ec;
        fs::remove_all(folder_, ec);
        ActivityDataTest::TearDown();
    }
    // Sends the request on the shared session and waits for its completion (a hang ends the test).
    static HttpResult fetch(platform::UrlRequest request) {
        // Shared with the callback, so a completion that arrives after the timeout still finds a
        // live promise.
        auto done = std::make_shared<std::promise<HttpResult>>();
        auto result = done->get_future();
        // Copied before the request is moved away, for the timeout message.
        const std::string url = request.url;
        sharedUrlSession().send(std::move(request), [done](HttpResult r) { done->set_value(std::move(r)); });
        if (result.wait_for(std::chrono::seconds(120)) != std::future_status::ready) {
            ADD_FAILURE() << "no answer from " << url;
            return {};
        }
        return result.get();
    }
    static bool holds(const HttpResult& r, const std::string& text) {
        return r.response && r.response->body.find(text) != std::string::npos;
    }

    fs::path folder_;
    std::unique_ptr<demobackend::DemoBackend> backend_;
};

TEST_F(BarrelOrderPageTest, TheBarrelOrderGoesToTheBackEndAndItsPageArrivesInSpanish) {
    const std::string base = backendBaseUrl();
    ASSERT_EQ(base.rfind("https://127.0.0.1:", 0), 0u) << base;

    auto activities = std::make_shared<PVActivities>(u"0000100001");
    activities->setBpRol(u"P");
    activities->viewDidLoad();
    const auto text = [](std::u16string s) { return std::make_shared<StringBox>(std::move(s)); };
    // Both values come back in the form: the code as motivo=Z04 and the activity id as
    // idpdv=0000000042, which is not the key given to the constructor.
    AppContext::current().notificationCenter().post(
        std::u16string(kActivityDetailClosed), nullptr,
        std::make_shared<DictionaryBox>(std::initializer_list<DictionaryBox::Entry>{
            {u"DBIcode", text(u"Z04")}, {u"DBIactivityID", text(u"0000000042")}}));
    ASSERT_EQ(alerts_.shown().size(), 1u);
    EXPECT_EQ(alerts_.shown()[0].spec.message, u"¿Desea crear una orden de pérdida de instalación de barril?");
    ASSERT_TRUE(alerts_.answer(1));  // "Si"
    const auto modals = navigator_.modals();
    ASSERT_FALSE(modals.empty());
    // The cast gives null if the topmost modal is any other kind of screen.
    const auto web = std::dynamic_pointer_cast<XoContenedorWeb>(modals.back());
    ASSERT_TRUE(web);
    EXPECT_EQ(web->tipoAplicacion, 1);
    EXPECT_EQ(web->url.rfind(base, 0), 0u) << web->url;

    // The order's form, on the shared session.
    const auto order = web->cargarPeticion();
    ASSERT_TRUE(order);
    platform::UrlRequest request;
    request.method = order->method;
    request.url = order->url;
    request.headers = order->headers;
    request.body = order->body;
    const HttpResult sent = fetch(std::move(request));
    ASSERT_FALSE(sent.hasError()) << sent.error.loadingCode;
    EXPECT_EQ(sent.status(), 200);
    // The form is judged by the back end's answer, whose body must contain these fields.
    EXPECT_TRUE(holds(sent, "appAction=loginIDB")) << sent.response->body;
    EXPECT_TRUE(holds(sent, "idpdv=0000000042"));
    EXPECT_TRUE(holds(sent, "motivo=Z04"));

    // The demo's barrel order page.
    platform::UrlRequest page;
    page.url = base + "/paginas/pedido_barril.html";
    const HttpResult shown = fetch(std::move(page));
    ASSERT_FALSE(shown.hasError()) << shown.error.loadingCode;
    EXPECT_EQ(shown.status(), 200);
    EXPECT_TRUE(holds(shown, "<title>Pedido de barril</title>")) << shown.response->body;
    // A byte comparison, so the accented letter matches only in the encoding of this literal.
    EXPECT_TRUE(holds(shown, "Página de demostración: Pedido de barril."));
}

}  // namespace
}  // namespace app::testing
