// Makes (or reuses) the home of the screens' benchmark and writes what its comparison needs: the two package
// databases' connection texts and the statements the screens run, taken from the generated classes
// (ScreensCases.h). Run by engine_screens_bench, which names the connections file as its one argument and reads
// its report lines ("C scale N", "E home ...") from standard output.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "ScreensCases.h"
#include "SynchronisedHome.h"
#include "objectlayer/db/ZYRConnectionProfile.h"
#include "objectlayer/db/zyr_qk_db_DatabaseManagerImpl.h"
#include "objectlayer/persistence/ZYRGeneratedClass.h"
#include "packages/cmkt/CmktPackage.h"
#include "packages/cmkt/ZYR_CMKTCMKTDB.h"
#include "packages/kolva/KolvaPackage.h"
#include "packages/kolva/ZYR_KOLVAKOLVADB.h"
#include "platform/text/Utf.h"

namespace {

using namespace screensbench;
using objectlayer::ZYRGeneratedClass;
using Classes = std::span<const ZYRGeneratedClass* const>;

Case makeCase(std::string name, Package package, std::string sql, std::string valuesSql = {}, int64_t calls = 1,
              bool gather = false, int64_t rounds = 1, Values fixed = {}) {
    return Case{std::move(name), package, std::move(sql), std::move(valuesSql),
                calls,           gather,  rounds,         std::move(fixed)};
}

const ZYRGeneratedClass& generated(Classes classes, std::u16string_view entity) {
    for (const ZYRGeneratedClass* c : classes) {
        if (c->entityName == entity) {
            return *c;
        }
    }
    std::fprintf(stderr, "no generated class %s\n", platform::u8(entity).c_str());
    std::exit(2);
}

// The object layer's statement of a finder: a list finder's stored text after "select ", a single one as it stands.
std::string finderText(Classes classes, std::u16string_view entity, std::u16string_view query) {
    for (const auto& q : generated(classes, entity).queries) {
        if (q.name == query) {
            return q.single ? platform::u8(q.text) : "select " + platform::u8(q.text);
        }
    }
    std::fprintf(stderr, "no query %s of %s\n", platform::u8(query).c_str(), platform::u8(entity).c_str());
    std::exit(2);
}

std::string findAllText(Classes classes, std::u16string_view entity) {
    return "select " + platform::u8(generated(classes, entity).findAllText);
}

// A parent's list of children, as the object layer loads it.
std::string childFinderText(Classes classes, std::u16string_view parent, std::u16string_view child) {
    for (const auto& c : generated(classes, parent).children) {
        const ZYRGeneratedClass& info = c.child();
        if (info.entityName == child) {
            return "select " + platform::u8(info.queries[c.childFinder].text);
        }
    }
    std::fprintf(stderr, "no child %s of %s\n", platform::u8(child).c_str(), platform::u8(parent).c_str());
    std::exit(2);
}

std::vector<Case> screenCases() {
    const Classes k = kolva::generatedClasses();
    const Classes m = cmkt::generatedClasses();
    constexpr int64_t kKeys = 200;  // a detail opened for that many points of sale
    constexpr int64_t kKeyRounds = 5;
    std::vector<Case> out;
    // The point-of-sale list (and each search keystroke, which reads it again): both findAlls.
    out.push_back(makeCase("pdv_list_pdv", kKolva, findAllText(k, u"PDV")));
    out.push_back(makeCase("pdv_list_heads", kKolva, findAllText(k, u"PDV_HEAD")));
    // A point of sale's detail: its row, its head (the agenda's week reads one per activity too) and its resellers.
    out.push_back(makeCase("pdv_detail_pdv", kKolva, finderText(k, u"PDV", u"findByPrimaryKey"),
                           "select a from kolva_1_0_pdv order by a", kKeys, false, kKeyRounds));
    out.push_back(makeCase("pdv_detail_head", kKolva, finderText(k, u"PDV_HEAD", u"findByPrimaryKey"),
                           "select a from kolva_1_0_pdv_head order by a", kKeys, false, kKeyRounds));
    out.push_back(makeCase("pdv_detail_resellers", kKolva, childFinderText(k, u"PDV", u"PDV_RESELLER"),
                           "select i from kolva_1_0_pdv order by a", kKeys, false, kKeyRounds));
    // The agenda's week (the plan's first), the activities of the open status, and each one's type.
    out.push_back(makeCase("agenda_week", kKolva, finderText(k, u"ACTVT_ACTIVE", u"findByPlanInterval"),
                           "select min(g), cast(dateadd(day, 6, min(g)) as date) from kolva_1_0_actvt_active"));
    out.push_back(makeCase("agenda_open_status", kKolva, finderText(k, u"ACTVT_ACTIVE", u"findByStatus"), "", 1, false,
                           1, Values{std::string("E0001")}));
    out.push_back(makeCase("agenda_activity_type", kKolva, finderText(k, u"ACTVT_TYPE_CUST", u"findByPrimaryKey"),
                           "select c from kolva_1_0_actvt_active order by z", kKeys, false, kKeyRounds));
    // The alerts of the critical priority, and the heads of their points of sale (the store's own read).
    out.push_back(makeCase("alerts_of_priority", kKolva, finderText(k, u"ALERT_ACTIVE", u"findByPriority"), "", 1,
                           false, 1, Values{std::string("1")}));
    {
        std::string marks;
        for (int i = 0; i < 20; ++i) {
            marks += i ? ",?" : "?";
        }
        out.push_back(
            makeCase("alert_heads", kKolva,
                     "select x.\"a\",x.\"b\",x.\"c\",x.\"d\",x.\"e\",x.\"f\",x.\"g\",x.\"h\",x.\"i\",x.\"j\",x.\"l\","
                     "x.\"m\",x.\"pending\",x.\"_pc\",x.\"_rp\",x.\"_rf\",x.\"n\",x.\"_rc\",x.\"_ds\","
                     "x.\"cvpOperation_length\",x.\"cvpOperationLobs_length\" from kolva_1_0_pdv_head x where "
                     "x.\"a\" in  (" +
                         marks +
                         ")  and (( x.\"pending\" = 1 or not exists (select 1 from \"kolva_1_0_pdv_head_os\" x_os "
                         "where  x.\"n\" = x_os.\"n\")) )",
                     "select a from kolva_1_0_pdv_head order by a", 20, true, 20));
    }
    // The action list, one action's detail, and its activation list: the leads of the action and the names of
    // every point of sale (the store's own reads).
    out.push_back(makeCase("action_list", kCmkt, findAllText(m, u"ACTION")));
    out.push_back(makeCase("action_detail", kCmkt, finderText(m, u"ACTION", u"findByPrimaryKey"),
                           "select a from cmkt_1_0_action order by a", kKeys, false, kKeyRounds));
    out.push_back(makeCase("activation_leads", kCmkt,
                           "select l.\"a\" as LEAD_ID,l.\"c\" as LEAD_DESC,l.\"f\" as STATUS,l.\"j\" as BP_NUMBER from "
                           "cmkt_1_0_lead l where l.\"m\"= ?  and (( l.\"pending\" = 1 or not exists (select 1 from "
                           "\"cmkt_1_0_lead_os\" l_os where  l.\"n\" = l_os.\"n\")) )",
                           "select m from cmkt_1_0_lead group by m order by count(*) desc, m", 1));
    out.push_back(
        makeCase("activation_heads", kKolva,
                 "select h.\"a\" as PDV_KEY,h.\"b\" as NAME from kolva_1_0_pdv_head h where ( h.\"pending\" = 1 or "
                 "not exists (select 1 from \"kolva_1_0_pdv_head_os\" h_os where  h.\"n\" = h_os.\"n\")) "));
    // The dashboards of a point of sale: its head by the header's pattern, the monthly figures by brand and by
    // product, the daily ones by brand and the profit and loss of a month.
    out.push_back(
        makeCase("dashboard_head", kKolva,
                 "select x.\"a\",x.\"b\",x.\"c\",x.\"d\",x.\"e\",x.\"f\",x.\"g\",x.\"h\",x.\"i\",x.\"j\",x.\"l\","
                 "x.\"m\",x.\"pending\",x.\"_pc\",x.\"_rp\",x.\"_rf\",x.\"n\",x.\"_rc\",x.\"_ds\","
                 "x.\"cvpOperation_length\",x.\"cvpOperationLobs_length\" from kolva_1_0_pdv_head x where x.\"a\" "
                 "like  ?  and (( x.\"pending\" = 1 or not exists (select 1 from \"kolva_1_0_pdv_head_os\" x_os "
                 "where  x.\"n\" = x_os.\"n\")) )",
                 "select '%' || a || '%' from kolva_1_0_pdv_head order by a", 20));
    out.push_back(makeCase("dashboard_brand_month", kKolva,
                           finderText(k, u"PDV_VTAS_MARCA_DW", u"findByID_PDV_CODIGMES"),
                           "select distinct a, c from kolva_1_0_pdv_vtas_marca_dw order by a, c", kKeys));
    out.push_back(makeCase("dashboard_sku_month", kKolva, finderText(k, u"PDV_VTAS_SKU_DW", u"findByID_PDV_CODIGMES"),
                           "select distinct a, d from kolva_1_0_pdv_vtas_sku_dw order by a, d", kKeys));
    out.push_back(makeCase("dashboard_brand_day", kKolva, finderText(k, u"PDV_VTAS_MARCA_D_DW", u"findByPDVkey"),
                           "select a, b, c from kolva_1_0_pdv_vtas_marca_d_dw order by a, b, c", kKeys));
    out.push_back(makeCase("dashboard_profit_loss", kKolva, finderText(k, u"PDV_CR_VOQ", u"findByID_PDV_CODIGMES"),
                           "select a, c from kolva_1_0_pdv_cr_voq order by a, c", kKeys));
    // The distributor list.
    out.push_back(makeCase("distributor_list", kKolva, findAllText(k, u"RESELLER")));
    return out;
}

// The home made or reused, and its databases' connection texts written for the later steps. They may hold the
// databases' key: the file is the owner's alone and goes with the run's folder.
int makeHome(const Files& f, FILE* out) {
    std::string kolvaText, cmktText;
    {
        benchhome::SynchronisedHome home;
        kolvaText = objectlayer::zyr_qk_db_DatabaseManagerImpl::connectionString(
            *kolva::ZYR_KOLVAKOLVADB::instance()->getConnectionProfile());
        cmktText = objectlayer::zyr_qk_db_DatabaseManagerImpl::connectionString(
            *cmkt::ZYR_CMKTCMKTDB::instance()->getConnectionProfile());
        std::fprintf(out, "C scale %d\n", home.scale());
    }
    const int fd = ::open(f.connections.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) {
        std::fprintf(out, "E home the connections could not be written\n");
        return 1;
    }
    const std::string text = kolvaText + "\n" + cmktText + "\n";
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return written ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CONNECTIONS-FILE (run by engine_screens_bench)\n", argv[0]);
        return 2;
    }
    const Files files{argv[1], "", ""};
    if (!writeCases(casesFile(files), screenCases())) {
        std::fprintf(stdout, "E home the cases could not be written\n");
        return 1;
    }
    return makeHome(files, stdout);
}
