// The addresses of the activation rows, read from a KOLVA database synchronised against the demo back end: a
// point of sale's addresses in their order (of two standard ones the later is shown), a partner without any, and the
// same read for many numbers at once.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/actions/XoAEstado.h"
#include "app/actions/XoAccionData.h"
#include "packages/kolva/KolvaTestPackage.h"
#include "support/demobackend/DemoBackend.h"
#include "support/demobackend/DemoTestOptions.h"

namespace app::testing {
namespace {

class ActionAddressPackageTest : public kolva::testing::KolvaFixture {
  protected:
    void SetUp() override {
        kolva::testing::KolvaFixture::SetUp();
        backend_ = demobackend::startPlainBackendFor(*db_, std::filesystem::path(home_.path()) / "backend");
        db_->synchronize(std::u16string(u"SyncGrpPdvData"));
        ASSERT_TRUE(backend_->syncServer().refusals().empty()) << backend_->syncServer().refusals().front();
    }
    void TearDown() override {
        backend_.reset();
        kolva::testing::KolvaFixture::TearDown();
    }

    std::unique_ptr<demobackend::DemoBackend> backend_;
};

TEST_F(ActionAddressPackageTest, AddressesComeInTheirOrderAndTheLaterStandardOneIsShown) {
    const auto data = packageActionData();
    struct Case {
        const char16_t* bp;
        std::optional<std::u16string> shown;  // nullopt: no standard address
    };
    const Case cases[] = {
        {u"0000100002", u"CL Calle de Toledo ,Nº 10 en Madrid"},  // "Plaza Mayor" 3, then "Calle de Toledo" 10
        {u"0000100099", std::nullopt},                            // no point of sale of that number
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(platform::u8(c.bp));
        const auto standard = XoAEstado::direccionEstandar(data->addresses(c.bp));
        ASSERT_EQ(standard.has_value(), c.shown.has_value());
        if (standard) {
            EXPECT_EQ(XoAEstado::valorDireccion(*standard), c.shown);
        }
    }
    const auto both = data->addresses(u"0000100002");
    ASSERT_GE(both.size(), 2u);
    EXPECT_EQ(both.front().street, std::optional<std::u16string>(u"Plaza Mayor"));

    // Many numbers at once (an action's activations at field size) read the tables whole: the same names and
    // addresses in the same order, numbers not on the device without either.
    std::vector<std::u16string> many(100, u"0000100002");
    many[50] = u"0000100099";
    const auto places = data->places(many);
    ASSERT_EQ(places.size(), many.size());
    EXPECT_EQ(places[0].name, data->pdvName(u"0000100002"));
    EXPECT_EQ(places[99].addresses.size(), both.size());
    EXPECT_EQ(XoAEstado::valorDireccion(*XoAEstado::direccionEstandar(places[99].addresses)),
              std::optional<std::u16string>(u"CL Calle de Toledo ,Nº 10 en Madrid"));
    EXPECT_FALSE(places[50].name);
    EXPECT_TRUE(places[50].addresses.empty());
}

}  // namespace
}  // namespace app::testing
