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

    // Several numbers at once, a few (bound as a list) or many (an action's activations at field size, the tables
    // read whole): the same names and standard addresses in the same order, numbers not on the device without
    // either.
    std::vector<std::u16string> many(100, u"0000100002");
    many[50] = u"0000100099";
    const std::vector<std::u16string> few{u"0000100002", u"0000100099", u"0000100002"};
    for (const auto& numbers : {few, many}) {
        SCOPED_TRACE(numbers.size());
        const auto places = data->places(numbers);
        ASSERT_EQ(places.size(), numbers.size());
        EXPECT_EQ(places.front().name, std::optional<std::u16string>(u"Cafetería La Plaza"));
        EXPECT_EQ(places.back().addresses.size(), 2u);  // both marked "X"
        EXPECT_EQ(XoAEstado::valorDireccion(*XoAEstado::direccionEstandar(places.back().addresses)),
                  std::optional<std::u16string>(u"CL Calle de Toledo ,Nº 10 en Madrid"));
        const auto& missing = numbers.size() == few.size() ? places[1] : places[50];
        EXPECT_FALSE(missing.name);
        EXPECT_TRUE(missing.addresses.empty());
    }
}

}  // namespace
}  // namespace app::testing
