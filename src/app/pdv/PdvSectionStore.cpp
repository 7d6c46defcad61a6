/*
 * Turns the section screens' reads and changes into lookups and operations on the KOLVA entities.
 * Reads copy entity fields into plain row structs, so no entity object leaves this code. Writes
 * find the entity again by key or id, set its fields and then call the operation method that
 * records the change; when the row to change isn't found, they record nothing. Small templates
 * carry the list walking and the contact mapping, so that point-of-sale and distributor contacts,
 * which are separate entity classes, share one path. At the end, a process-wide slot holds the
 * store that callers share, filled on first use unless one was installed before.
 */
#include "app/pdv/PdvSectionStore.h"

#include "packages/kolva/PdvChildrenB.h"
#include "packages/kolva/PdvContactsComments.h"
#include "packages/kolva/PdvHead.h"
#include "packages/kolva/PointsOfSale.h"
#include "packages/kolva/Resellers.h"

namespace app {

namespace {

// Compared with STANDARDADDRESS in general(); rows with another value give no address.
constexpr char16_t kStoreStandardAddress[] = u"X";
// The IND of the main comment, both written to new rows and used to find the existing one, so the
// two uses must stay the same.
constexpr char16_t kStoreMainComment[] = u"00";

// Calls each for the list's objects of type Entity, in list order. A null list counts as empty,
// and an object of another type is skipped without a sign.
template <class Entity, class Each>
void sectionsEach(const objectlayer::generated::ObjectListPtr& list, Each each) {
    for (int32_t i = 0; list && i < list->size(); ++i)
        if (const auto e = std::dynamic_pointer_cast<Entity>(list->getObject(i)))
            each(e);
}

// Looks at position 0 only: the result is null for a null or empty list, and also when the first
// object is of another type, even if a matching one follows.
template <class Entity>
std::shared_ptr<Entity> sectionsFirst(const objectlayer::generated::ObjectListPtr& list) {
    if (!list || list->size() == 0)
        return nullptr;
    return std::dynamic_pointer_cast<Entity>(list->getObject(0));
}

template <class Entity>
PdvRowState sectionStateOf(const Entity& e) {
    // Filled by position, so the order must follow PdvRowState: deleted, pending, created,
    // updated, replayPending. The first four are all bool, so swapping two of them would still
    // compile.
    return {e.isDeleted(), e.isPending(), e.isCreated(), e.isUpdated(), e.replayPending()};
}

// Works for both contact classes because they have the same accessor names; a field added here
// must exist on both.
template <class Contact>
PdvContactRow sectionContactOf(Contact& c) {
    PdvContactRow r;
    r.id = c.surrogateKey();
    r.cpNumber = c.CP_NUMBER();
    r.bpNumber = c.BP_NUMBER();
    // Positional as well: nombre, apellido, cargo, email, telefono, movil. All six have the same
    // type, so the compiler won't catch a wrong order.
    r.values = {c.NAME_FIRST(), c.NAME_LAST(), c.CP_POSITION(), c.EMAIL(), c.TEL_NUMBER(), c.MOB_NUMBER()};
    r.state = sectionStateOf(c);
    return r;
}

// Writes all six values, nil ones included, so a caller changing one field must pass the other
// five as they are. It records no operation; the caller does that afterwards.
template <class Contact>
void sectionWriteValues(Contact& c, const PdvContactValues& v) {
    c.setTEL_NUMBER(v.telefono);
    c.setNAME_FIRST(v.nombre);
    c.setNAME_LAST(v.apellido);
    c.setCP_POSITION(v.cargo);
    c.setEMAIL(v.email);
    c.setMOB_NUMBER(v.movil);
}

// Keeps no data members: each call looks its entities up anew, so the results reflect the lookup
// at that moment and rows handed out earlier don't follow later changes.
class KolvaPdvSectionStore final : public PdvSectionStore {
  public:
    std::vector<PdvOriginRow> origins(const std::u16string& key) override {
        std::vector<PdvOriginRow> out;
        sectionsEach<kolva::ZYR_KOLVAORIGINS>(kolva::ZYR_KOLVAORIGINS::findByPDV_KEY(key), [&](const auto& o) {
            out.push_back({o->DESC(), o->BP_ID()});
        });
        return out;
    }
    std::optional<PdvStatusFacts> status(const std::u16string& key) override {
        const auto s = kolva::ZYR_KOLVASTATUS::findByPrimaryKey(key);
        if (!s)
            return std::nullopt;
        return PdvStatusFacts{s->CREATION_DATE(), s->LEAVING_DATE(), s->REASON(), s->ACTIVATIONSTS()};
    }
    std::optional<PdvOtherFacts> otherData(const std::u16string& key) override {
        const auto p = kolva::ZYR_KOLVAPDV::findByPrimaryKey(key);
        if (!p)
            return std::nullopt;
        // Clearing the relationships and refreshing must come before OTHERDATA() is read below. A
        // refresh that throws ZYRBaseException doesn't end the read; it goes on with the entity as
        // it then stands.
        p->clearRelationshipObjects();
        try {
            p->refresh();
        } catch (const objectlayer::ZYRBaseException&) {
            // The screen shows what the database holds.
        }
        const auto o = sectionsFirst<kolva::ZYR_KOLVAOTHER_DATA>(p->OTHERDATA());
        // Nil therefore has two causes that the caller can't tell apart: no point of sale, or no
        // other-data row for it.
        if (!o)
            return std::nullopt;
        return PdvOtherFacts{o->TEL_NUMBER(), o->SMT_ADR(), o->URL_WEB(), o->REST_DAY(), o->APERTURE_COMMENT()};
    }
    // Replaces all five values, so a nil in v overwrites what the row held. The fields and the
    // PDV1 link are set before the operation is recorded.
    bool updateOtherData(const std::u16string& key, const PdvOtherFacts& v) override {
        const auto o = kolva::ZYR_KOLVAOTHER_DATA::findByPrimaryKey(key);
        if (!o)
            return false;
        o->setTEL_NUMBER(v.telefono);
        o->setSMT_ADR(v.email);
        o->setURL_WEB(v.web);
        o->setAPERTURE_COMMENT(v.horarioApertura);
        o->setREST_DAY(v.festivoSemanal);
        o->setPDV1(kolva::ZYR_KOLVAPDV::findByPrimaryKey(key));
        o->UPDATE_PDV_OTHER_DATA();
        return true;
    }
    std::optional<PdvRowState> pointState(const std::u16string& key) override {
        const auto p = kolva::ZYR_KOLVAPDV::findByPrimaryKey(key);
        if (!p)
            return std::nullopt;
        return sectionStateOf(*p);
    }
    void markPointChanged(const std::u16string& key) override {
        if (const auto p = kolva::ZYR_KOLVAPDV::findByPrimaryKey(key))
            p->UPDATE_PDV_GEN_DATA();
    }

