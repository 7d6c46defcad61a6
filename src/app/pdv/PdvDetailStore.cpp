/*
 * Reads head rows, distributors and customizing lists through the KOLVA entities and copies them
 * into plain values, so callers hold no rows. Two templates deal with the entity lists: one takes
 * the first object, the other visits those of the wanted type. The store keeps no fields, so each
 * call asks the package again. The one writing path, changeFront, picks the own or the extended
 * head row, sets its attributes, records the entity operation and submits it, in that order.
 */
#include "app/pdv/PdvDetailStore.h"

#include "app/shell/OnlineRequests.h"
#include "packages/kolva/PdvChildrenB.h"
#include "packages/kolva/PdvCustomizing.h"
#include "packages/kolva/PdvHead.h"
#include "packages/kolva/PointsOfSale.h"

namespace app {

namespace {

constexpr char16_t kStoreWorkflowFlag[] = u"X";
constexpr char16_t kStorePreferred[] = u"X";

// Null for a null or empty list, and also when the first object is not an Entity; later objects
// are not tried.
template <class Entity>
std::shared_ptr<Entity> storeFirst(const objectlayer::generated::ObjectListPtr& list) {
    if (!list || list->size() == 0)
        return nullptr;
    return std::dynamic_pointer_cast<Entity>(list->getObject(0));
}

template <class Entity, class Each>
void storeForEach(const objectlayer::generated::ObjectListPtr& list, Each each) {
    // A null list gives no passes, and objects of another type are skipped.
    for (int32_t i = 0; list && i < list->size(); ++i)
        if (const auto e = std::dynamic_pointer_cast<Entity>(list->getObject(i)))
            each(*e);
}

PdvHeadFacts storeFactsOf(kolva::ZYR_KOLVAPDV_HEAD& h) {
    // The values are matched to PdvHeadFacts by position. Nine of the ten are strings, so two
    // swapped lines would still compile and show, say, the city as the name.
    return {h.PDV_KEY(),
            h.NAME().value_or(u""),
            h.CITY().value_or(u""),
            h.STREET(),
            h.POSTAL_CODE().value_or(u""),
            h.HORECA_COD().value_or(u""),
            h.FRENTE_COD().value_or(u""),
            h.CLASIFIC_COD().value_or(u""),
            h.FLAG_WF(),
            h.isPending()};
}

PdvHeadFacts storeFactsOf(kolva::ZYR_KOLVAPDV_HEAD_EXT& h) {
    // Street and FLAG_WF can be null in this entity, unlike in the own head, and become empty
    // strings here.
    return {h.PDV_KEY(),
            h.NAME().value_or(u""),
            h.CITY().value_or(u""),
            h.STREET().value_or(u""),
            h.POSTAL_CODE().value_or(u""),
            h.HORECA_COD().value_or(u""),
            h.FRENTE_COD().value_or(u""),
            h.CLASIFIC_COD().value_or(u""),
            h.FLAG_WF().value_or(u""),
            h.isPending()};
}

class KolvaPdvDetailStore final : public PdvDetailStore {
  public:
    bool hasFullRow(const std::u16string& key) override {
        return kolva::ZYR_KOLVAPDV::findByPrimaryKey(key) != nullptr;
    }
    std::optional<PdvHeadFacts> ownHead(const std::u16string& key) override {
        if (const auto h = kolva::ZYR_KOLVAPDV_HEAD::findByPrimaryKey(key))
            return storeFactsOf(*h);
        return std::nullopt;
    }
    std::optional<PdvHeadFacts> extendedHead(const std::u16string& key) override {
        if (const auto h = storeFirst<kolva::ZYR_KOLVAPDV_HEAD_EXT>(kolva::ZYR_KOLVAPDV_HEAD_EXT::findByPDV_KEY(key)))
            return storeFactsOf(*h);
        return std::nullopt;
    }
    std::u16string preferredDistributor(const std::u16string& key) override {
        const auto p = kolva::ZYR_KOLVAPDV::findByPrimaryKey(key);
        if (!p)
            return {};
        // Both are optionals so that a row without a name still takes its place, as an empty
        // string. With A unmarked, then B and C marked, the result is B; with no marks it is A;
        // with no rows it is empty.
        std::optional<std::u16string> firstName, preferred;
        storeForEach<kolva::ZYR_KOLVAPDV_RESELLER>(p->PDVRESELLERs(), [&](kolva::ZYR_KOLVAPDV_RESELLER& r) {
            if (!firstName)
                firstName = r.RESELLER_NAME().value_or(u"");
            if (!preferred && r.DISTRIB_PREFER() == kStorePreferred)
                preferred = r.RESELLER_NAME().value_or(u"");
        });
        return preferred ? *preferred : firstName.value_or(u"");
    }
    std::vector<PdvFront> fronts() override {
        std::vector<PdvFront> out;
        storeForEach<kolva::ZYR_KOLVAFRENTE_VENTAS_CUST>(kolva::ZYR_KOLVAFRENTE_VENTAS_CUST::findAll(),
                                                         [&out](kolva::ZYR_KOLVAFRENTE_VENTAS_CUST& f) {
                                                             out.push_back({f.FRENTE_COD(), f.FRENTE_DESC()});
                                                         });
        return out;
    }
    std::vector<PdvChannel> channels() override {
        std::vector<PdvChannel> out;
        storeForEach<kolva::ZYR_KOLVAHORECA_CHANNEL_CUST>(kolva::ZYR_KOLVAHORECA_CHANNEL_CUST::findAll(),
                                                          [&out](kolva::ZYR_KOLVAHORECA_CHANNEL_CUST& c) {
                                                              out.push_back({c.HORECA_COD(), c.HORECA_DESC()});
                                                          });
        return out;
    }
    std::u16string bottleLongDescription(const std::u16string& clasificCod) override {
        return Utils::getParamBotella(clasificCod, true).value_or(u"");
    }
    bool bottleInvoicedByCompany(const std::u16string& clasificCod) override {
        return Utils::paramBotella_EsFacturadoPorZolt(clasificCod);
    }
    bool changeFront(const std::u16string& key, bool extended, const PdvFrontChange& change,
                     const std::u16string& user) override {
        if (extended) {
            const auto h = storeFirst<kolva::ZYR_KOLVAPDV_HEAD_EXT>(kolva::ZYR_KOLVAPDV_HEAD_EXT::findByPDV_KEY(key));
            if (!h)
                return false;
            h->setUSERID(user);
            // A request passes the new code only to the operation. For a row on front "AB" asking
            // for "FA", FRENTE_COD stays "AB" and FLAG_WF becomes "X".
            if (change.workflow) {
                h->setFLAG_WF(std::u16string(kStoreWorkflowFlag));
                h->PDV_HEAD_EXT_CHANGE_FRENTE_WF(change.code, change.comment);
            } else {
                // The direct operation takes no arguments, so the new front has to be on the row
                // before it is called.
                h->setFRENTE_COD(change.code);
                h->setFLAG_WF(std::u16string());
                h->PDV_HEAD_EXT_CHANGE_FRENTE();
            }
            h->submitPending();
            return true;
        }
        // PDV_KEY is the primary key here, so at most one row matches; the extended table gives a
        // list for the same key.
        const auto h = kolva::ZYR_KOLVAPDV_HEAD::findByPrimaryKey(key);
        if (!h)
            return false;
        if (change.workflow) {
            h->setFLAG_WF(kStoreWorkflowFlag);
            h->PDV_HEAD_CHANGE_FRENTE_WF(change.code, change.comment);
        } else {
            h->setFRENTE_COD(change.code);
            h->setFLAG_WF(u"");
            h->PDV_HEAD_CHANGE_FRENTE();
        }
        h->submitPending();
        return true;
    }
};

}  // namespace

std::shared_ptr<PdvDetailStore> makeKolvaPdvDetailStore() {
    return std::make_shared<KolvaPdvDetailStore>();
}

}  // namespace app
