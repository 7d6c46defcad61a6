// A decimal the rep types travels as the decimal typed: a point of sale's potential volume created on a KOLVA
// database, through its operation's row to the demo back end over the real synchronisation, is served as the
// decimal's text and comes back to the device as the same decimal, for a value a float would not keep (123.45) and
// for one of all the 28 digits of its decimal(28,8) column, which a double would not keep.
#include <gtest/gtest.h>

#include <filesystem>

#include "packages/kolva/KolvaTestPackage.h"
#include "packages/kolva/PointsOfSale.h"
#include "packages/kolva/Volumes.h"
#include "platform/decimal/Decimal.h"
#include "platform/text/Utf.h"
#include "DemoBackedKolva.h"
#include "support/demobackend/DemoBackend.h"
#include "support/demobackend/DemoHandlers.h"
#include "support/demobackend/DemoTestOptions.h"

namespace {

namespace fs = std::filesystem;

class BackendDecimals : public demobackend::testing::DemoBackedKolva {};

TEST_F(BackendDecimals, APotentialVolumeTypedComesBackAsTheDecimalTyped) {
    const std::u16string sol = u"0000100001";
    synchronise(u"SyncGrpPdvData");
    const auto pdv = kolva::ZYR_KOLVAPDV::findByPrimaryKey(sol);
    ASSERT_TRUE(pdv);
    struct Typed {
        const char16_t* category;
        const char* text;
    };
    const Typed typed[] = {{u"OWN_DEC_A", "123.45"}, {u"OWN_DEC_B", "98765432109876543210.12345678"}};
    for (const Typed& t : typed) {
        const auto line = kolva::ZYR_KOLVAPDV_VOL_POT_OWN::getInstance();
        line->setPDV_KEY(sol);
        line->setPDV1(pdv);
        line->setTYPE(u"1");
        line->setCAT_PROP(t.category);
        line->setVOL(platform::Decimal::fromString(std::string_view(t.text)));
        line->CREATE_PDV_VOLPOT_OWN();
        line->submitPending();
    }
    synchronise(u"SyncGrpPdvData");
    EXPECT_FALSE(db_->hasPendingOperations());

    const auto* entity = backend_->model().entity("PDV_VOL_POT_OWN", "KOLVA");
    ASSERT_TRUE(entity);
    const auto col = [&](const char* a) { return static_cast<size_t>(entity->attribute(a)->columnNumber); };
    for (const Typed& t : typed) {
        SCOPED_TRACE(t.text);
        std::vector<std::string> served;
        for (const auto& r : backend_->rows(entity->table))
            if (demobackend::valueText(r[col("CAT_PROP")]) == platform::u8(t.category))
                served.push_back(demobackend::valueText(r[col("VOL")]));
        ASSERT_EQ(served.size(), 1u);
        EXPECT_EQ(platform::Decimal::fromString(std::string_view(served[0])).toString(), t.text)
            << "served as " << served[0];
    }
    // The device's lines after the download: the server's, with the decimals typed.
    int found = 0;
    const auto fresh = kolva::ZYR_KOLVAPDV::findByPrimaryKey(sol);
    ASSERT_TRUE(fresh);
    fresh->clearRelationshipObjects();
    const auto lines = fresh->PDVVOLPOTOWNs();
    for (int32_t i = 0; lines && i < lines->size(); ++i) {
        const auto l = std::dynamic_pointer_cast<kolva::ZYR_KOLVAPDV_VOL_POT_OWN>(lines->getObject(i));
        for (const Typed& t : typed)
            if (l && l->CAT_PROP() == t.category) {
                ++found;
                EXPECT_FALSE(l->isPending());
                ASSERT_TRUE(l->VOL());
                EXPECT_EQ(l->VOL()->toString(), t.text);
            }
    }
    EXPECT_EQ(found, 2);
}

TEST(DemoUploadJson, KeepsEachFractionAsItsTextAndIntegersAsNumbers) {
    const auto parsed = demobackend::parseKeepingDecimals(
        R"({"VOL": 98765432109876543210.12345678, "N": 12, "U": 18446744073709551615, "E": 1.5e3, "S": "x",
            "L": [0.1, {"D": -0.000123}]})");
    EXPECT_EQ(parsed["VOL"], "98765432109876543210.12345678");
    EXPECT_TRUE(parsed["N"].is_number_integer());
    EXPECT_EQ(parsed["N"], 12);
    EXPECT_TRUE(parsed["U"].is_number_unsigned());
    EXPECT_EQ(parsed["E"], "1.5e3");
    EXPECT_EQ(parsed["S"], "x");
    EXPECT_EQ(parsed["L"][0], "0.1");
    EXPECT_EQ(parsed["L"][1]["D"], "-0.000123");
    EXPECT_THROW(demobackend::parseKeepingDecimals("{\"a\": 1.5"), nlohmann::json::exception);
}

}  // namespace
