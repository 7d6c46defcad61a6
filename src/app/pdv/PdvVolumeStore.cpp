/*
 * Translates between the potential-volume screen's plain rows and the generated entities behind
 * them. Reads first drop the point of sale's cached relationship lists, then copy each line with
 * its surrogate key and pending state; that key together with a VolLineKind is how a later update,
 * delete or cancel finds the line again. Writes set the fields on the entity and finish with the
 * operation that records them. The end of the file holds the one shared slot from which the screen
 * gets its store.
 */
#include "app/pdv/PdvVolumeStore.h"

#include "packages/kolva/PdvCustomizing.h"
#include "packages/kolva/PdvHead.h"
#include "packages/kolva/PointsOfSale.h"
#include "packages/kolva/Volumes.h"
#include "platform/decimal/Decimal.h"

namespace app {

namespace {

// Null is tested in the loop condition, so a null list simply gives no passes. Objects that are
// not an Entity are skipped.
template <class Entity, class Each>
void volumesEach(const objectlayer::generated::ObjectListPtr& list, Each each) {
    for (int32_t i = 0; list && i < list->size(); ++i)
        if (const auto e = std::dynamic_pointer_cast<Entity>(list->getObject(i)))
            each(*e);
}

// Keeps a missing volume distinct from a volume of zero: no value stays nullopt, while a stored 0
// becomes 0.0. Doubles serve for reading only; writes take the Decimal itself.
std::optional<double> toDouble(const std::optional<platform::Decimal>& d) {
    if (!d)
        return std::nullopt;
    return d->toDouble();
}

// The volume as the rep typed it.
const platform::Decimal& volumeDecimal(const platform::Decimal& vol) {
    // Hands back the caller's own object, neither rounded nor copied, so the reference lives only
    // as long as the argument.
    return vol;
}

// Takes the five state flags from either kind of line. They are matched to PdvRowState by
// position, so their order here must follow its member order.
template <class Entity>
PdvRowState volumeStateOf(const Entity& e) {
    return {e.isDeletedOrPendingDelete(), e.isPending(), e.isCreated(), e.isUpdated(), e.replayPending()};
}

class KolvaPdvVolumeStore final : public PdvVolumeStore {
  public:
    // The extension rows are consulted only when no head row exists. A head without a name
    // therefore ends the search with an empty result, even if an extension has one.
    OptText pdvName(const std::u16string& key) override {
        if (const auto head = kolva::ZYR_KOLVAPDV_HEAD::findByPrimaryKey(key))
            return head->NAME();
        const auto ext = kolva::ZYR_KOLVAPDV_HEAD_EXT::findByPDV_KEY(key);
        // The size test guards getObject(0); later extension rows are not looked at.
        if (ext && ext->size() > 0)
            if (const auto e = std::dynamic_pointer_cast<kolva::ZYR_KOLVAPDV_HEAD_EXT>(ext->getObject(0)))
                return e->NAME();
        return std::nullopt;
    }

