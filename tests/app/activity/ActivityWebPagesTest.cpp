// The two back-end pages an activity's detail opens, loaded from the in-process demo back end through the web
// container: the online detail of an online visit (on the gateway, with the user's header) and the last
// evaluation (the directory servlet's form). Both addresses come from the configured back end, and both pages
// arrive in Spanish.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "app/activity/DetailTestRows.h"
#include "app/activity/XoActivityDetail.h"
#include "app/shell/BackendSession.h"
#include "app/shell/SettingsStore.h"
#include "app/shell/ShellFixture.h"
#include "app/shell/WebScreens.h"
#include "support/demobackend/DemoBackend.h"
#include "support/demobackend/DemoTestOptions.h"

namespace app::testing {
namespace {

namespace fs = std::filesystem;

// Owns one demo back end for each test, with the process id in its folder name so that test
// processes running at the same time don't share a folder.
class ActivityWebPagesTest : public ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        folder_ = fs::temp_directory_path() / ("activity-pages-" + std::to_string(::getpid()));
        backend_ = std::make_unique<demobackend::DemoBackend>(demobackend::demoTestOptions(folder_));
        backend_->writeSettings(dir_ / "demo-settings.json");
        // importFile answers an empty string on success. The settings are reloaded afterwards so
        // that the addresses built later use the imported back end.
        ASSERT_EQ(SettingsStore().importFile(dir_ / "demo-settings.json"), "");
        (void)defaults().reloadSettings();
        // The last evaluation's form is expected to carry this key, as pdv=0000100001.
        store_.partners[u"0000100001"] = u"Bar Sol";
    }
    void TearDown() override {
        // The back end goes first, because its folder is removed next. The error_code overload
        // keeps a failed removal from throwing, so the base class's TearDown still runs.
        backend_.reset();
        std::error_code ec;
        fs::remove_all(folder_, ec);
        ShellTest::TearDown();
    }
    // The web container's request, sent on the shared session; waits for the answer (a hang ends the test).
    static HttpResult load(XoContenedorWeb& web) {
        const auto asked = web.cargarPeticion();
        if (!asked) {
            // ASSERT macros can't be used in a function that returns a value, so the failure is
            // recorded and an empty result goes back to the caller.
            ADD_FAILURE() << "the container has no request for " << web.url;
            return {};
        }
        platform::UrlRequest request;
        request.method = asked->method;
        request.url = asked->url;
        request.headers = asked->headers;
        request.body = asked->body;
        // The callback holds its own reference to the promise. After a timeout this function has
        // already returned, and a late answer must still find a live promise to set.
        auto done = std::make_shared<std::promise<HttpResult>>();
        auto result = done->get_future();
        sharedUrlSession().send(std::move(request), [done](HttpResult r) { done->set_value(std::move(r)); });
        if (result.wait_for(std::chrono::seconds(120)) != std::future_status::ready) {
            ADD_FAILURE() << "no answer from " << asked->url;
            return {};
        }
        return result.get();
    }

    fs::path folder_;
    std::unique_ptr<demobackend::DemoBackend> backend_;
    RowsDetailStore store_;
};

struct ActivityPageCase {
    const char* name;
    const char16_t* type;
    // The action on the detail that should put the web page on screen; the loop below is the same
    // for both pages.
    std::function<void(XoActivityDetail&)> open;
    std::vector<std::string> texts;  // in the page
};

TEST_F(ActivityWebPagesTest, BothPagesComeFromTheConfiguredBackEndInSpanish) {
    const std::string base = backendBaseUrl();
    // rfind with position 0 looks for the prefix at the start only, so 0 means that the address
    // begins with it. This makes sure the pages are asked from the local back end before any
    // request is sent.
    ASSERT_EQ(base.rfind("https://127.0.0.1:", 0), 0u) << base;
    const std::vector<ActivityPageCase> cases = {
        {"online detail",
         u"ZP51",
         [](XoActivityDetail& d) { d.mostrarDetalleOnline(); },
         {"<title>Acciones online</title>", "Página de demostración: Acciones online.", "tipoact=ZP51", "objectid=A1"}},
        {"last evaluation",
         u"ZP10",
         [](XoActivityDetail& d) { d.mostrarUltimaEvaluacion(); },
         {"<title>Directorio</title>", "Formulario recibido:", "from=nui/autoevaluaciones.html", "pdv=0000100001"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases reuse the id A1, so the second one replaces the first one's row, ZP51 by
        // ZP10.
        store_.openRows[u"A1"] = visit(u"A1", c.type);
        auto detail = std::make_shared<XoActivityDetail>(DetailRequest{u"A1", false, std::nullopt, 1}, store_);
        detail->viewDidLoad();
        // The count is taken before the action, so the check below demands exactly one new modal
        // whatever was already presented.
        const std::size_t before = navigator_.modals().size();
        c.open(*detail);
        const auto modals = navigator_.modals();
        ASSERT_EQ(modals.size(), before + 1);
        // The cast gives null when the new modal is of another type, and the assertion then stops
        // before it is dereferenced.
        const auto web = std::dynamic_pointer_cast<XoContenedorWeb>(modals.back());
        ASSERT_TRUE(web);
        EXPECT_EQ(web->url.rfind(base, 0), 0u) << web->url;
        const HttpResult page = load(*web);
        ASSERT_FALSE(page.hasError()) << page.error.loadingCode;
        ASSERT_TRUE(page.response);
        EXPECT_EQ(page.status(), 200) << page.response->body;
        for (const auto& text : c.texts)
            EXPECT_NE(page.response->body.find(text), std::string::npos) << text << "\n" << page.response->body;
        // Dismissed so that the next case doesn't start with this page still presented.
        navigator_.dismiss(web);
    }
}

}  // namespace
}  // namespace app::testing
