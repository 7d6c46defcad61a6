// The files of the KOLVA model that the generator tests read: one list of the package's families besides the load
// control's (which the fault cases change); and the whole model read from texts that a case may change.
#pragma once

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "codegen/ModelReader.h"
#include "support/TestPaths.h"

namespace codegen {

// Supplies the generator tests with the KOLVA model as text, so that a test can change a file's
// content in memory and never touches the file on disk. readModel() loads one file, kFamilyFiles
// names the families to load, and KolvaModelTexts keeps all texts by file name and parses them on
// request. The control path is the same for its users: construct, optionally replace(), then
// read(), which builds a new Package from the current texts.
inline std::string readModel(const std::string& name) {
    // Binary mode keeps the bytes as they are, line ends included, which matters to cases that
    // search for text spanning several lines. A file that does not open gives an empty string here
    // and no error, so the trouble shows up later, when the text is parsed.
    std::ifstream in(std::string(testpaths::kolvaModelDir) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Families are read in the order of this list, after package.json and pdv_load_control.json, which
// are loaded separately. A family file that is not listed here is not part of the model the tests
// see.
inline constexpr const char* kFamilyFiles[] = {"activities.json",
                                               "activity_children.json",
                                               "activity_customizing.json",
                                               "activity_ldctrl.json",
                                               "agreements.json",
                                               "alerts.json",
                                               "comm_cond.json",
                                               "comm_terms.json",
                                               "commterms_customizing.json",
                                               "customizing_pdv.json",
                                               "employee.json",
                                               "figures_brand.json",
                                               "figures_daily_brand.json",
                                               "figures_daily_categ.json",
                                               "figures_daily_sku.json",
                                               "figures_distributor.json",
                                               "figures_nonbeer_categ.json",
                                               "figures_nonbeer_sku.json",
                                               "figures_sku.json",
                                               "finance_search.json",
                                               "notif_load_control.json",
                                               "notif_task_customizing.json",
                                               "notification.json",
                                               "other_data_voq.json",
                                               "pdv.json",
                                               "pdv_children_b.json",
                                               "pdv_contacts_comments.json",
                                               "pdv_head.json",
                                               "pdv_installed_base.json",
                                               "pdv_profit_loss.json",
                                               "pdv_profit_loss_accum.json",
                                               "rappels.json",
                                               "reseller.json",
                                               "reseller_children.json",
                                               "reseller_load_control.json",
                                               "reseller_types.json",
                                               "routes.json",
                                               "segmentation.json",
                                               "system_keys.json",
                                               "system_logs.json",
                                               "system_personalization.json",
                                               "task_load_control.json",
                                               "tasks.json",
                                               "volumes.json"};
// The KOLVA model with every file's text replaceable.
struct KolvaModelTexts {
    // Keyed by the plain file name as the list spells it; derived test models may also assign a
    // whole new text to a key before they call read().
    std::map<std::string, std::string> texts;

    KolvaModelTexts() {
        texts["package.json"] = readModel("package.json");
        texts["pdv_load_control.json"] = readModel("pdv_load_control.json");
        for (const char* file : kFamilyFiles)
            texts[file] = readModel(file);
    }
    Package read() const {
        // The package has to exist before a family can be added to it, and the load control family
        // goes in ahead of the listed ones. Being const, read() can be repeated after further
        // edits, and the result reflects the texts at that moment.
        Package p = readPackage(texts.at("package.json"), "package.json");
        readFamily(p, texts.at("pdv_load_control.json"), "pdv_load_control.json");
        for (const char* file : kFamilyFiles)
            readFamily(p, texts.at(file), file);
        return p;
    }
    // Replaces the first occurrence of `from` in the file; false (for the case to fail on) without one.
    bool replace(const std::string& file, const std::string& from, const std::string& to) {
        // at() throws std::out_of_range for a file name that is not loaded, whereas a text that
        // does not occur is reported by the return value.
        std::string& text = texts.at(file);
        const auto at = text.find(from);
        if (at == std::string::npos)
            return false;
        // Just one occurrence changes, so `from` needs enough context to hit the intended entity
        // first.
        text.replace(at, from.size(), to);
        return true;
    }
};

}  // namespace codegen
