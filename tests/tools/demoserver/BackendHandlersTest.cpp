// The demo back end's named replay handlers, driven by a KOLVA database through the real synchronisation: the
// on-demand download brings a point of sale's rows that the server held back (all of them for the full load, the
// head only for the head load), the head-extension search brings the held rows that match its criteria and its
// reset takes them back, and a created activity comes back with the server's key; a point of sale's update keeps
// the changed children that travel inside it. The data set's forty points of
// sale and twelve alerts reach the device through their groups.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "packages/kolva/Activities.h"
#include "packages/kolva/ActivityChildren.h"
#include "packages/kolva/Alerts.h"
#include "packages/kolva/KolvaTestPackage.h"
#include "packages/kolva/PdvChildrenB.h"
#include "packages/kolva/PdvContactsComments.h"
#include "packages/kolva/PdvHead.h"
#include "packages/kolva/PdvLoadControl.h"
#include "packages/kolva/PointsOfSale.h"
#include "packages/kolva/ResellerChildren.h"
#include "packages/kolva/Resellers.h"
#include "platform/text/Utf.h"
#include "DemoBackedKolva.h"
#include "support/demobackend/DemoBackend.h"
#include "support/demobackend/DemoHandlers.h"
#include "support/demobackend/DemoTestOptions.h"