    std::vector<PdvCommentRow> comments(const std::u16string& key) override {
        std::vector<PdvCommentRow> out;
        sectionsEach<kolva::ZYR_KOLVAPDV_COMMENT>(kolva::ZYR_KOLVAPDV_COMMENT::findByBP_NUMBER(key),
                                                  [&](const auto& c) {
                                                      PdvCommentRow r;
                                                      r.id = c->surrogateKey();
                                                      r.ind = c->IND();
                                                      r.text = c->TEXT();
                                                      r.state = sectionStateOf(*c);
                                                      // Only a pending row is asked for its operation
                                                      // texts. For a row that isn't pending both stay nil,
                                                      // and r.text is the only text the caller gets.
                                                      if (r.state.pending) {
                                                          r.updateText = c->UPDATE_PDV_COMMENTIM_TEXT();
                                                          r.upsertText = c->UPSERT_PDV_COMMENTIM_TEXT();
                                                      }
                                                      out.push_back(std::move(r));
                                                  });
        return out;
    }
    // The text is emptied before the deletion is recorded. An id without a row is ignored.
    void deleteComment(std::int64_t id) override {
        if (const auto c = kolva::ZYR_KOLVAPDV_COMMENT::find(id)) {
            c->setTEXT(std::u16string());
            c->DELETE_PDV_COMMENT_FROM_CDB();
        }
    }
    // Doesn't look for an existing "00" row; choosing between this and updateMainComment is up to
    // the caller.
    void createMainComment(const std::u16string& key, const std::u16string& text) override {
        const auto c = kolva::ZYR_KOLVAPDV_COMMENT::getInstance();
        c->setPDV1(kolva::ZYR_KOLVAPDV::findByPrimaryKey(key));
        c->setBP_NUMBER(key);
        c->setIND(kStoreMainComment);
        // The column takes what textThatFits returns, while the operation below is given the whole
        // text.
        c->setTEXT(c->textThatFits(u"TEXT", text));
        c->UPSERT_PDV_COMMENT(text);
    }
    void updateMainComment(const std::u16string& key, const std::u16string& text) override {
        std::shared_ptr<kolva::ZYR_KOLVAPDV_COMMENT> c;
        sectionsEach<kolva::ZYR_KOLVAPDV_COMMENT>(kolva::ZYR_KOLVAPDV_COMMENT::findByBP_NUMBER(key),
                                                  [&](const auto& row) {
                                                      // The !c test keeps the first match although the
                                                      // walk goes on to the end. With rows "01", "00"
                                                      // (deleted), "00", "00", the third one is taken.
                                                      if (!c && !row->isDeleted() && row->IND() == kStoreMainComment)
                                                          c = row;
                                                  });
        // Without a live "00" row nothing is recorded, and the caller isn't told.
        if (!c)
            return;
        c->setPDV1(kolva::ZYR_KOLVAPDV::findByPrimaryKey(key));
        c->setIND(kStoreMainComment);
        c->setTEXT(c->textThatFits(u"TEXT", text));
        c->UPDATE_PDV_COMMENT(text);
    }

