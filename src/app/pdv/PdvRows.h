// PdvRows: the point-of-sale list's contents as plain values, and the rules that choose, narrow, sort and group
// them. The list reads the head rows once into PdvRow values (PdvStore), so that every search and filter runs on
// an immutable snapshot off the main thread; nothing here touches the database.
//
// Texts typed by the user are data: a name, street or locality is found as a literal part of the row's text
// (compared without regard to case), never as a pattern, so "%", "_" and "'" are searched for as characters.
//
// Threads: pure functions over values; any thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace app {

// One point of sale as the list shows and filters it.
struct PdvRow {
    std::u16string key;  // PDV_KEY
    std::u16string name;
    std::u16string city;
    std::u16string postalCode;
    std::u16string street;
    std::u16string frenteCod;
    std::u16string horecaCod;
    std::u16string clasificCod;
    bool deleted = false;  // marked for deletion by a de-duplication
    bool full = false;     // the full point-of-sale row is on the device
    // The manager of the full row (empty without one).
    std::u16string managerFirstName;
    std::u16string managerLastName;
};

// Sales fronts and classification codes the lists are made of.
namespace pdv_codes {
inline constexpr char16_t kFrenteActivacion[] = u"FA";
inline constexpr char16_t kFrenteFidelizacion[] = u"FC";
inline constexpr char16_t kFrenteRentabilizacion[] = u"RF";
inline constexpr char16_t kClasificBotella[] = u"BO";
}  // namespace pdv_codes

// A search of the filter form. Texts of only blanks count as no text.
struct PdvFilter {
    std::u16string nombre, localidad, cp, calle, codFrente;
    std::u16string nomGC, appGC;          // read in the "GA" build only
    std::vector<std::u16string> botella;  // classification codes, any of them
    std::vector<std::u16string> horeca;   // channel codes, any of them
};

// Which list the front switch shows.
enum class PdvListKind { own, allFronts, salesFrontGA };

// Name order: a plain comparison of the UTF-16 code units, so an empty name comes first.
void sortByName(std::vector<PdvRow>& rows);

// The rows of one kind for the role ("GC" or "GA"), sorted by name. `bottleCodes`: the bottle-development codes.
//  own, GC: fronts FA, FC and RF; own, GA: front FA or any bottle-development classification;
//  salesFrontGA: fronts FC and RF without the classification "BO"; allFronts: every row.
std::vector<PdvRow> pdvList(const std::vector<PdvRow>& all, PdvListKind kind, std::u16string_view role,
                            const std::vector<std::u16string>& bottleCodes);

// The filter search over every row, sorted by name: (channel 1 or channel 2 ...) and name and locality and postal
// code and front and street and classification, each only when given. In the "GA" build the manager fields then
// narrow it: a row is kept when its manager's first name holds nomGC and its surname holds appGC, each only when it
// has text (a row without a full row has no manager and never matches a manager field).
std::vector<PdvRow> pdvFilter(const std::vector<PdvRow>& all, const PdvFilter& filter, std::u16string_view role);

// The name search: the rows, in order, whose name holds the text.
std::vector<PdvRow> pdvNameSearch(const std::vector<PdvRow>& rows, std::u16string_view text);

// What a point of sale is called where its name is shown: its name, or its key when the name has no text (the data
// set has points of sale without one), so that no title is ever blank.
std::u16string pdvTitle(std::u16string_view name, std::u16string_view key);

// Sections by initial in order of first appearance; each holds the indexes of its rows, in order.
struct PdvSection {
    std::u16string title;
    std::vector<std::size_t> rows;
};
std::vector<PdvSection> pdvSections(const std::vector<PdvRow>& rows);

}  // namespace app