namespace {

namespace fs = std::filesystem;

class BackendHandlers : public demobackend::testing::DemoBackedKolva {
  protected:
    size_t count(const std::u16string& sql) {
        const auto c = column(sql);
        return c.empty() ? 0 : static_cast<size_t>(std::stoul(std::string(c.front().begin(), c.front().end())));
    }
    bool served(const std::string& table, size_t column, const std::string& value) {
        const auto rows = backend_->rows(table);
        return std::any_of(rows.begin(), rows.end(), [&](const testsupport::SyncRow& r) {
            return r[column] == testsupport::SyncValue(value);
        });
    }
};

TEST_F(BackendHandlers, TheOnDemandDownloadBringsThePointOfSalesHeldRows) {
    struct Case {
        const char16_t* number;
        bool full;               // LOAD_PDV_LDCTRL; else LOAD_PDV_HEAD_LDCTRL
        const char16_t* name;    // of its head; nullptr: the server holds no such point of sale
        size_t general;          // rows of its general data and of each child that the load brings
    };
    // 0000500001 and 0000500002 are held with their full rows, 0000500150 as a head only.
    const Case cases[] = {
        {u"0000500001", true, u"Bar Alegría", 1},
        {u"0000500002", false, u"Cafetería Alegría", 0},
        {u"0000500150", true, u"Chiringuito Jardín 2", 0},
        {u"0000509999", true, nullptr, 0},
    };
    for (const Case& c : cases) {
        if (c.full) {
            auto load = kolva::ZYR_KOLVAPDV_LDCTRL::getInstance();
            load->setUSERID(u"JGARCIA");
            load->setPDV_NUMBER(c.number);
            load->LOAD_PDV_LDCTRL();
            load->submitPending();
        } else {
            auto load = kolva::ZYR_KOLVAPDV_HEAD_LDCTRL::getInstance();
            load->setUSERID(u"JGARCIA");
            load->setPDV_NUMBER(c.number);
            load->LOAD_PDV_HEAD_LDCTRL();
            load->submitPending();
        }
    }
    // The answer travels with the group that holds each table.
    synchronise(u"SyncGrpPdvLoadCtrl,SyncGrpPdvData");
    EXPECT_FALSE(db_->hasPendingOperations());
    for (const auto& r : backend_->replays())
        EXPECT_EQ(r.exception, "") << r.operation;

    for (const Case& c : cases) {
        const std::u16string number = c.number;
        SCOPED_TRACE(std::string(number.begin(), number.end()));
        const std::u16string table = c.full ? u"kolva_1_0_pdv_ldctrl" : u"kolva_1_0_pdv_head_ldctrl";
        EXPECT_EQ(count(u"select count(*) from " + table + u" where \"a\" = '" + number + u"' and \"pending\" = 0"), 1u)
            << "the load control, now the server's";
        const auto head = kolva::ZYR_KOLVAPDV_HEAD::findByPrimaryKey(number);
        if (!c.name) {
            EXPECT_FALSE(head);
            continue;
        }
        ASSERT_TRUE(head);
        EXPECT_EQ(head->NAME(), c.name);
        for (const char16_t* child : {u"kolva_1_0_pdv", u"kolva_1_0_status", u"kolva_1_0_other_data", u"kolva_1_0_origins",
                                      u"kolva_1_0_pdv_reseller", u"kolva_1_0_segmentation"})
            EXPECT_EQ(count(std::u16string(u"select count(*) from ") + child + u" where \"a\" = '" + number + u"'"),
                      c.general)
                << std::string(child, child + std::char_traits<char16_t>::length(child));
        for (const char16_t* child : {u"kolva_1_0_pdv_address", u"kolva_1_0_pdv_comment"})
            EXPECT_EQ(count(std::u16string(u"select count(*) from ") + child + u" where \"a\" = '" + number + u"'"),
                      c.general);
        // Loaded, the point of sale is the server's from then on: its data group brings it again.
        EXPECT_TRUE(served("kolva_1_0_pdv_head", 0, std::string(number.begin(), number.end())));
    }
    EXPECT_FALSE(served("kolva_1_0_pdv", 0, "0000500002")) << "the head load leaves the general data held";

    // The full rows are linked to their point of sale: the address of the first one through its general data.
    const auto addresses = column(u"select a.\"h\" from kolva_1_0_pdv_address a join kolva_1_0_pdv p on "
                                  u"a.\"PDV1FK\" = p.\"i\" where p.\"a\" = '0000500001'");
    ASSERT_EQ(addresses.size(), 1u);
    EXPECT_EQ(addresses.front(), u"Calle del Sol");
}

TEST_F(BackendHandlers, TheHeadExtensionSearchBringsTheMatchingHeldRowsAndItsResetTakesThemBack) {
    using Ext = kolva::ZYR_KOLVAPDV_HEAD_EXT;
    using Text = std::optional<std::u16string>;
    struct Case {
        Text postalCode, name, city, street, classification, front, channel;
        std::vector<std::u16string> keys;  // of the rows found, in order
    };
    const Case cases[] = {
        {{}, {}, u"Sevilla", {}, {}, {}, {},
         {u"0000600002", u"0000600006", u"0000600010", u"0000600014", u"0000600018", u"0000600022", u"0000600026",
          u"0000600030"}},
        {{}, u"Bar%", u"Sevilla", {}, {}, {}, {}, {u"0000600006", u"0000600014", u"0000600022", u"0000600030"}},
        {u"29015", {}, {}, {}, {}, {}, u"06", {u"0000600003", u"0000600011", u"0000600019", u"0000600027"}},
        {{}, u"levante", {}, {}, {}, {}, {}, {u"0000600001", u"0000600016"}},
        {{}, {}, {}, u"Calle Mayor%", {}, u"RF", {}, {u"0000600024"}},
        {{}, {}, u"Madrid", {}, u"OR", {}, {}, {u"0000600012", u"0000600024"}},
        {{}, u"", u"Valencia", {}, {}, u"FC", {}, {u"0000600017"}},
        {{}, u"Nada%", {}, {}, {}, {}, {}, {}},
        {u"2901", {}, {}, {}, {}, {}, {}, {}},
    };
    const auto found = [&] {
        return column(u"select \"a\" from kolva_1_0_pdv_head_ext order by \"a\"");
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE("case " + std::to_string(i));
        const auto search = Ext::getInstance();
        search->setPDV_KEY(u"");
        search->setUSERID(u"JGARCIA");
        search->PDV_HEAD_EXT_SEARCH_V2(c.postalCode, c.name, c.city, c.street, c.classification, c.front, c.channel);
        search->submitPending();
        synchronise(u"SyncGrpPdvHdExtSearch");
        EXPECT_FALSE(db_->hasPendingOperations());
        EXPECT_EQ(found(), c.keys);
        EXPECT_EQ(count(u"select count(*) from kolva_1_0_pdv_head_ext where \"b\" <> 'JGARCIA' or \"pending\" <> 0"), 0u)
            << "the rows found carry the searching user and are the server's";

        const auto reset = Ext::getInstance();
        reset->setPDV_KEY(u"");
        reset->setUSERID(u"JGARCIA");
        reset->PDV_HEAD_EXT_SEARCH_RESET();
        reset->submitPending();
        synchronise(u"SyncGrpPdvHdExtSearch");
        EXPECT_EQ(found(), std::vector<std::u16string>{}) << "the reset takes back what the search brought";
    }
    EXPECT_TRUE(backend_->rows("kolva_1_0_pdv_head_ext").empty()) << "the server keeps no row of the searches";

    // The first form of the search (without the classification) answers the same way.
    const auto search = Ext::getInstance();
    search->setPDV_KEY(u"");
    search->setUSERID(u"JGARCIA");
    search->PDV_HEAD_EXT_SEARCH(u"46001", u"Hotel%", {}, {}, {}, {});
    search->submitPending();
    synchronise(u"SyncGrpPdvHdExtSearch");
    EXPECT_EQ(found(), (std::vector<std::u16string>{u"0000600001", u"0000600009", u"0000600017", u"0000600025"}));
}

TEST_F(BackendHandlers, ACreatedActivityComesBackWithTheServersKey) {
    using Activity = kolva::ZYR_KOLVAACTVT_ACTIVE;
    synchronise(u"SyncGrpActvtActive,SyncGrpActvtClosed");
    // The server's key: ten digits, one above every activity it holds, open or closed.
    uint64_t highest = 0;
    for (const std::u16string& id : column(u"select \"b\" from kolva_1_0_actvt_active union all "
                                           u"select \"a\" from kolva_1_0_actvt_closed"))
        highest = std::max<uint64_t>(highest, std::stoull(std::string(id.begin(), id.end())));
    ASSERT_GT(highest, 0u);
    const auto expectedKey = [](uint64_t n) {
        std::string s = std::to_string(n);
        return std::u16string(10 - s.size(), u'0') + std::u16string(s.begin(), s.end());
    };

    for (const char16_t* partner : {u"0000100004", u"0000100005"}) {
        const auto activity = Activity::getInstance();
        activity->setACTVT_TYPE(u"ZP10");
        activity->setACTVT_DESC(u"Visita");
        activity->setBP_NUMBER(partner);
        activity->setBP_ROL(u"ZCRPDV");
        activity->setSTATUS(u"E0002");
        activity->setCRUSR(u"JGARCIA");
        activity->CREATE_ACTVT();
        activity->submitPending();
    }
    synchronise(u"SyncGrpActvtActive");
    EXPECT_FALSE(db_->hasPendingOperations());
    const auto first = Activity::findByPrimaryKey(expectedKey(highest + 1));
    const auto second = Activity::findByPrimaryKey(expectedKey(highest + 2));
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    EXPECT_EQ(first->BP_NUMBER(), u"0000100004");
    EXPECT_EQ(second->BP_NUMBER(), u"0000100005");
    EXPECT_EQ(first->getLastOperation(), u"") << "the server's row, nothing pending";
    EXPECT_EQ(count(u"select count(*) from kolva_1_0_actvt_active where \"b\" = '' or \"b\" is null"), 0u)
        << "no activity without its key is left";
    const std::u16string secondKey = expectedKey(highest + 2);
    EXPECT_TRUE(served("kolva_1_0_actvt_active", 1, std::string(secondKey.begin(), secondKey.end())))
        << "and served from then on";
}

TEST_F(BackendHandlers, TheChildrenOfACreatedActivityComeBackUnderTheServersKey) {
    using Activity = kolva::ZYR_KOLVAACTVT_ACTIVE;
    synchronise(u"SyncGrpActvtActive,SyncGrpActvtClosed");
    const auto activity = Activity::getInstance();
    activity->setACTVT_ID(std::u16string(u"2903101500"));
    activity->setACTVT_TYPE(u"ZP10");
    activity->setBP_NUMBER(u"0000100004");
    activity->setBP_ROL(u"ZCRPDV");
    activity->setSTATUS(u"E0002");
    activity->CREATE_ACTVT();
    const auto responsible = kolva::ZYR_KOLVAA_ACTVT_RESPONSIBLE::getInstance();
    responsible->setACTVTACTIVE1(activity);
    responsible->setISMAIN(std::u16string(u"X"));
    responsible->setRESP_USERID(u"JGARCIA");
    responsible->ACTVT_ADD_RESPONSIBLE();
    for (const char16_t* code : {u"O01", u"O02"}) {
        const auto objective = kolva::ZYR_KOLVAA_ACTVT_OBJECTIVES::getInstance();
        objective->setACTVTACTIVE1(activity);
        objective->setOBJECTIVE_CODE(code);
        objective->setCODEGRUPPE(u"ZOBJ_VTA");
        objective->ACTVT_ADD_OBJECTIVE();
    }
    activity->submitPending();
    synchronise(u"SyncGrpActvtActive");
    EXPECT_FALSE(db_->hasPendingOperations());
    EXPECT_FALSE(Activity::findByPrimaryKey(u"2903101500")) << "the device's id is gone";
    EXPECT_EQ(kolva::ZYR_KOLVAA_ACTVT_OBJECTIVES::findByACTVT_ID(u"2903101500")->size(), 0);
    EXPECT_EQ(kolva::ZYR_KOLVAA_ACTVT_RESPONSIBLE::findByACTVT_ID(u"2903101500")->size(), 0);
    const auto keys = column(u"select \"b\" from kolva_1_0_actvt_active where \"b\" <> '2903101500' and \"l\" = '0000100004'");
    // The newest key is the one the server gave.
    ASSERT_FALSE(keys.empty());

    const std::optional<std::u16string> serverKey = *std::max_element(keys.begin(), keys.end());
    ASSERT_EQ(kolva::ZYR_KOLVAA_ACTVT_OBJECTIVES::findByACTVT_ID(*serverKey)->size(), 2)
        << "both objectives under the server's key";
    EXPECT_EQ(kolva::ZYR_KOLVAA_ACTVT_RESPONSIBLE::findByACTVT_ID(*serverKey)->size(), 1);
}

TEST_F(BackendHandlers, ThePointsOfSaleAndTheAlertsOfTheDataSetReachTheDevice) {
    synchronise(u"SyncGrpPdvData,SyncGrpAlertActive,SyncGrpCustData");
    // The forty full points of sale, three more for the list's edge names, and three served as heads only.
    EXPECT_EQ(count(u"select count(*) from kolva_1_0_pdv_head"), 46u);
    EXPECT_EQ(count(u"select count(*) from kolva_1_0_pdv"), 43u);
    EXPECT_EQ(count(u"select count(*) from kolva_1_0_pdv_head where \"a\" >= '0000500001'"), 0u)
        << "the points of sale of the on-demand download stay on the server";
    EXPECT_EQ(kolva::ZYR_KOLVAPDV_HEAD::findByPrimaryKey(u"0000100001")->NAME(), u"Bar Sol");
    // Each of the four cities, and an address with its coordinates for every point of sale.
    EXPECT_EQ(column(u"select distinct \"c\" from kolva_1_0_pdv_head order by \"c\""),
              (std::vector<std::u16string>{u"Madrid", u"Málaga", u"Sevilla", u"Valencia"}));
    EXPECT_EQ(count(u"select count(*) from kolva_1_0_pdv_address where \"p\" is not null and \"q\" is not null"),
              42u);  // two more: a second standard address and one at 0/0
    // The VOQ ones: eight points of sale, one of them with a second partner.
    EXPECT_EQ(count(u"select count(*) from kolva_1_0_origins where \"b\" = 'ZSRT'"), 9u) << "the VOQ ones";

    // Thirteen open alerts: two critical, three high, four medium and one of a partner not on the device, three low;
    // and ten closed ones of Bar Sol, its history.
    int closed = 0;
    for (const auto& [priority, n] : {std::pair{u"1", 2}, std::pair{u"3", 3}, std::pair{u"5", 5}, std::pair{u"9", 3}}) {
        const auto alerts = kolva::ZYR_KOLVAALERT_ACTIVE::findByPriority(priority);
        int open = 0;
        for (int32_t i = 0; i < alerts->size(); ++i) {
            const auto a = std::dynamic_pointer_cast<kolva::ZYR_KOLVAALERT_ACTIVE>(alerts->objectAtIndex(i));
            (a->STATUS() == u"E0003" ? closed : open) += 1;
        }
        EXPECT_EQ(open, n) << "priority " << n;
    }
    EXPECT_EQ(closed, 10);
    EXPECT_TRUE(kolva::ZYR_KOLVAALERT_CAT_CUST::findByAlertTypeAndAlertCat(u"ZT22", u"Z81"));
    EXPECT_TRUE(kolva::ZYR_KOLVAALERT_CAT_CUST::findByAlertTypeAndAlertCat(u"ZT22", u"Z82"));
}

// The distributors' figures come from the seeded generator: seventeen profit-and-loss concepts and four brands and
// their total for each of the six distributors, over the thirteen months up to this one, monthly and year to date.
TEST_F(BackendHandlers, TheDistributorsFiguresCoverThirteenMonthsOfEachConceptAndBrand) {
    synchronise(u"SyncGrpPdvDistrDW");
    for (const char16_t* table : {u"kolva_1_0_dist_cr_dw", u"kolva_1_0_dist_accum_agno_cr_dw"}) {
        EXPECT_EQ(count(std::u16string(u"select count(*) from ") + table), 6u * 17u * 13u);
        EXPECT_EQ(count(std::u16string(u"select count(distinct \"b\") from ") + table + u" where \"a\" = '0000200001'"),
                  17u);
        EXPECT_EQ(column(std::u16string(u"select min(\"c\") from ") + table), std::vector<std::u16string>{u"201403"});
        EXPECT_EQ(column(std::u16string(u"select max(\"c\") from ") + table), std::vector<std::u16string>{u"201503"});
    }
    EXPECT_EQ(column(u"select \"d\" from kolva_1_0_dist_cr_dw where \"a\" = '0000200006' and \"b\" = '17' and "
                     u"\"c\" = '201503'"),
              std::vector<std::u16string>{u"Resultado neto"});
    // Each distributor's month, monthly and year to date, also has its total (brand "-").
    EXPECT_EQ(count(u"select count(*) from kolva_1_0_dist_marca_dw"), 6u * (4u + 1u) * 13u);
    EXPECT_EQ(count(u"select count(*) from kolva_1_0_dist_accum_agno_marca_dw"), 6u * (4u + 1u) * 13u);
    EXPECT_EQ(column(u"select distinct \"d\" from kolva_1_0_dist_marca_dw order by \"d\""),
              (std::vector<std::u16string>{u"Aurora", u"Brisa", u"Marea", u"Roble", u"Total distribuidor"}));
}

// The head-extension search's text criteria follow SQL LIKE, without regard to ASCII case.
TEST(DemoSearchPattern, MatchesAsSqlLike) {
    struct Case {
        const char* pattern;
        const char* text;
        bool matches;
    };
    const Case cases[] = {
        {"Bar%", "Bar Sol", true},          {"bar%", "BAR SOL", true},        {"Bar%", "El Bar", false},
        {"%sol", "Bar Sol", true},          {"%a%a%", "Taberna", true},       {"B_r%", "Bar", true},
        {"B_r", "Bear", false},             {"%", "", true},                  {"", "", true},
        {"", "x", false},                   {"%%x", "aax", true},             {"Calle%12", "Calle del Sol 12", true},
        {"Calle%12", "Calle del Sol 121", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(demobackend::likeMatches(c.pattern, c.text), c.matches) << c.pattern << " ~ " << c.text;
}

TEST_F(BackendHandlers, APointOfSalesUpdateKeepsTheChildrenThatTravelInsideIt) {
    // "Bar Sol": other data, one comment ("01") and three contact persons in the data set.
    const std::u16string sol = u"0000100001";
    synchronise(u"SyncGrpPdvData");
    const auto pdv = kolva::ZYR_KOLVAPDV::findByPrimaryKey(sol);
    ASSERT_TRUE(pdv);
    const auto other = kolva::ZYR_KOLVAOTHER_DATA::findByPrimaryKey(sol);
    ASSERT_TRUE(other);
    other->setSMT_ADR(u"reservas@barsol.es");
    other->setPDV1(pdv);
    other->UPDATE_PDV_OTHER_DATA();
    const auto contact = kolva::ZYR_KOLVAPDV_CONTACT_PERSON::getInstance();
    contact->setCP_NUMBER(u"2912165021");
    contact->setNAME_FIRST(u"Julia");
    contact->setBP_NUMBER(sol);
    contact->setPDV1(pdv);
    contact->CREATE_PDV_CONTACT_PERSON();
    const auto comments = kolva::ZYR_KOLVAPDV_COMMENT::findByBP_NUMBER(sol);
    ASSERT_TRUE(comments);
    ASSERT_EQ(comments->size(), 1);
    const auto comment = std::dynamic_pointer_cast<kolva::ZYR_KOLVAPDV_COMMENT>(comments->getObject(0));
    ASSERT_TRUE(comment);
    comment->setTEXT(std::u16string());
    comment->DELETE_PDV_COMMENT_FROM_CDB();
    pdv->UPDATE_PDV_GEN_DATA();
    pdv->submitPending();
    synchronise(u"SyncGrpPdvData");

    ASSERT_EQ(backend_->replays().size(), 1u) << "the children travel inside the point of sale's operation";
    EXPECT_EQ(backend_->replays()[0].operation, "UPDATE_PDV_GEN_DATA");
    EXPECT_EQ(backend_->replays()[0].exception, "");
    EXPECT_FALSE(db_->hasPendingOperations());
    // What the device shows after the download is the server's, and the server keeps the changes.
    const auto confirmed = kolva::ZYR_KOLVAOTHER_DATA::findByPrimaryKey(sol);
    ASSERT_TRUE(confirmed);
    EXPECT_FALSE(confirmed->isPending());
    EXPECT_EQ(confirmed->SMT_ADR(), u"reservas@barsol.es");
    EXPECT_EQ(count(u"select count(*) from kolva_1_0_pdv_comment where \"a\" = '0000100001'"), 0u);
    bool julia = false;
    const auto contacts = kolva::ZYR_KOLVAPDV_CONTACT_PERSON::findByBP_NUMBER(sol);
    for (int32_t i = 0; contacts && i < contacts->size(); ++i)
        if (const auto c = std::dynamic_pointer_cast<kolva::ZYR_KOLVAPDV_CONTACT_PERSON>(contacts->getObject(i)))
            julia = julia || (c->CP_NUMBER() == u"2912165021" && c->NAME_FIRST() == u"Julia" && !c->isPending());
    EXPECT_TRUE(julia);
    EXPECT_EQ(contacts ? contacts->size() : 0, 4);

    const auto& model = backend_->model();
    const auto column = [&](const char* entity, const char* attribute) {
        return static_cast<size_t>(model.entity(entity, "KOLVA")->attribute(attribute)->columnNumber);
    };
    EXPECT_TRUE(served("kolva_1_0_other_data", column("OTHER_DATA", "SMT_ADR"), "reservas@barsol.es"));
    EXPECT_TRUE(served("kolva_1_0_pdv_contact_person", column("PDV_CONTACT_PERSON", "CP_NUMBER"), "2912165021"));
    EXPECT_FALSE(served("kolva_1_0_pdv_comment", column("PDV_COMMENT", "BP_NUMBER"), "0000100001"))
        << "the deleted comment is gone";
}

TEST_F(BackendHandlers, ADistributorsUpdateRemovesTheCommentLinesDeletedInsideIt) {
    // "Bebidas del Sur S.A.": comment lines "00", "01" and "02" in the data set. The comment screen's save of a
    // comment of several lines: the extra lines deleted, the first updated, the distributor updated and submitted.
    const std::u16string sur = u"0000200002";
    const std::u16string text = u"Entrega los viernes antes de las 10:00.";
    synchronise(u"SyncGrpResellerData");
    const auto reseller = kolva::ZYR_KOLVARESELLER::findByPrimaryKey(sur);
    ASSERT_TRUE(reseller);
    for (const char16_t* ind : {u"01", u"02"}) {
        const auto line = kolva::ZYR_KOLVARESELLER_COMMENTS::findByPrimaryKey(sur, ind);
        ASSERT_TRUE(line) << platform::u8(ind);
        line->DELETE_RESELLER_COMMENT_FROM_CDB();
    }
    const auto first = kolva::ZYR_KOLVARESELLER_COMMENTS::findByPrimaryKey(sur, u"00");
    ASSERT_TRUE(first);
    first->setRESELLER1(reseller);
    first->setTEXT(text);
    first->UPDATE_RESELLER_COMMENT(text);
    reseller->UPDATE_RESELLER();
    reseller->submitPending();
    synchronise(u"SyncGrpResellerData");

    ASSERT_EQ(backend_->replays().size(), 1u) << "the lines travel inside the distributor's operation";
    EXPECT_EQ(backend_->replays()[0].exception, "");
    EXPECT_FALSE(db_->hasPendingOperations());
    const auto& model = backend_->model();
    const auto column = [&](const char* attribute) {
        return static_cast<size_t>(model.entity("RESELLER_COMMENTS", "KOLVA")->attribute(attribute)->columnNumber);
    };
    std::vector<std::string> served;
    for (const auto& r : backend_->rows("kolva_1_0_reseller_comments"))
        if (r[column("BP_NUMBER")] == testsupport::SyncValue(std::string("0000200002")))
            served.push_back(demobackend::valueText(r[column("IND")]) + " " +
                             demobackend::valueText(r[column("TEXT")]));
    EXPECT_EQ(served, std::vector<std::string>{"00 " + platform::u8(text)}) << "the deleted lines are gone";
    // And the device, after the download, holds the one line too.
    synchronise(u"SyncGrpResellerData");
    const auto lines = kolva::ZYR_KOLVARESELLER_COMMENTS::findBy_BP_NUMBER(sur);
    ASSERT_TRUE(lines);
    ASSERT_EQ(lines->size(), 1);
    const auto kept = std::dynamic_pointer_cast<kolva::ZYR_KOLVARESELLER_COMMENTS>(lines->getObject(0));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->IND(), u"00");
    EXPECT_EQ(kept->TEXT(), text);
}

}  // namespace
