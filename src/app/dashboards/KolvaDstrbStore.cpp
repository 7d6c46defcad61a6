// The distributor screens' view of the KOLVA package: the resellers with their addresses, managers, comments and
// logistic relations, and the reseller types.
#include <memory>

#include "app/dashboards/DstrbStore.h"
#include "packages/kolva/ResellerChildren.h"
#include "packages/kolva/ResellerTypes.h"
#include "packages/kolva/Resellers.h"

namespace app {

namespace {

constexpr char16_t kDstrbMainCommentIndex[] = u"00";

// Calls each for the entries of list that really are an Entity; an object of another type fails
// the cast and is skipped. A null list counts as empty, because the loop condition tests it before
// asking for the size, so callers pass finder and relation results straight in.
template <class Entity, class Each>
void dstrbEach(const objectlayer::generated::ObjectListPtr& list, Each each) {
    for (int32_t i = 0; list && i < list->size(); ++i)
        if (const auto e = std::dynamic_pointer_cast<Entity>(list->getObject(i)))
            each(*e);
}

// Copies one comment into a plain row. The two operation texts are read only while the comment is
// pending; otherwise updateText and upsertText keep their defaults, which tells a caller that no
// edit is waiting.
DstrbCommentRow dstrbCommentOf(kolva::ZYR_KOLVARESELLER_COMMENTS& c) {
    DstrbCommentRow r;
    r.id = c.surrogateKey();
    r.ind = c.IND();
    r.text = c.TEXT();
    // A row an earlier save deleted stays in the finders' answers until the back end confirms it.
    r.deleted = c.isDeletedOrPendingDelete();
    if (c.isPending()) {
        r.updateText = c.UPDATE_RESELLER_COMMENTIM_TEXT();
        r.upsertText = c.UPSERT_RESELLER_COMMENTIM_TEXT();
    }
    return r;
}

// Rows flagged as deleted stay in the result, so a caller that wants only the remaining comments
// has to filter on the flag.
std::vector<DstrbCommentRow> dstrbCommentsOf(const objectlayer::generated::ObjectListPtr& list) {
    std::vector<DstrbCommentRow> out;
    dstrbEach<kolva::ZYR_KOLVARESELLER_COMMENTS>(list, [&](auto& c) { out.push_back(dstrbCommentOf(c)); });
    return out;
}

class KolvaDstrbStore final : public DstrbStore {
  public:
    std::vector<DstrbRow> resellers() override {
        std::vector<DstrbRow> out;
        dstrbEach<kolva::ZYR_KOLVARESELLER>(kolva::ZYR_KOLVARESELLER::findAll(), [&](auto& r) {
            // Filled by position: the order here must follow the member order of DstrbRow, since
            // swapping two text fields would still compile.
            out.push_back({r.RESLLER_NUM(), r.NAME(), r.CITY(), r.POSTAL_CODE(), r.TYPE()});
        });
        return out;
    }

    std::vector<DstrbType> types() override {
        std::vector<DstrbType> out;
        dstrbEach<kolva::ZYR_KOLVARESELLER_TYPE_CUST>(kolva::ZYR_KOLVARESELLER_TYPE_CUST::findAll(), [&](auto& t) {
            out.push_back({t.RESELLER_TYPE(), t.TYPE_DESC()});
        });
        return out;
    }

    // Gathers the reseller and its three child lists into one value. An unknown key gives nullopt,
    // while a reseller without children gives an info with empty lists.
    std::optional<DstrbInfo> info(const std::u16string& key) override {
        const auto r = kolva::ZYR_KOLVARESELLER::findByPrimaryKey(key);
        if (!r)
            return std::nullopt;
        DstrbInfo info;
        info.key = r->RESLLER_NUM();
        info.name = r->NAME();
        info.taxNum = r->TAXNUM();
        info.city = r->CITY();
        info.type = r->TYPE();
        info.telNumber = r->TEL_NUMBER();
        info.email = r->EMAIL();
        dstrbEach<kolva::ZYR_KOLVARESELLER_ADDRESS>(r->RESELLERADDRESSs(), [&](auto& a) {
            info.addresses.push_back({a.STANDARDADDRESS(), a.STREET_TYPE(), a.STREET()});
        });
        dstrbEach<kolva::ZYR_KOLVARESELLER_STORE_ADDRESS>(r->RESELLERSTOREADDRESSs(), [&](auto& a) {
            // Store addresses share the row type of the plain addresses but take no
            // standard-address value, hence the nullopt in first place.
            info.storeAddresses.push_back({std::nullopt, a.STREET_TYPE(), a.STREET()});
        });
        dstrbEach<kolva::ZYR_KOLVARESELLER_MANAGER_DATA>(r->RESELLERMANAGERDATAs(), [&](auto& m) {
            info.managers.push_back({m.GC_FNAME(), m.GC_LNAME(), m.IS_FROM_KZ1()});
        });
        return info;
    }

