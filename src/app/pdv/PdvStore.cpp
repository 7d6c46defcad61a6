/*
 * Reads the point-of-sale list's data from the device database by two routes. The bulk read of all
 * heads runs two plain queries and joins them in memory by PDV_KEY, while the re-read of one head
 * and the customizing lists go through the generated entity classes. Both routes end in the same
 * PdvRow shape, where a head counts as full when a point-of-sale row with its key exists. The
 * store keeps no data of its own: each call reads again and returns its own copy.
 */
#include "app/pdv/PdvStore.h"

#include <unordered_map>

#include "app/shell/OnlineRequests.h"
#include "objectlayer/query/ZYRQueryRows.h"
#include "packages/kolva/PdvCustomizing.h"
#include "packages/kolva/PdvHead.h"
#include "packages/kolva/PointsOfSale.h"

namespace app {

namespace {

// Calls each for every object in the list that really is an Entity; a null list counts as empty
// and objects of another type are skipped. The callback runs before this returns, so it may
// capture locals by reference.
template <class Entity, class Each>
void forEach(const objectlayer::generated::ObjectListPtr& list, Each each) {
    if (!list)
        return;
    for (int32_t i = 0; i < list->size(); ++i) {
        if (const auto e = std::dynamic_pointer_cast<Entity>(list->getObject(i)))
            each(*e);
    }
}

// Copies the head's own columns only, turning missing values into empty text. The full mark and
// the manager names belong to another table and are left for addFull.
PdvRow rowOf(kolva::ZYR_KOLVAPDV_HEAD& h) {
    PdvRow r;
    r.key = h.PDV_KEY();
    r.name = h.NAME().value_or(u"");
    r.city = h.CITY().value_or(u"");
    r.postalCode = h.POSTAL_CODE().value_or(u"");
    r.street = h.STREET();
    r.frenteCod = h.FRENTE_COD().value_or(u"");
    r.horecaCod = h.HORECA_COD().value_or(u"");
    r.clasificCod = h.CLASIFIC_COD().value_or(u"");
    r.deleted = h.isDeleted();
    return r;
}

struct Manager {
    std::u16string firstName, lastName;
};

Manager managerOf(kolva::ZYR_KOLVAPDV& p) {
    return {p.GC_FNAME().value_or(u""), p.GC_LNAME().value_or(u"")};
}

// The marks of a head whose full row is on the device.
void addFull(PdvRow& r, Manager m) {
    r.full = true;
    r.managerFirstName = std::move(m.firstName);
    r.managerLastName = std::move(m.lastName);
}

// Stateless, so any two instances are interchangeable.
class KolvaPdvStore final : public PdvStore {
  public:
    // Only the columns the list shows and filters on, one statement per table, straight from the cursors: binding
    // every head and point of sale as a generated object took over a second and a half at field size.
    std::vector<PdvRow> heads() override {
        // The package database the generated classes are bound to.
        const auto database = kolva::ZYR_KOLVAPDV_HEAD::info().package().database();
        // The local handle stays in scope for the whole method because both queries below work
        // through this reference.
        auto& db = *database;
        // Manager names by PDV_KEY, filled before the heads are read so that the second pass can
        // join in memory instead of running a lookup per head. Being present here is what makes a
        // head full, even if both names are empty.
        std::unordered_map<std::u16string, Manager> managers;
        auto full = objectlayer::ZYRQuery::getInstance();
        full->select(u"p.PDV_KEY,p.GC_FNAME,p.GC_LNAME")->from(u"PDV", u"p");
        objectlayer::forEachQueryRow(db, *full, [&managers](objectlayer::ZYRResultSetWrapper& row) {
            // Column numbers start at 1 and follow the select list. If a key came twice, the later
            // row would replace the earlier one.
            managers[row.getNullableString(1, u"PDV_KEY").value_or(u"")] = {
                row.getNullableString(2, u"GC_FNAME").value_or(u""),
                row.getNullableString(3, u"GC_LNAME").value_or(u"")};
        });
        std::vector<PdvRow> out;
        auto heads = objectlayer::ZYRQuery::getInstance();
        heads->select(u"h.PDV_KEY,h.NAME,h.CITY,h.POSTAL_CODE,h.STREET,h.FRENTE_COD,h.HORECA_COD,h.CLASIFIC_COD")
            ->from(u"PDV_HEAD", u"h");
        // A head read from the database is never marked deleted: the de-duplication removes the rows it merges.
        objectlayer::forEachQueryRow(db, *heads, [&out, &managers](objectlayer::ZYRResultSetWrapper& row) {
            PdvRow r;
            // Positions must match the select list above: STREET is the fifth column there, so it
            // is read with 5. Moving a column in one place means renumbering the other.
            r.key = row.getNullableString(1, u"PDV_KEY").value_or(u"");
            r.name = row.getNullableString(2, u"NAME").value_or(u"");
            r.city = row.getNullableString(3, u"CITY").value_or(u"");
            r.postalCode = row.getNullableString(4, u"POSTAL_CODE").value_or(u"");
            r.street = row.getNullableString(5, u"STREET").value_or(u"");
            r.frenteCod = row.getNullableString(6, u"FRENTE_COD").value_or(u"");
            r.horecaCod = row.getNullableString(7, u"HORECA_COD").value_or(u"");
            r.clasificCod = row.getNullableString(8, u"CLASIFIC_COD").value_or(u"");
            // Uses find rather than operator[], so a head without a point-of-sale row adds nothing
            // to the map. With managers holding only key A, head A becomes full and head B keeps
            // the defaults.
            if (const auto it = managers.find(r.key); it != managers.end())
                addFull(r, it->second);
            out.push_back(std::move(r));
        });
        return out;
    }
    // Gives one row the same join as heads(), but by two primary-key lookups. Only a missing head
    // yields nullopt; a missing point of sale still returns the row, just without the full mark
    // and manager.
    std::optional<PdvRow> head(const std::u16string& key) override {
        const auto h = kolva::ZYR_KOLVAPDV_HEAD::findByPrimaryKey(key);
        if (!h)
            return std::nullopt;
        PdvRow r = rowOf(*h);
        if (const auto p = kolva::ZYR_KOLVAPDV::findByPrimaryKey(key))
            addFull(r, managerOf(*p));
        return r;
    }
    std::vector<PdvFront> fronts() override {
        std::vector<PdvFront> out;
        forEach<kolva::ZYR_KOLVAFRENTE_VENTAS_CUST>(kolva::ZYR_KOLVAFRENTE_VENTAS_CUST::findAll(),
                                                    [&out](kolva::ZYR_KOLVAFRENTE_VENTAS_CUST& f) {
                                                        out.push_back({f.FRENTE_COD(), f.FRENTE_DESC()});
                                                    });
        return out;
    }
    std::vector<PdvChannel> channels() override {
        std::vector<PdvChannel> out;
        forEach<kolva::ZYR_KOLVAHORECA_CHANNEL_CUST>(kolva::ZYR_KOLVAHORECA_CHANNEL_CUST::findAll(),
                                                     [&out](kolva::ZYR_KOLVAHORECA_CHANNEL_CUST& c) {
                                                         out.push_back({c.HORECA_COD(), c.HORECA_DESC()});
                                                     });
        return out;
    }
    std::vector<std::u16string> bottleDevelopmentCodes() override {
        return Utils::paramBotella_obtenerTodosDesarrolloBotella();
    }
    std::u16string bottleDescription(const std::u16string& clasificCod) override {
        return Utils::getParamBotella(clasificCod, false).value_or(u"");
    }
};

}  // namespace

// Makes a separate store on every call.
std::shared_ptr<PdvStore> makeKolvaPdvStore() {
    return std::make_shared<KolvaPdvStore>();
}

}  // namespace app
