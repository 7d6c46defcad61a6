// ActivityLooks: how the planner paints and labels an activity: a colour per activity type (a yellow for the
// visits of points of sale of sales front "FA"), at full strength for what can be edited and faint for what is
// read only, and a caption that names the business partner.
//
// Threads: any; the partner lookup is called on the caller's thread.
#pragma once

#include <optional>
#include <string>

#include "platform/ui/Color.h"

namespace app {

// Roles of an activity's business partner.
inline constexpr std::u16string_view kRolePointOfSale = u"ZCRPDV";
inline constexpr std::u16string_view kRoleDistributor = u"ZKZDIS";

enum class ColourKind { editable, readOnly };

// The partners' names and fronts on the device; nothing for a partner that is not there.
class PartnerLookup {
  public:
    virtual ~PartnerLookup() = default;
    virtual std::optional<std::u16string> pointOfSaleName(const std::u16string& bpNumber) const = 0;
    virtual std::optional<std::u16string> pointOfSaleFront(const std::u16string& bpNumber) const = 0;
    virtual std::optional<std::u16string> distributorName(const std::u16string& bpNumber) const = 0;
};

struct ActivityLabelFields {
    std::u16string type;  // ACTVT_TYPE
    std::u16string bpNumber;
    std::u16string bpRole;
    std::optional<std::u16string> companyName;
    std::u16string description;  // ACTVT_DESC
};

class ActivityLooks {
  public:
    // The colour of a type code; opaque black for a code without a colour of its own.
    static ui::Color colourForType(std::u16string_view type, ColourKind kind);
    // The colour of an activity, the front rule included.
    static ui::Color colourFor(const ActivityLabelFields& a, const PartnerLookup& partners, ColourKind kind);
    // The caption: the partner's name, the company name for another role, else the description.
    static std::u16string captionFor(const ActivityLabelFields& a, const PartnerLookup& partners);
};

}  // namespace app