    std::vector<PdvContactRow> contacts(bool isPdv, const std::u16string& key) override {
        std::vector<PdvContactRow> out;
        if (isPdv) {
            sectionsEach<kolva::ZYR_KOLVAPDV_CONTACT_PERSON>(
                kolva::ZYR_KOLVAPDV_CONTACT_PERSON::findByBP_NUMBER(key),
                [&](const auto& c) { out.push_back(sectionContactOf(*c)); });
            return out;
        }
        // A distributor's contacts come through its relationship, so an unknown key gives an empty
        // list.
        if (const auto r = kolva::ZYR_KOLVARESELLER::findByPrimaryKey(key))
            sectionsEach<kolva::ZYR_KOLVARESELLER_CONTACT_PERSON>(
                r->RESELLERCONTACTPERSONs(), [&](const auto& c) { out.push_back(sectionContactOf(*c)); });
        return out;
    }
    std::optional<PdvContactRow> findContact(bool isPdv, const std::u16string& cpNumber,
                                             const std::u16string& bpNumber) override {
        if (isPdv) {
            if (const auto c = kolva::ZYR_KOLVAPDV_CONTACT_PERSON::findByPrimaryKey(cpNumber, bpNumber))
                return sectionContactOf(*c);
            return std::nullopt;
        }
        // Each match overwrites the one before: if the first and third rows have the contact
        // number, the third is returned.
        std::optional<PdvContactRow> last;
        sectionsEach<kolva::ZYR_KOLVARESELLER_CONTACT_PERSON>(
            kolva::ZYR_KOLVARESELLER_CONTACT_PERSON::findByBP_NUMBER(bpNumber), [&](const auto& c) {
                if (c->CP_NUMBER() == cpNumber)
                    last = sectionContactOf(*c);
            });
        return last;
    }
    // isPdv chooses which entity class is searched, so an id must be passed with the same flag it
    // was read with.
    std::optional<PdvContactRow> contactWithKey(bool isPdv, std::int64_t id) override {
        if (isPdv) {
            if (const auto c = kolva::ZYR_KOLVAPDV_CONTACT_PERSON::find(id))
                return sectionContactOf(*c);
        } else if (const auto c = kolva::ZYR_KOLVARESELLER_CONTACT_PERSON::find(id)) {
            return sectionContactOf(*c);
        }
        return std::nullopt;
    }
    OptText resellerNumber(const std::u16string& key) override {
        if (const auto r = kolva::ZYR_KOLVARESELLER::findByPrimaryKey(key))
            return r->RESLLER_NUM();
        return std::nullopt;
    }
    // The new row's id isn't returned, and cpNumber isn't checked against existing contacts.
    void createContact(bool isPdv, const std::u16string& key, const std::u16string& cpNumber,
                       const PdvContactValues& v) override {
        if (isPdv) {
            const auto c = kolva::ZYR_KOLVAPDV_CONTACT_PERSON::getInstance();
            c->setCP_NUMBER(cpNumber);
            sectionWriteValues(*c, v);
            c->setBP_NUMBER(key);
            c->setPDV1(kolva::ZYR_KOLVAPDV::findByPrimaryKey(key));
            c->CREATE_PDV_CONTACT_PERSON();
            return;
        }
        const auto r = kolva::ZYR_KOLVARESELLER::findByPrimaryKey(key);
        const auto c = kolva::ZYR_KOLVARESELLER_CONTACT_PERSON::getInstance();
        c->setCP_NUMBER(cpNumber);
        sectionWriteValues(*c, v);
        // Contacts are filed under the distributor's RESLLER_NUM, not its key, and findContact
        // must be given that same number. If key "K1" has RESLLER_NUM "77", BP_NUMBER becomes
        // "77"; without a distributor row it becomes "K1" and the link below is null.
        c->setBP_NUMBER(r ? r->RESLLER_NUM() : key);
        c->setRESELLER1(r);
        c->RESELLER_CREATE_CPERSON();
    }
    void updateContact(bool isPdv, const std::u16string& key, std::int64_t id, const PdvContactValues& v) override {
        if (isPdv) {
            if (const auto c = kolva::ZYR_KOLVAPDV_CONTACT_PERSON::find(id)) {
                sectionWriteValues(*c, v);
                c->setBP_NUMBER(key);
                c->setPDV1(kolva::ZYR_KOLVAPDV::findByPrimaryKey(key));
                c->UPDATE_PDV_CONTACT_PERSON();
            }
            return;
        }
        // Unlike the point-of-sale branch, this leaves BP_NUMBER as it was when the contact was
        // created.
        if (const auto c = kolva::ZYR_KOLVARESELLER_CONTACT_PERSON::find(id)) {
            sectionWriteValues(*c, v);
            c->setRESELLER1(kolva::ZYR_KOLVARESELLER::findByPrimaryKey(key));
            c->RESELLER_UPDATE_CPERSON();
        }
    }
    void cancelPending(bool isPdv, std::int64_t id) override {
        if (isPdv) {
            if (const auto c = kolva::ZYR_KOLVAPDV_CONTACT_PERSON::find(id))
                c->cancelPending();
        } else if (const auto c = kolva::ZYR_KOLVARESELLER_CONTACT_PERSON::find(id)) {
            c->cancelPending();
        }
    }
    void deleteContact(bool isPdv, std::int64_t id) override {
        if (isPdv) {
            if (const auto c = kolva::ZYR_KOLVAPDV_CONTACT_PERSON::find(id))
                c->DELETE_PDV_CONTACT_PERSON();
        } else if (const auto c = kolva::ZYR_KOLVARESELLER_CONTACT_PERSON::find(id)) {
            c->RESELLER_DELETE_CPERSON();
        }
    }

