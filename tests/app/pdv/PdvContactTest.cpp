// Contact persons of a point of sale or a distributor: the list, the editor's checks and what each change records.
#include <gtest/gtest.h>

#include "SectionFixture.h"
#include "app/pdv/PVContact.h"
#include "platform/text/Utf.h"

namespace app::testing {
namespace {

using Ops = std::vector<std::u16string>;
// Runs the contact list and its editor against a fake store that writes each recorded change into
// ops as a line of text. list picks the owner by role: with a role the contacts are those of the
// point of sale kSolKey, without one those of the distributor with this key. A test fills the
// store, loads a list, opens the editor from it and then checks what closeModal, closeModalOnly, a
// deletion or the end of the application left in ops. The editor is found through the navigator's
// last modal, so it has to be fetched after it was opened.
constexpr char16_t kDistKey[] = u"D000000001";

// Each contact made here has a sound e-mail address, so closing the editor on it is not refused
// for the address, and it counts as having a value even without a first name.
PdvContactRow contact(std::int64_t id, std::u16string cp, std::u16string bp, OptText first) {
    PdvContactRow r;
    r.id = id;
    r.cpNumber = std::move(cp);
    r.bpNumber = std::move(bp);
    r.values.nombre = std::move(first);
    r.values.email = u"ana@sol.es";
    return r;
}

class PdvContacts : public SectionTest {
  protected:
    // The role sets both the key and the kind of owner. The store must be filled before the call,
    // since viewDidLoad reads it.
    std::shared_ptr<PVContact> list(OptText role) {
        auto l = std::make_shared<PVContact>(role ? std::u16string(kSolKey) : std::u16string(kDistKey), role);
        l->viewDidLoad();
        return l;
    }
    // The editor the list presented last.
    std::shared_ptr<PVContactDetail> editor() {
        const auto modals = navigator_.modals();
        return modals.empty() ? nullptr : std::dynamic_pointer_cast<PVContactDetail>(modals.back());
    }
};

TEST_F(PdvContacts, RoleDecidesWhoseContactsAndHowNewOnesAreMade) {
    store_->pdvContacts[kSolKey] = {contact(1, u"0101010101", kSolKey, u"Ana")};
    store_->resellerContacts[kDistKey] = {contact(2, u"0202020202", u"R77", u"Luis")};
    // The distributor's contacts are looked up by its key, but a new one is recorded under this
    // number. The last three characters of the operation must therefore be R77 and not the end of
    // the key.
    store_->resellerNumbers[kDistKey] = u"R77";

    auto pdv = list(std::u16string(u"ZCRPDV"));
    EXPECT_TRUE(pdv->isPdv());
    ASSERT_EQ(pdv->numberOfRows(1), 1);
    EXPECT_EQ(pdv->cell({1, 0}).texts.at(1), u"ana@sol.es");

    auto dist = list(std::nullopt);
    EXPECT_FALSE(dist->isPdv());
    ASSERT_EQ(dist->numberOfRows(1), 1);
    dist->newContactDetail();
    auto e = editor();
    ASSERT_TRUE(e);
    e->textChanged(PVContactDetail::kNombre, u"Eva");
    ASSERT_TRUE(e->closeModal());
    const auto created = opsNamed(u"RESELLER_CREATE_CPERSON");
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].substr(created[0].size() - 3), u"R77");  // the distributor's RESLLER_NUM
    // One row came from the store and one from the editor, without the test loading the list
    // again.
    EXPECT_EQ(dist->numberOfRows(1), 2);                          // the list reloaded
}

TEST_F(PdvContacts, ContactsWithoutAnyValueAreNotListed) {
    // The stub has numbers but no values, which is not enough to be listed. The deleted contact
    // does have values and is left out because of its flag.
    PdvContactRow stub;
    stub.id = 5;
    stub.cpNumber = u"9";
    stub.bpNumber = kSolKey;
    auto deleted = contact(6, u"6", kSolKey, u"Borrado");
    deleted.state.deleted = true;
    // A name and an address without a phone are enough, so this is the one row that remains.
    auto phoneless = contact(7, u"7", kSolKey, u"Sin teléfono");
    store_->pdvContacts[kSolKey] = {stub, deleted, phoneless};
    auto l = list(std::u16string(u"ZCRPDV"));
    ASSERT_EQ(l->numberOfRows(1), 1);
    EXPECT_EQ(l->contactos()[0].id, 7);
}

