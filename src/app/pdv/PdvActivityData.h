// PdvActivityData: what the activations and the activity tabs read of a business partner: its leads (the
// activations) with their status texts, the next planned visit and the point of sale's name. The real one reads
// the KOLVA and CMKT packages; tests give tables of their own.
//
// Threads: main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/time/Time.h"

namespace app {

struct PdvActivation {
    std::optional<std::u16string> desc;  // LEAD_DESC
    std::optional<platform::Date> dateIni;
    std::optional<platform::Date> dateFin;
    std::optional<std::u16string> status;  // STATUS
    std::optional<std::u16string> objRef;  // the commercial action's key
};

struct PdvPlannedVisit {
    std::u16string activityId;
    std::optional<std::u16string> desc;  // ACTVT_DESC
    std::optional<platform::Date> dateIni;
};

class PdvActivityData {
  public:
    virtual ~PdvActivityData() = default;
    // The leads whose BP_NUMBER is the key (order not promised; the screen sorts).
    virtual std::vector<PdvActivation> activations(const std::u16string& key) = 0;
    // LEAD_STS_DESC of the status code, or nullopt without a row.
    virtual std::optional<std::u16string> statusText(const std::u16string& code) = 0;
    // NAME of the own header row, else of the first extended header row; nullopt with neither.
    virtual std::optional<std::u16string> pdvName(const std::u16string& key) = 0;
    // NAME of the own header row only (the deregistration e-mail's body).
    virtual std::optional<std::u16string> ownHeadName(const std::u16string& key) = 0;
    // The business partner's planned ("E0002") activity with the latest start date and time, or nullopt.
    virtual std::optional<PdvPlannedVisit> nextPlannedVisit(const std::u16string& bpNumber) = 0;

    // The installed one (the packages' when none is installed).
    static std::shared_ptr<PdvActivityData> current();
    static void install(std::shared_ptr<PdvActivityData> data);
};

// The packages' rows.
std::shared_ptr<PdvActivityData> packageActivityData();

}  // namespace app