    std::vector<PdvResellerRow> resellers(const std::u16string& key) override {
        std::vector<PdvResellerRow> out;
        if (const auto p = kolva::ZYR_KOLVAPDV::findByPrimaryKey(key))
            sectionsEach<kolva::ZYR_KOLVAPDV_RESELLER>(p->PDVRESELLERs(), [&](const auto& r) {
                out.push_back({r->RESELLER_COD(), r->RESELLER_NAME(), r->DISTRIB_PREFER()});
            });
        return out;
    }
    // An empty prefer takes the preference away. Other distributors aren't touched, so moving the
    // preference takes one call for the old code and one for the new.
    void setPreferred(const std::u16string& key, const std::u16string& code, const std::u16string& prefer) override {
        forReseller(key, code, [&](kolva::ZYR_KOLVAPDV_RESELLER& r) {
            r.setDISTRIB_PREFER(prefer);
            // Submitting is switched on only when a preference is given; on clearing, the row's
            // flag stays as it is. This must precede save() and submitPending().
            if (!prefer.empty())
                r.setDisableSubmit(false);
            r.save();
            r.submitPending();
        });
    }
    // Leaves DISTRIB_PREFER alone and submits nothing, unlike setPreferred.
    void recordPreference(const std::u16string& key, const std::u16string& code) override {
        forReseller(key, code, [](kolva::ZYR_KOLVAPDV_RESELLER& r) { r.UPDATE_RESELLER_PREF(); });
    }
    // The parts are gathered independently: a missing row leaves its own fields nil and doesn't
    // stop the others.
    PdvGeneralFacts general(const std::u16string& key) override {
        PdvGeneralFacts g;
        if (const auto p = kolva::ZYR_KOLVAPDV::findByPrimaryKey(key)) {
            g.gcFirst = p->GC_FNAME();
            g.gcLast = p->GC_LNAME();
            g.gaFirst = p->GA_FNAME();
            g.gaLast = p->GA_LNAME();
        }
        sectionsEach<kolva::ZYR_KOLVAPDV_ADDRESS>(kolva::ZYR_KOLVAPDV_ADDRESS::findByBP_NUMBER(key),
                                                  [&](const auto& a) {
                                                      // Leaves only this row's callback; the walk
                                                      // continues. A later "X" row overwrites all the
                                                      // address fields, nil ones included, so two standard
                                                      // addresses are never mixed.
                                                      if (a->STANDARDADDRESS() != kStoreStandardAddress)
                                                          return;
                                                      g.hasAddress = true;
                                                      g.streetType = a->STREET_TYPE();
                                                      g.street = a->STREET();
                                                      g.number = a->NUMBER();
                                                      g.city = a->CITY();
                                                      g.regionName = a->REGION_NAME();
                                                  });
        // The extension is consulted only when there is no head row. A head row without a postal
        // code still wins, and the result is then nil.
        if (const auto h = kolva::ZYR_KOLVAPDV_HEAD::findByPrimaryKey(key))
            g.postalCode = h->POSTAL_CODE();
        else if (const auto e =
                     sectionsFirst<kolva::ZYR_KOLVAPDV_HEAD_EXT>(kolva::ZYR_KOLVAPDV_HEAD_EXT::findByPDV_KEY(key)))
            g.postalCode = e->POSTAL_CODE();
        return g;
    }

