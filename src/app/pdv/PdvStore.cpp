#include "app/pdv/PdvStore.h"

#include <unordered_map>

#include "app/shell/OnlineRequests.h"
#include "packages/kolva/PdvCustomizing.h"
#include "packages/kolva/PdvHead.h"
#include "packages/kolva/PointsOfSale.h"

namespace app {

namespace {

template <class Entity, class Each>
void forEach(const objectlayer::generated::ObjectListPtr& list, Each each) {
    if (!list)
        return;
    for (int32_t i = 0; i < list->size(); ++i) {
        if (const auto e = std::dynamic_pointer_cast<Entity>(list->getObject(i)))
            each(*e);
    }
}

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

class KolvaPdvStore final : public PdvStore {
  public:
    std::vector<PdvRow> heads() override {
        std::unordered_map<std::u16string, Manager> managers;
        forEach<kolva::ZYR_KOLVAPDV>(kolva::ZYR_KOLVAPDV::findAll(),
                                     [&managers](kolva::ZYR_KOLVAPDV& p) { managers[p.PDV_KEY()] = managerOf(p); });
        std::vector<PdvRow> out;
        forEach<kolva::ZYR_KOLVAPDV_HEAD>(kolva::ZYR_KOLVAPDV_HEAD::findAll(),
                                          [&out, &managers](kolva::ZYR_KOLVAPDV_HEAD& h) {
                                              PdvRow r = rowOf(h);
                                              if (const auto it = managers.find(r.key); it != managers.end())
                                                  addFull(r, it->second);
                                              out.push_back(std::move(r));
                                          });
        return out;
    }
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

std::shared_ptr<PdvStore> makeKolvaPdvStore() {
    return std::make_shared<KolvaPdvStore>();
}

}  // namespace app