TEST_F(PdvContacts, DoneIsRefusedWithoutFirstNameOrWithABadAddress) {
    auto l = list(std::u16string(u"ZCRPDV"));
    l->newContactDetail();
    auto e = editor();
    ASSERT_TRUE(e);
    e->beginEditing(PVContactDetail::kApellido);
    // A surname alone counts as an edit, so the editor no longer closes as untouched and asks for
    // the first name.
    e->textChanged(PVContactDetail::kApellido, u"López");
    EXPECT_FALSE(e->closeModal());
    ASSERT_NE(alerts_.pending(), nullptr);
    EXPECT_EQ(alerts_.pending()->title, u"Advertencia");
    EXPECT_EQ(alerts_.pending()->message, u"Debe indicar el nombre del contacto");
    // The warning is answered before the next attempt, so that the pending alert read afterwards
    // is the new one.
    ASSERT_TRUE(alerts_.answer(0));

    e->textChanged(PVContactDetail::kNombre, u"Ana");
    e->textChanged(PVContactDetail::kEmail, u"ana@es");
    EXPECT_FALSE(e->closeModal());
    EXPECT_EQ(alerts_.pending()->message, u"El email no es correcto");
    ASSERT_TRUE(alerts_.answer(0));
    EXPECT_TRUE(store_->ops.empty());

    // The address is optional: emptied, it passes, while the malformed one was refused.
    e->textChanged(PVContactDetail::kEmail, u"");
    EXPECT_TRUE(e->closeModal());
    const auto created = opsNamed(u"CREATE_PDV_CONTACT_PERSON");
    ASSERT_EQ(created.size(), 1u);
    // Only the length is checked, as the test does not fix the number given to a new contact: the
    // operation name and a space, ten characters for the contact, a space, and ten for the point
    // of sale.
    EXPECT_EQ(created[0].size(), std::u16string(u"CREATE_PDV_CONTACT_PERSON ").size() + 10 + 1 + 10);
}