  private:
    // Runs each on every distributor row with the code, not just the first. An unknown point of
    // sale or code means no call at all.
    template <class Each>
    static void forReseller(const std::u16string& key, const std::u16string& code, Each each) {
        const auto p = kolva::ZYR_KOLVAPDV::findByPrimaryKey(key);
        if (!p)
            return;
        sectionsEach<kolva::ZYR_KOLVAPDV_RESELLER>(p->PDVRESELLERs(), [&](const auto& r) {
            if (r->RESELLER_COD() == code)
                each(*r);
        });
    }
};

}  // namespace

// Builds a new store on each call and doesn't install it.
std::shared_ptr<PdvSectionStore> makeKolvaPdvSectionStore() {
    return std::make_shared<KolvaPdvSectionStore>();
}

// Returns the slot itself by reference, so assigning to it replaces the store for later
// sectionStore() calls. It is null until something is installed or sectionStore() fills it.
std::shared_ptr<PdvSectionStore>& installedSectionStore() {
    static std::shared_ptr<PdvSectionStore> store;
    return store;
}

// The default store is kept in the slot, so later calls return the same object. A replacement
// reaches only later callers, since those who already hold a pointer keep the old store alive;
// setting the slot to null makes the next call build a new one.
std::shared_ptr<PdvSectionStore> sectionStore() {
    auto& s = installedSectionStore();
    if (!s)
        s = makeKolvaPdvSectionStore();
    return s;
}

}  // namespace app