    // An unknown key gives an empty vector, the same result as a point of sale without lines.
    // Deleted lines are kept and can be told apart by their state.
    std::vector<VolOwnRow> ownLines(const std::u16string& key) override {
        std::vector<VolOwnRow> out;
        if (const auto p = freshPdv(key))
            volumesEach<kolva::ZYR_KOLVAPDV_VOL_POT_OWN>(p->PDVVOLPOTOWNs(), [&](auto& r) {
                out.push_back({r.surrogateKey(), r.TYPE(), r.CAT_PROP(), toDouble(r.VOL()), volumeStateOf(r)});
            });
        return out;
    }
    // Works as ownLines does, but a competitor line is classified by two codes, one for format and
    // one for material, where an own line has a single category.
    std::vector<VolCompRow> compLines(const std::u16string& key) override {
        std::vector<VolCompRow> out;
        if (const auto p = freshPdv(key))
            volumesEach<kolva::ZYR_KOLVAPDV_VOL_POT_COMP>(p->PDVVOLPOTCOMPs(), [&](auto& r) {
                out.push_back(
                    {r.surrogateKey(), r.CAT_COMP_FORMAT(), r.CAT_COMP_MAT(), toDouble(r.VOL()), volumeStateOf(r)});
            });
        return out;
    }
    std::vector<VolAccumRow> accumRows(const std::u16string& key) override {
        std::vector<VolAccumRow> out;
        if (const auto p = freshPdv(key))
            volumesEach<kolva::ZYR_KOLVAPDV_VOLCAT_ACUM>(p->PDVVOLCATACUMs(), [&](auto& r) {
                VolAccumRow a;
                a.id = r.surrogateKey();
                a.categoryId = r.CATEGORY_ID();
                // Array index is the column number minus one: MONTH_VOL_3 lands in months[2] and
                // MONTH_VOL_12 in months[11]. A month without a value stays nullopt and is not
                // counted as zero.
                a.months = {toDouble(r.MONTH_VOL_1()),  toDouble(r.MONTH_VOL_2()),  toDouble(r.MONTH_VOL_3()),
                            toDouble(r.MONTH_VOL_4()),  toDouble(r.MONTH_VOL_5()),  toDouble(r.MONTH_VOL_6()),
                            toDouble(r.MONTH_VOL_7()),  toDouble(r.MONTH_VOL_8()),  toDouble(r.MONTH_VOL_9()),
                            toDouble(r.MONTH_VOL_10()), toDouble(r.MONTH_VOL_11()), toDouble(r.MONTH_VOL_12())};
                out.push_back(std::move(a));
            });
        return out;
    }

    // The hierarchy readers take whole customizing tables, independent of any point of sale, so
    // they need no freshPdv.
    std::vector<OwnCategoryRow> ownCategories() override {
        std::vector<OwnCategoryRow> out;
        volumesEach<kolva::ZYR_KOLVACATHIER_OWN_CUST>(kolva::ZYR_KOLVACATHIER_OWN_CUST::findAll(), [&](auto& c) {
            out.push_back({c.CATEGORY_ID(), c.CONTAINER(), c.SEGMENT(), c.MARK(), c.CAT_FORMAT()});
        });
        return out;
    }
    std::vector<CompFormatRow> compFormats() override {
        std::vector<CompFormatRow> out;
        // Competitor categories are split over two tables: this one carries container and format,
        // and compMaterials carries segment and mark.
        volumesEach<kolva::ZYR_KOLVACATHIER_COMP_FORMAT_CUST>(
            kolva::ZYR_KOLVACATHIER_COMP_FORMAT_CUST::findAll(), [&](auto& c) {
                out.push_back({c.CATEGORY_ID(), c.CONTAINER(), c.CAT_FORMAT()});
            });
        return out;
    }
    std::vector<CompMatRow> compMaterials() override {
        std::vector<CompMatRow> out;
        volumesEach<kolva::ZYR_KOLVACATHIER_COMP_MAT_CUST>(kolva::ZYR_KOLVACATHIER_COMP_MAT_CUST::findAll(),
                                                           [&](auto& c) {
                                                               out.push_back({c.CATEGORY_ID(), c.SEGMENT(), c.MARK()});
                                                           });
        return out;
    }