// "Hecho" over a table of addresses: those the company's own data holds (top-level labels of more than four letters)
// and other sound ones save the contact; what is plainly no address keeps the editor open with its warning.
TEST_F(PdvContacts, DoneTakesTheCompanysAddressesAndRefusesWhatIsNoAddress) {
    // The refused addresses each break one thing: no dot after the @, a top-level label of one
    // letter, an empty one or one with a digit, an empty part before or after the @, a second @, a
    // space, or no @ at all.
    struct Case {
        const char16_t* address;
        bool saved;
    };
    const Case cases[] = {
        {u"rosa.prieto@hosteleria.example", true},  // the data set's points of sale
        {u"preventa1@distribuidor.example", true},  // ... and distributors
        {u"SDIAZ@Kolvaet.Example", true},
        {u"ana.lopez@barsol.es", true},
        {u"ana+pedidos@bar-sol.madrid.info", true},
        {u"ana@bar.museo", true},
        {u"ana@es", false},
        {u"ana@barsolcom", false},
        {u"ana@hosteleria.e", false},
        {u"ana@hosteleria.", false},
        {u"ana@hosteleria.exa1mple", false},
        {u"ana@.example", false},
        {u"@hosteleria.example", false},
        {u"ana@sol@hosteleria.example", false},
        {u"ana lopez@hosteleria.example", false},
        {u"ana.hosteleria.example", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(platform::u8(c.address));
        // Saved cases leave an operation behind, so the list is emptied for the count of each case
        // to start at zero.
        store_->ops.clear();
        auto l = list(std::u16string(u"ZCRPDV"));
        l->newContactDetail();
        auto e = editor();
        ASSERT_TRUE(e);
        e->textChanged(PVContactDetail::kNombre, u"Ana");
        e->textChanged(PVContactDetail::kEmail, c.address);
        EXPECT_EQ(e->closeModal(), c.saved);
        if (c.saved) {
            EXPECT_EQ(alerts_.pending(), nullptr);
            EXPECT_EQ(opsNamed(u"CREATE_PDV_CONTACT_PERSON").size(), 1u);
        } else {
            ASSERT_NE(alerts_.pending(), nullptr);
            EXPECT_EQ(alerts_.pending()->message, u"El email no es correcto");
            ASSERT_TRUE(alerts_.answer(0));
            EXPECT_TRUE(store_->ops.empty());
            // Leaves the refused editor without saving; closeModal would refuse again while the
            // address stands.
            e->closeModalOnly();
        }
    }
}

TEST_F(PdvContacts, UntouchedOrCancelledNewContactSavesNothing) {
    auto l = list(std::u16string(u"ZCRPDV"));
    l->newContactDetail();
    // Nothing was typed, so the editor closes without asking for the missing first name and
    // records nothing.
    ASSERT_TRUE(editor()->closeModal());
    l->newContactDetail();
    auto e = editor();
    e->textChanged(PVContactDetail::kNombre, u"Ana");
    // This way out drops the edit even though the first name would have been enough to save it.
    e->closeModalOnly();
    EXPECT_TRUE(store_->ops.empty());
}

TEST_F(PdvContacts, ClosingTheApplicationSavesAnAcceptableEdit) {
    // The editor listens for this notification itself; no method of the list or the editor is
    // called.
    const auto postExit = [] {
        AppContext::current().notificationCenter().post(platform::Notification{u"EXITAPP", nullptr, {}});
    };
    auto l = list(std::u16string(u"ZCRPDV"));
    l->newContactDetail();
    auto e = editor();
    ASSERT_TRUE(e);
    e->textChanged(PVContactDetail::kApellido, u"López");
    postExit();  // no first name: nothing to save
    EXPECT_TRUE(store_->ops.empty());
    e->textChanged(PVContactDetail::kNombre, u"Ana");
    // The editor is still open after this save. It has to remember that the edit is recorded, or
    // the closeModal below would create the contact a second time.
    postExit();
    EXPECT_EQ(opsNamed(u"CREATE_PDV_CONTACT_PERSON").size(), 1u);
    ASSERT_TRUE(e->closeModal());  // already saved: recorded once
    EXPECT_EQ(store_->ops.size(), 1u);
}

// What an edit records depends on what is still waiting to be sent for that row. A waiting change
// is cancelled and replaced by a new one, so that the two do not both go out. An offline creation
// stays a creation with its old number, because an update would refer to a contact that was never
// sent.
TEST_F(PdvContacts, EditingRecordsByPendingState) {
    auto offline = contact(1, u"0101010101", kSolKey, u"Ana");
    offline.state.pending = offline.state.created = true;
    auto replaying = contact(2, u"0202020202", kSolKey, u"Luis");
    replaying.state.pending = replaying.state.updated = true;
    // With this set, the edit records nothing and cancels nothing, yet the editor still closes
    // normally.
    replaying.state.replayPending = 1;
    auto updated = contact(3, u"0303030303", kSolKey, u"Eva");
    updated.state.pending = updated.state.updated = true;
    auto plain = contact(4, u"0404040404", kSolKey, u"Pio");
    struct Case {
        PdvContactRow row;
        Ops ops;
    };
    const Case cases[] = {
        {offline, {u"cancelPending 1", u"CREATE_PDV_CONTACT_PERSON 0101010101 0000100001"}},
        {replaying, {}},
        {updated, {u"cancelPending 3", u"UPDATE_PDV_CONTACT_PERSON 3"}},
        {plain, {u"UPDATE_PDV_CONTACT_PERSON 4"}},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(index++);
        store_->ops.clear();
        store_->pdvContacts[kSolKey] = {c.row};
        auto l = list(std::u16string(u"ZCRPDV"));
        l->tapRow({1, 0});
        auto e = editor();
        ASSERT_TRUE(e);
        // Changing one field is enough to make the edit count; left untouched, the editor would
        // record nothing and the cases could not be told apart.
        e->textChanged(PVContactDetail::kCargo, u"Encargado");
        ASSERT_TRUE(e->closeModal());
        EXPECT_EQ(store_->ops, c.ops);
    }
}

TEST_F(PdvContacts, DeletingWithAndWithoutAPendingUpdate) {
    auto pendingRow = contact(1, u"0101010101", kSolKey, u"Ana");
    pendingRow.state.pending = pendingRow.state.updated = true;
    auto plain = contact(2, u"0202020202", kSolKey, u"Luis");
    store_->pdvContacts[kSolKey] = {pendingRow, plain};
    auto l = list(std::u16string(u"ZCRPDV"));

    l->commitDelete(0);  // pending update: recorded, the row stays until the next reload
    EXPECT_EQ(store_->ops, (Ops{u"DELETE_PDV_CONTACT_PERSON 1"}));
    EXPECT_EQ(l->numberOfRows(1), 2);

    // Index 1 still means Luis because the first deletion left Ana's row in place.
    l->commitDelete(1);  // no pending change: recorded and gone at once
    EXPECT_EQ(store_->ops, (Ops{u"DELETE_PDV_CONTACT_PERSON 1", u"DELETE_PDV_CONTACT_PERSON 2"}));
    EXPECT_EQ(l->numberOfRows(1), 1);
}

// The contact exists only as a waiting creation, so cancelling that is the whole deletion. No
// DELETE operation may follow, as there is nothing to delete elsewhere.
TEST_F(PdvContacts, DeletingAnOfflineCreationCancelsIt) {
    auto created = contact(1, u"0101010101", kSolKey, u"Ana");
    created.state.pending = created.state.created = true;
    store_->pdvContacts[kSolKey] = {created};
    auto l = list(std::u16string(u"ZCRPDV"));
    l->commitDelete(0);
    EXPECT_EQ(store_->ops, (Ops{u"cancelPending 1"}));
}

}  // namespace
}  // namespace app::testing