    void storeEmail(const std::u16string& key, const std::u16string& email) override {
        const auto r = kolva::ZYR_KOLVARESELLER::findByPrimaryKey(key);
        if (!r)
            return;
        // RESELLER_UPDATE_EMAIL takes no argument, so the new address must be on the object before
        // the operation is called.
        r->setEMAIL(email);
        r->RESELLER_UPDATE_EMAIL();
    }

    // Goes through the reseller's own relation, so an unknown reseller gives an empty list.
    // commentsByIndex asks the comments directly by BP_NUMBER and needs no reseller to be found.
    std::vector<DstrbCommentRow> comments(const std::u16string& key) override {
        const auto r = kolva::ZYR_KOLVARESELLER::findByPrimaryKey(key);
        return r ? dstrbCommentsOf(r->RESELLERCOMMENTSs()) : std::vector<DstrbCommentRow>{};
    }

    std::vector<DstrbCommentRow> commentsByIndex(const std::u16string& key) override {
        return dstrbCommentsOf(kolva::ZYR_KOLVARESELLER_COMMENTS::findBy_BP_NUMBER(key));
    }

    void deleteComment(std::int64_t id) override {
        if (const auto c = kolva::ZYR_KOLVARESELLER_COMMENTS::find(id))
            c->DELETE_RESELLER_COMMENT_FROM_CDB();
    }

    // Rewrites the comment with this id as the main comment of key. The fields are set before the
    // operation is called, and an unknown id changes nothing.
    void updateComment(std::int64_t id, const std::u16string& key, const std::u16string& text) override {
        const auto c = kolva::ZYR_KOLVARESELLER_COMMENTS::find(id);
        if (!c)
            return;
        mainComment(*c, key, text);
        c->UPDATE_RESELLER_COMMENT(text);
    }

    // Takes its row from getInstance() instead of looking up an id, so it does not depend on a
    // comment that already exists.
    void upsertComment(const std::u16string& key, const std::u16string& text) override {
        const auto c = kolva::ZYR_KOLVARESELLER_COMMENTS::getInstance();
        mainComment(*c, key, text);
        c->UPSERT_RESELLER_COMMENT(text);
    }

    void updateReseller(const std::u16string& key) override {
        // A reseller already waiting (an edited e-mail) travels with the comment as it is; a plain update over its
        // named one is refused by the object layer.
        if (const auto r = kolva::ZYR_KOLVARESELLER::findByPrimaryKey(key); r && !r->isPending())
            r->UPDATE_RESELLER();
    }

    // The editing methods of this class do not submit anything themselves; a caller ends its edits
    // with this call. An unknown key is ignored.
    void submitPending(const std::u16string& key) override {
        if (const auto r = kolva::ZYR_KOLVARESELLER::findByPrimaryKey(key))
            r->submitPending();
    }

    std::vector<DstrbLogisticRow> logistics(const std::u16string& key, const std::u16string& type) override {
        std::vector<DstrbLogisticRow> out;
        dstrbEach<kolva::ZYR_KOLVARESELLER_LOGISTIC_DATA>(
            kolva::ZYR_KOLVARESELLER_LOGISTIC_DATA::findByResellerNumAndType(key, type), [&](auto& l) {
                out.push_back({l.RESLLER_REL(), l.NAME()});
            });
        return out;
    }

  private:
    // The row as the reseller's main comment. Its TEXT takes what one line keeps of the comment; the operation
    // carries the whole text, which the back end keeps in lines.
    static void mainComment(kolva::ZYR_KOLVARESELLER_COMMENTS& c, const std::u16string& key,
                            const std::u16string& text) {
        // The comment is tied to its reseller twice: by the relation, which gets a null when the
        // key finds no reseller, and by the BP_NUMBER that commentsByIndex searches on.
        c.setRESELLER1(kolva::ZYR_KOLVARESELLER::findByPrimaryKey(key));
        c.setBP_NUMBER(key);
        // Both updateComment and upsertComment pass here, so a comment that had another index
        // takes this one when it is updated.
        c.setIND(kDstrbMainCommentIndex);
        c.setTEXT(c.textThatFits(u"TEXT", text));
    }
};

}  // namespace

// KolvaDstrbStore is local to this source, so callers can get one only here and know it only as a
// DstrbStore.
std::shared_ptr<DstrbStore> makeKolvaDstrbStore() {
    return std::make_shared<KolvaDstrbStore>();
}

}  // namespace app
