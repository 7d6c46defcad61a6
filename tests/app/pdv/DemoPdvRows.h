// The demo data set's points of sale as the list reads them from the device: the served head rows of pdv.json
// with the manager and "full" marks of their point-of-sale rows, at any scale (DemoScale's copies of the file, the
// same rows `kolvaet-demo-server --scale N` serves). Needs testpaths::demoDataDir.
#pragma once

#include <fstream>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/pdv/PdvRows.h"
#include "platform/text/Utf.h"
#include "support/TestPaths.h"
#include "support/demobackend/DemoScale.h"

namespace app::testing {

inline std::vector<PdvRow> demoPdvRows(int scale) {
    const std::string file = "pdv.json";
    std::ifstream in(std::string(testpaths::demoDataDir) + "/" + file);
    const nlohmann::json shipped = nlohmann::json::parse(in);
    const auto identifiers = demobackend::scaledIdentifiers({{file, shipped}});
    const nlohmann::json content = demobackend::scaledContent(file, shipped, scale, identifiers);
    const auto text = [](const nlohmann::json& row, const char* name) {
        const auto it = row.find(name);
        return it != row.end() && it->is_string() ? platform::u16(it->get<std::string>().c_str()) : std::u16string();
    };
    std::unordered_map<std::u16string, std::pair<std::u16string, std::u16string>> managers;
    std::vector<PdvRow> out;
    for (const auto& entry : content) {
        if (entry.value("held", false))
            continue;
        const std::string entity = entry.value("entity", "");
        if (entity == "PDV") {
            for (const auto& row : entry["rows"])
                managers[text(row, "PDV_KEY")] = {text(row, "GC_FNAME"), text(row, "GC_LNAME")};
        } else if (entity == "PDV_HEAD") {
            for (const auto& row : entry["rows"]) {
                PdvRow r;
                r.key = text(row, "PDV_KEY");
                r.name = text(row, "NAME");
                r.city = text(row, "CITY");
                r.postalCode = text(row, "POSTAL_CODE");
                r.street = text(row, "STREET");
                r.frenteCod = text(row, "FRENTE_COD");
                r.horecaCod = text(row, "HORECA_COD");
                r.clasificCod = text(row, "CLASIFIC_COD");
                out.push_back(std::move(r));
            }
        }
    }
    for (auto& r : out) {
        if (const auto it = managers.find(r.key); it != managers.end()) {
            r.full = true;
            r.managerFirstName = it->second.first;
            r.managerLastName = it->second.second;
        }
    }
    return out;
}

}  // namespace app::testing
