// The scaled demo data set: `--scale N` gives N times the points of sale of the data set, each copy with its
// children, load controls, activities, alerts and figures, so that list screens meet field-sized tables. The
// copies go through the same files-to-rows path as the data set itself (DataSet::load), so they are validated
// against the model the same way.
//
// Copy k (1 .. N-1) of a row renumbers its identifiers: every text that is the key of a point of sale, an activity,
// an alert, an address or a contact person of the data set (ten digits, below ten million) becomes k * 10^7 plus
// that number, still ten digits, wherever the row holds it (its own key or a reference); every integer "surrogateKey"
// and "...FK" value gets k * 10^9 added, so that parents and children stay linked within the copy. The names of
// the copied points of sale and activities get the copy's number, so that the lists can be told apart; an empty
// name stays empty, as the data set's nameless point of sale is. Which
// entries are copied: the served (not held) entries of the point-of-sale, activity, alert and load-control files
// whose rows hold such a key, and the figure generators whose "each" lists name them (they then list every copy).
// Customizing, distributors (but see scaledDistributors), surveys, leads (but see activationsOfCopies) and the
// special agreements of the showcase points of sale stay as they are. Besides the copies of the data set's
// activities, each copied point of sale (PDV_HEAD) gets one unplanned visit of its own (ACTVT_ID k * 10^7 + 5000000
// + its position among the heads), to be planned any day of this week or the next, so that the planner's list of
// unplanned activities grows with the scale, and one activation of one demo action, so that that action's
// activation list grows with it.
#pragma once

#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace demobackend {

inline constexpr int kMaxScale = 999;

// The identifiers that copies renumber, found in the files' contents (file name, parsed content).
std::set<std::string> scaledIdentifiers(const std::vector<std::pair<std::string, nlohmann::json>>& files);

// An identifier of the data set as copy `copy` (1 ..) numbers it.
std::string renumbered(const std::string& text, int copy);
// Copy `copy` (1 ..) of a row of a copied entry: its identifiers, surrogate keys and names renumbered.
nlohmann::json copyOfRow(const nlohmann::json& row, int copy, const std::set<std::string>& identifiers);
// Whether the entry of the file is copied: a served entry of a copied file whose rows hold an identifier.
bool isCopiedEntry(const std::string& file, const nlohmann::json& entry, const std::set<std::string>& identifiers);

// The file's content with `scale - 1` copies added where the rules above copy; unchanged for scale 1 and for the
// files that are not copied.
nlohmann::json scaledContent(const std::string& file, const nlohmann::json& content, int scale,
                             const std::set<std::string>& identifiers);

// The entry {"entity": "ACTVT_ACTIVE", "rows": [...]} of the copied points of sale's own unplanned visits, from
// the content of the points-of-sale file; null for scale 1 or when that file names no points of sale.
nlohmann::json unplannedVisitsOfCopies(const nlohmann::json& pdvContent, int scale,
                                       const std::set<std::string>& identifiers);

// The one demo action that gets an activation at every copied point of sale.
inline constexpr const char* kScaledActivationsAction = "A000000005";

// The entries {"entity": "LEAD", ...} and {"entity": "LEAD_LDCTRL", ...} of one activation of the action
// kScaledActivationsAction at each copied point of sale (LEAD_ID k * 10^7 + 6000000 + its position among the heads;
// the four lead states in turn), from the content of the points-of-sale file; an empty list for scale 1.
nlohmann::json activationsOfCopies(const nlohmann::json& pdvContent, int scale, const std::set<std::string>& identifiers);

// The distributors of a scaled set: `scale / 10` more resellers (heads with their load controls, no details),
// keyed from 9000000001 on, with names that begin with a spread of initials; an empty list below scale 10.
nlohmann::json scaledDistributors(int scale);

}  // namespace demobackend
