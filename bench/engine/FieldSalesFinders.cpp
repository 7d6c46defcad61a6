// The finders by key of the field-sales screens through the object layer, beside the same statements run on the
// engine alone, on one KOLVA package database: the package creates its schema as the application does, the
// points of sale and their heads are loaded with the engine's own statements, and then each key is looked up
// once through the generated class (ZYR_KOLVAPDV::findByPrimaryKey, ZYR_KOLVAPDV_HEAD::findByPrimaryKey) and once
// through a prepared engine statement of the finder's own text, its text key bound as the object layer binds it
// and every column read as text. The difference is the object layer's own cost per call (binding, result set,
// the entity built from the row); engine_fieldsales_bench sets the engine's finders beside SQLite's.
//
//   taskset -c 2 build/release/bench/engine/engine_fieldsales_finders_bench [--pdvs=20000] [--calls=2000]
// Built by the default build, run by hand; never part of a test.
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/api/CVApi.h"
#include "objectlayer/db/ZYRConnectionProfile.h"
#include "objectlayer/db/zyr_qk_db_DatabaseManagerImpl.h"
#include "packages/kolva/PdvHead.h"
#include "packages/kolva/PointsOfSale.h"
#include "packages/kolva/ZYR_KOLVAKOLVADB.h"
#include "platform/files/ApplicationHome.h"
#include "platform/text/Utf.h"

namespace {

std::string pdvKey(int64_t i) {
    char text[32];
    std::snprintf(text, sizeof text, "%010lld", static_cast<long long>(3100000000ll + i * 7));
    return text;
}

double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string errorText(const CVError* error) {
    char buffer[256];
    cvApiErrorText(error, buffer, sizeof buffer);
    return buffer;
}

// The generated finders' texts (PointsOfSale.cpp, PdvHead.cpp).
const char* const kPdvFinder =
    "SELECT x.\"a\",x.\"b\",x.\"c\",x.\"d\",x.\"e\",x.\"f\",x.\"g\",x.\"h\",x.\"pending\",x.\"_pc\",x.\"_rp\","
    "x.\"_rf\",x.\"i\",x.\"_rc\",x.\"_ds\",x.\"cvpOperation_length\",x.\"cvpOperationLobs_length\" FROM "
    "\"kolva_1_0_pdv\" x WHERE (((x.\"pending\" = 1 or not exists (select x_os.\"i\" from \"kolva_1_0_pdv_os\" x_os "
    "where x_os.\"i\" = x.\"i\")))) and ( x.\"a\" = ?)";
const char* const kHeadFinder =
    "SELECT x.\"a\",x.\"b\",x.\"c\",x.\"d\",x.\"e\",x.\"f\",x.\"g\",x.\"h\",x.\"i\",x.\"j\",x.\"l\",x.\"m\","
    "x.\"pending\",x.\"_pc\",x.\"_rp\",x.\"_rf\",x.\"n\",x.\"_rc\",x.\"_ds\",x.\"cvpOperation_length\","
    "x.\"cvpOperationLobs_length\" FROM \"kolva_1_0_pdv_head\" x WHERE (((x.\"pending\" = 1 or not exists (select "
    "x_os.\"n\" from \"kolva_1_0_pdv_head_os\" x_os where x_os.\"n\" = x.\"n\")))) and ( x.\"a\" = ?)";

// Loads the points of sale and their heads in one transaction; false with the error printed.
bool load(CVConnection* c, int64_t pdvs) {
    CVPreparedStatement* pdv = c->PrepareStatement(
        "insert into \"kolva_1_0_pdv\" (\"a\",\"b\",\"d\",\"e\",\"pending\",\"_pc\",\"i\") values (?,?,?,?,0,'N',?)");
    CVPreparedStatement* head = c->PrepareStatement(
        "insert into \"kolva_1_0_pdv_head\" (\"a\",\"b\",\"c\",\"d\",\"f\",\"pending\",\"_pc\",\"n\") "
        "values (?,?,?,?,?,0,'N',?)");
    if (pdv == nullptr || head == nullptr) {
        std::fprintf(stderr, "prepare failed: %s\n", errorText(c->GetLastError()).c_str());
        return false;
    }
    for (int64_t i = 0; i < pdvs; ++i) {
        const std::string key = pdvKey(i);
        const std::string rep = "REP" + std::to_string(i % 100);
        const std::string name = "Bar Peñalver " + std::to_string(i);
        bool ok = pdv->SetParameterString(1, key.data(), static_cast<int32_t>(key.size())) &&
                  pdv->SetParameterString(2, rep.data(), static_cast<int32_t>(rep.size())) &&
                  pdv->SetParameterString(3, "Ana", 3) && pdv->SetParameterString(4, "Muñoz", 6) &&
                  pdv->SetParameterIntegerOfType(5, i + 1, kCVValueInt64) && pdv->ExecuteStatement();
        ok = ok && head->SetParameterString(1, key.data(), static_cast<int32_t>(key.size())) &&
             head->SetParameterString(2, name.data(), static_cast<int32_t>(name.size())) &&
             head->SetParameterString(3, "Sevilla", 7) && head->SetParameterString(4, "41001", 5) &&
             head->SetParameterString(5, "FA", 2) && head->SetParameterIntegerOfType(6, i + 1, kCVValueInt64) &&
             head->ExecuteStatement();
        if (!ok) {
            std::fprintf(stderr, "insert failed: %s\n", errorText(c->GetLastError()).c_str());
            return false;
        }
    }
    pdv->Close();
    head->Close();
    return c->Commit();
}

// The engine alone: the finder's statement prepared once, each key bound and every column read as text. The
// rows found are counted into *found.
double engineRun(CVConnection* c, const char* sql, uint16_t columns, int64_t pdvs, int64_t calls, int64_t* found) {
    CVPreparedStatement* st = c->PrepareStatement(sql);
    if (st == nullptr) {
        std::fprintf(stderr, "prepare failed: %s\n", errorText(c->GetLastError()).c_str());
        return -1;
    }
    char text[512];
    const double start = now();
    for (int64_t k = 0; k < calls; ++k) {
        const std::string key = pdvKey((k * 7919 + 11) % pdvs);
        if (!st->SetParameterString(1, key.data(), static_cast<int32_t>(key.size()))) {
            return -1;
        }
        CVResultSet* rs = st->ExecuteQuery();
        if (rs == nullptr) {
            return -1;
        }
        while (rs->Next()) {
            for (uint16_t column = 1; column <= columns; ++column) {
                if (!rs->IsNull(column)) {
                    rs->GetString(column, text, sizeof text);
                }
            }
            ++*found;
        }
        rs->Close();
    }
    const double seconds = now() - start;
    st->Close();
    return seconds;
}

// The generated class: one findByPrimaryKey per key, the entity's key read back.
template <typename Entity>
double layerRun(int64_t pdvs, int64_t calls, int64_t* found) {
    const double start = now();
    for (int64_t k = 0; k < calls; ++k) {
        const std::u16string key = platform::u16(pdvKey((k * 7919 + 11) % pdvs));
        if (const auto row = Entity::findByPrimaryKey(key); row != nullptr && row->PDV_KEY() == key) {
            ++*found;
        }
    }
    return now() - start;
}

}  // namespace

