// The files of the KOLVA model that the generator tests read: one list of the package's families besides the load
// control's (which the fault cases change), and the catalogue files.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace codegen {

inline std::string readModel(const std::string& name) {
    std::ifstream in(std::string(KOLVAET_KOLVA_MODEL_DIR) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline constexpr const char* kFamilyFiles[] = {"alerts.json",
                                               "finance_search.json",
                                               "notif_load_control.json",
                                               "notif_task_customizing.json",
                                               "notification.json",
                                               "pdv.json",
                                               "pdv_profit_loss.json",
                                               "pdv_profit_loss_accum.json",
                                               "system_keys.json",
                                               "system_logs.json",
                                               "system_personalization.json",
                                               "task_load_control.json",
                                               "tasks.json"};
inline constexpr const char* kCatalogueFiles[] = {"catalogue_activities.json", "catalogue_customizing.json",
                                                  "catalogue_pdv.json", "catalogue_sales.json",
                                                  "catalogue_system.json"};

}  // namespace codegen