    // Builds a new entity, ties it to its point of sale by key and by relationship, and records it
    // last.
    void createOwn(const std::u16string& key, const std::u16string& type, const std::u16string& catProp,
                   const platform::Decimal& vol) override {
        const auto line = kolva::ZYR_KOLVAPDV_VOL_POT_OWN::getInstance();
        line->setPDV_KEY(key);
        line->setPDV1(kolva::ZYR_KOLVAPDV::findByPrimaryKey(key));
        line->setTYPE(type);
        line->setVOL(volumeDecimal(vol));
        line->setCAT_PROP(catProp);
        // Must come after the setters, since it is the step that records the line with the values
        // set so far.
        line->CREATE_PDV_VOLPOT_OWN();
    }
    // Same sequence as createOwn, with the two competitor codes in place of type and category.
    void createComp(const std::u16string& key, const std::u16string& catFormat, const std::u16string& catMat,
                    const platform::Decimal& vol) override {
        const auto line = kolva::ZYR_KOLVAPDV_VOL_POT_COMP::getInstance();
        line->setPDV_KEY(key);
        line->setPDV1(kolva::ZYR_KOLVAPDV::findByPrimaryKey(key));
        line->setVOL(volumeDecimal(vol));
        line->setCAT_COMP_FORMAT(catFormat);
        line->setCAT_COMP_MAT(catMat);
        line->CREATE_PDV_VOLPOT_COMP();
    }
    // The kind picks the table and the id is the surrogate key handed out by ownLines or
    // compLines. The two must come from the same row, because an id is looked up only in the table
    // its kind names. An id that is not found changes nothing, and the caller gets no signal.
    void updateVolume(VolLineKind kind, std::int64_t id, const platform::Decimal& vol) override {
        if (kind == VolLineKind::own) {
            if (const auto l = kolva::ZYR_KOLVAPDV_VOL_POT_OWN::find(id)) {
                l->setVOL(volumeDecimal(vol));
                l->UPDATE_PDV_VOLPOT_OWN();
            }
        } else if (const auto l = kolva::ZYR_KOLVAPDV_VOL_POT_COMP::find(id)) {
            l->setVOL(volumeDecimal(vol));
            l->UPDATE_PDV_VOLPOT_COMP();
        }
    }
    // Differs from updateVolume only in the final call: updateCore rewrites the line without
    // recording a further update operation. It suits a line that already has a pending change.
    void updateCore(VolLineKind kind, std::int64_t id, const platform::Decimal& vol) override {
        if (kind == VolLineKind::own) {
            if (const auto l = kolva::ZYR_KOLVAPDV_VOL_POT_OWN::find(id)) {
                l->setVOL(volumeDecimal(vol));
                l->updateCore();
            }
        } else if (const auto l = kolva::ZYR_KOLVAPDV_VOL_POT_COMP::find(id)) {
            l->setVOL(volumeDecimal(vol));
            l->updateCore();
        }
    }
    // Records the deletion as an operation on the line, so the line can still appear in later
    // reads with its deleted state.
    void deleteLine(VolLineKind kind, std::int64_t id) override {
        if (kind == VolLineKind::own) {
            if (const auto l = kolva::ZYR_KOLVAPDV_VOL_POT_OWN::find(id))
                l->DELETE_PDV_VOLPOT_OWN();
        } else if (const auto l = kolva::ZYR_KOLVAPDV_VOL_POT_COMP::find(id)) {
            l->DELETE_PDV_VOLPOT_COMP();
        }
    }
    // Follows the same lookup by kind and id; a line that is no longer there is passed over
    // silently.
    void cancelPending(VolLineKind kind, std::int64_t id) override {
        if (kind == VolLineKind::own) {
            if (const auto l = kolva::ZYR_KOLVAPDV_VOL_POT_OWN::find(id))
                l->cancelPending();
        } else if (const auto l = kolva::ZYR_KOLVAPDV_VOL_POT_COMP::find(id)) {
            l->cancelPending();
        }
    }

  private:
    // The point of sale with its kept lists cleared, so that they come fresh from the database.
    static std::shared_ptr<kolva::ZYR_KOLVAPDV> freshPdv(const std::u16string& key) {
        // Returns null for an unknown key, which the readers turn into an empty result. The lists
        // are cleared on every call, so reading own and competitor lines in turn clears them
        // twice.
        const auto p = kolva::ZYR_KOLVAPDV::findByPrimaryKey(key);
        if (p)
            p->clearRelationshipObjects();
        return p;
    }
};

}  // namespace

// Always makes a new store; volumeStoreOrKolva is the one that reuses.
std::shared_ptr<PdvVolumeStore> makeKolvaPdvVolumeStore() {
    return std::make_shared<KolvaPdvVolumeStore>();
}

// Returns the slot itself by reference, so assigning to the result installs a store for all later
// callers. It starts out null.
std::shared_ptr<PdvVolumeStore>& installedVolumeStore() {
    static std::shared_ptr<PdvVolumeStore> store;
    return store;
}

// Fills an empty slot on first use and leaves an installed store alone. Callers get their own
// shared pointer, so a store already handed out lives on after the slot is changed. Setting the
// slot back to null makes the next call create a new KOLVA store.
std::shared_ptr<PdvVolumeStore> volumeStoreOrKolva() {
    auto& s = installedVolumeStore();
    if (!s)
        s = makeKolvaPdvVolumeStore();
    return s;
}

}  // namespace app