int main(int argc, char** argv) {
    int64_t pdvs = 20000;
    int64_t calls = 2000;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--pdvs=", 0) == 0) {
            pdvs = std::atoll(a.c_str() + 7);
        } else if (a.rfind("--calls=", 0) == 0) {
            calls = std::atoll(a.c_str() + 8);
        } else {
            std::fprintf(stderr, "usage: %s [--pdvs=N (20000)] [--calls=N (2000)]\n", argv[0]);
            return 2;
        }
    }
    if (pdvs < 1 || calls < 1) {
        std::fprintf(stderr, "--pdvs and --calls must be at least 1\n");
        return 2;
    }
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("kolvaet-finders-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    ::setenv("KOLVAET_HOME", folder.c_str(), 1);
    platform::ApplicationHome::reset();
    (void)platform::ApplicationHome::ensureCreated();
    int status = 1;
    {
        const auto db = kolva::ZYR_KOLVAKOLVADB::instance();
        db->getSynchronizationProfile()->setUser(u"alice");
        db->createDatabase();
        const std::string connection =
            objectlayer::zyr_qk_db_DatabaseManagerImpl::connectionString(*db->getConnectionProfile());
        CVError error;
        CVConnection* c = CVDatabaseManager::OpenConnection(connection.c_str(), &error);
        if (c == nullptr) {
            std::fprintf(stderr, "open failed: %s\n", errorText(&error).c_str());
        } else if (load(c, pdvs)) {
            std::printf("%lld points of sale, %lld calls per finder\n", static_cast<long long>(pdvs),
                        static_cast<long long>(calls));
            std::printf("%-22s %14s %16s %12s  %s\n", "finder", "engine us/call", "object us/call", "engine share",
                        "check");
            struct Finder {
                const char* name;
                const char* sql;
                uint16_t columns;
                double (*layer)(int64_t, int64_t, int64_t*);
            };
            const Finder finders[] = {{"pdv_by_key", kPdvFinder, 17, layerRun<kolva::ZYR_KOLVAPDV>},
                                      {"pdv_head_by_key", kHeadFinder, 21, layerRun<kolva::ZYR_KOLVAPDV_HEAD>}};
            status = 0;
            for (const Finder& f : finders) {
                int64_t engineFound = 0;
                int64_t layerFound = 0;
                const double engine = engineRun(c, f.sql, f.columns, pdvs, calls, &engineFound);
                const double layer = f.layer(pdvs, calls, &layerFound);
                const bool same = engine >= 0 && engineFound == calls && layerFound == calls;
                status = same ? status : 1;
                std::printf("%-22s %14.2f %16.2f %12.2f  %s\n", f.name, engine * 1e6 / static_cast<double>(calls),
                            layer * 1e6 / static_cast<double>(calls), layer > 0 ? engine / layer : 0,
                            same ? "every key found" : "MISSING ROWS");
            }
        }
        if (c != nullptr) {
            c->Close(nullptr);
        }
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return status;
}
