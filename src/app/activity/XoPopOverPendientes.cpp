/*
 * Turns a partner's address into the five labelled rows of a popover and picks the street text to
 * show for a point of sale.
 */
#include "app/activity/XoPopOverPendientes.h"

namespace app {

std::u16string XoPopOverPendientes::streetText(const std::vector<PdvAddressRow>& addresses,
                                               const std::u16string& headerStreet) {
    const PdvAddressRow* standard = nullptr;
    for (const auto& a : addresses)
        if (a.standard == u"X")
            standard = &a;
    // Parts "Calle", "Mayor" and "5" give "Calle Mayor,Nº 5". One missing part is enough to fall
    // back to the header's street.
    if (standard && standard->streetType && standard->street && standard->number)
        return *standard->streetType + u" " + *standard->street + u",Nº " + *standard->number;
    return headerStreet;
}

std::vector<std::pair<std::u16string, std::u16string>> XoPopOverPendientes::rows() const {
    return {{u"Código PdV", partner_.code},
            {u"Canal Horeca", partner_.horeca},
            {u"Calle y número", partner_.street},
            {u"Municipio", partner_.city},
            {u"Código postal", partner_.postalCode}};
}

}  // namespace app
