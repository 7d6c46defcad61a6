// XoPopOverPendientes: the read-only popover with the address of an unplanned activity's partner, opened by a
// double tap on its row of the planner's list. A point of sale shows its code, Horeca channel, street (its
// standard address when complete), town and postal code under its name. A distributor has no code of a point of
// sale, channel or street of its own: the popover shows its number as the code, its town and postal code, and
// leaves the channel and street empty. A partner that is not on the device opens the popover empty.
//
// Threads: any.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace app {

// What the popover shows of its partner.
struct PartnerAddress {
    std::u16string name;
    std::u16string code;
    std::u16string horeca;
    std::u16string street;
    std::u16string city;
    std::u16string postalCode;
};

// One of a point of sale's addresses.
struct PdvAddressRow {
    std::optional<std::u16string> standard;  // STANDARDADDRESS, "X" for the standard one
    std::optional<std::u16string> streetType, street, number;
};

class XoPopOverPendientes {
  public:
    static constexpr double kWidth = 400;
    static constexpr double kHeight = 255;

    explicit XoPopOverPendientes(PartnerAddress partner) : partner_(std::move(partner)) {}

    // The street row of a point of sale: the last standard address, "type street,Nº number" when it has all
    // three, else the header's street.
    static std::u16string streetText(const std::vector<PdvAddressRow>& addresses, const std::u16string& headerStreet);

    const std::u16string& title() const { return partner_.name; }
    // "Código PdV", "Canal Horeca", "Calle y número", "Municipio" and "Código postal" with their values.
    std::vector<std::pair<std::u16string, std::u16string>> rows() const;

  private:
    PartnerAddress partner_;
};

}  // namespace app
