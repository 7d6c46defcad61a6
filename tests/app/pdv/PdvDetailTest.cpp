// The detail container and its header: sections and row heights by role, front and workflow, the download
// prompt, the header's rows and change buttons, and the recording of a front change with its outcome.
#include <gtest/gtest.h>

#include "DetailFixture.h"
#include "platform/core/Object.h"
#include "platform/notify/NotificationCenter.h"
#include "platform/text/Utf.h"

namespace app {
namespace {

using testing::DetailTest;
using testing::head;
using Row = PVHeaderController::Row;
using Action = PdvHeaderButton::Action;

using testing::kBarSolKey;

// Follows one container from empty to filled, then to an empty key, and back to empty through
// resetView.
TEST_F(DetailTest, AnEmptyContainerGetsItsSectionsFromTheList) {
    addFull(head(kBarSolKey, u"Bar Sol", u"RC"));
    PVController detail;
    // Without a key the container has no sections and no header, so callers must check
    // headerController() before using it.
    EXPECT_EQ(detail.numberOfSections(), 0);
    EXPECT_FALSE(detail.headerController());
    detail.addDataToDetail(kBarSolKey, kPdvHeadOwn);
    EXPECT_EQ(detail.numberOfSections(), 3);
    EXPECT_TRUE(detail.existePDV());
    ASSERT_TRUE(detail.headerController());
    EXPECT_EQ(detail.headerController()->name(), u"Bar Sol");
    EXPECT_TRUE(detail.agrup());
    // The download button is offered only while the full data are absent; here addFull has
    // supplied them.
    EXPECT_FALSE(detail.downloadButtonFrame());
    // An empty key keeps the sections and forgets the full data.
    detail.addDataToDetail(u"", kPdvHeadOwn);
    EXPECT_EQ(detail.numberOfSections(), 3);
    EXPECT_FALSE(detail.existePDV());
    // Only the reset takes the sections away; the empty key above left all three in place.
    detail.resetView();
    EXPECT_EQ(detail.numberOfSections(), 0);
}

// Each case is measured in two containers, one for the detail pane and one used as root, because
// the same point of sale gets different heights in them.
TEST_F(DetailTest, RowHeightsByRoleFrontAndWorkflow) {
    struct Case {
        const char* what;
        std::u16string mode, role, front, flag;
        bool full;
        double header, rootHeader, rootMenu;
    };
    // The full-data cases give 320 where a front change is possible or a request waits, and 315
    // otherwise. In a root container the first group gets 315 + 50 = 365 and a lower menu, 250
    // instead of 305. With the head alone, the 50 is the room for the download button, in both
    // containers.
    const std::vector<Case> cases = {
        {"GC on RC: changeable", u"ZOLT", u"GC", u"RC", u"", true, 320, 315 + 50, 250},
        {"GC on FA, no workflow", u"ZOLT", u"GC", u"FA", u"", true, 315, 315, 305},
        {"GC on FA with a request waiting", u"ZOLT", u"GC", u"FA", u"X", true, 320, 365, 250},
        {"GA of ZOLT on FA", u"ZOLT", u"GA", u"FA", u"", true, 320, 365, 250},
        {"GA of VOQ changes nothing", u"VOQ", u"GA", u"RC", u"", true, 315, 315, 305},
        {"head only: the download button below", u"ZOLT", u"GC", u"FA", u"", false, 315 + 50, 315 + 50, 305},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Role, store and flag are all set before the containers are built, because a container
        // given a key reads its point of sale in the constructor.
        use(c.mode, c.role);
        // The store outlives a case. Without clearing both collections, the head-only case would
        // find the full data left by the case before it.
        store_->own.clear();
        store_->full.clear();
        if (c.full)
            addFull(head(kBarSolKey, u"Bar Sol", c.front, c.flag));
        else
            store_->own[kBarSolKey] = head(kBarSolKey, u"Bar Sol", c.front, c.flag);
        PVController detail(false, kBarSolKey);
        // An index is section first, then row: section 1 is the header and section 2 the menu.
        EXPECT_EQ(detail.rowHeight({0, 0}), 20);
        EXPECT_EQ(detail.rowHeight({1, 0}), c.header);
        EXPECT_EQ(detail.rowHeight({2, 0}), 400);
        // Turning the detail to portrait raises the first section's row from 20 to 120. The root
        // container below has its own value, 80, without being turned.
        detail.setOrientation(ui::Orientation::portrait);
        EXPECT_EQ(detail.rowHeight({0, 0}), 120);
        PVController root(true, kBarSolKey);
        EXPECT_EQ(root.rowHeight({0, 0}), 80);
        EXPECT_EQ(root.rowHeight({1, 0}), c.rootHeader);
        EXPECT_EQ(root.rowHeight({2, 0}), c.rootMenu);
    }
}

// Nothing is put into the own rows or the full data, so whatever the container knows must come
// from the search row in ext.
TEST_F(DetailTest, AnExtendedPointOfSaleTakesFrontAndFlagFromItsSearchRow) {
    store_->ext[kBarSolKey] = head(kBarSolKey, u"Bar Remoto", u"FA", u"X");
    PVController detail;
    detail.addDataToDetail(kBarSolKey, kPdvHeadExtended);
    // Having a header does not mean the data are there: the name is shown while existePDV() stays
    // false and the download is offered.
    EXPECT_FALSE(detail.existePDV());
    EXPECT_TRUE(detail.downloadButtonFrame());
    EXPECT_EQ(detail.obtenerFrentePdV(), u"FA");
    EXPECT_TRUE(detail.flagWFActivo());
    EXPECT_EQ(detail.headerController()->name(), u"Bar Remoto");
}

// A point of sale that cannot be read shows no sections and no offer to download it, and says so once in one
// sentence (the want of room as such): opened, or put into the list's container.
TEST_F(DetailTest, APointOfSaleThatCannotBeReadShowsNothingAndSaysSo) {
    addFull(head(kBarSolKey, u"Bar Sol", u"RC"));
    // Covers each pair of failing read and way of opening, for every kind of failure. The second
    // read fails after the first has succeeded, so the container must also drop what it had
    // already obtained.
    for (const char16_t* read : {u"full", u"fronts"})
        for (const bool intoContainer : {false, true})
            for (const auto& f : testing::kReadFailures) {
                SCOPED_TRACE(platform::u8(std::u16string(read) + u": " + f.reason) + (intoContainer ? " (list)" : ""));
                // The fault is set before the container exists, since the constructor with a key
                // reads at once and would otherwise succeed.
                store_->fault = {read, f.reason};
                // The container for the list is made empty and reads only when addDataToDetail is
                // called; the other reads while being made.
                auto detail = intoContainer ? std::make_shared<PVController>() : std::make_shared<PVController>(false, kBarSolKey);
                if (intoContainer)
                    detail->addDataToDetail(kBarSolKey, kPdvHeadOwn);
                // One sentence is expected even though opening a point of sale takes several
                // reads.
                EXPECT_TRUE(testing::toldOnce(alerts_, f.said));
                EXPECT_EQ(detail->numberOfSections(), 0);
                EXPECT_FALSE(detail->headerController());
                EXPECT_FALSE(detail->downloadButtonFrame());
                // The store is shared by all rounds, so the fault is lifted before the next one.
                store_->fault = {};
            }
}

TEST_F(DetailTest, DownloadPrompt) {
    // Only the head is stored, so the point of sale still counts as not downloaded.
    store_->own[kBarSolKey] = head(kBarSolKey, u"Bar Sol", u"RC");
    struct Case {
        const char* what;
        bool network;
        int status;
        std::u16string title, message;
    };
    // The network is checked before the connection status: the first case has status 103, the one
    // that allows a download, and still gets the connection error. With a network, 102 asks the
    // user to wait and 103 puts the question.
    const std::vector<Case> cases = {
        {"no network", false, 103, u"Error de Conexión", u"El dispositivo no puede conectar con el servidor"},
        {"not connected yet", true, 102, u"Mensaje", u"Pruebe la descarga unos segundos más tarde"},
        {"connected", true, 103, u"Mensaje", u"Esta seguro que quiere descargar el PdV: Bar Sol"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared at the start of a round and not at its end, so the last round's alert is still
        // there after the loop.
        alerts_.clear();
        network_ = c.network;
        status_ = c.status;
        PVController detail(false, kBarSolKey);
        detail.descargarPdV();
        ASSERT_EQ(alerts_.shown().size(), 1u);
        EXPECT_EQ(alerts_.shown()[0].spec.title, c.title);
        EXPECT_EQ(alerts_.shown()[0].spec.message, c.message);
    }
    // This is the alert of the last case, so the connected case must stay at the end of the list.
    const auto& question = alerts_.shown()[0].spec;
    EXPECT_EQ(question.tag, 989000);
    EXPECT_EQ(question.buttons, (std::vector<std::u16string>{u"Cancelar", u"Aceptar"}));
    // Asking starts nothing; a download begins only with the answer.
    EXPECT_TRUE(download_->keys.empty());
}

// One container goes through a refusal, a time-out and a success in turn, which also shows that a
// time-out does not prevent another try.
TEST_F(DetailTest, AnsweringTheDownloadQuestion) {
    store_->own[kBarSolKey] = head(kBarSolKey, u"Bar Sol", u"RC");
    PVController detail(false, kBarSolKey);

    detail.descargarPdV();
    ASSERT_TRUE(alerts_.answer(0));  // "Cancelar"
    EXPECT_TRUE(download_->keys.empty());

    // A time-out first: the container keeps its download button even when the data arrive afterwards.
    detail.descargarPdV();
    // Button 1 is "Aceptar", following the order of the buttons in the question.
    ASSERT_TRUE(alerts_.answer(1));
    ASSERT_EQ(download_->keys, std::vector<std::u16string>{kBarSolKey});
    // The data are put in place before the time-out is reported, so the container could find them
    // if it looked. It must go by the outcome alone and stay as it was.
    store_->full.insert(kBarSolKey);
    download_->done(PdvDownloadOutcome::timedOut);
    EXPECT_FALSE(detail.agrup());
    EXPECT_TRUE(detail.downloadButtonFrame());

    detail.descargarPdV();
    ASSERT_TRUE(alerts_.answer(1));
    // Only a delivered outcome makes the container read again, and then the sections regroup and
    // the button goes.
    download_->done(PdvDownloadOutcome::delivered);
    EXPECT_TRUE(detail.existePDV());
    EXPECT_TRUE(detail.agrup());
    EXPECT_FALSE(detail.downloadButtonFrame());
}

TEST_F(DetailTest, TheWaitingOverlayShowsInLandscapeOnly) {
    store_->own[kBarSolKey] = head(kBarSolKey, u"Bar Sol", u"RC");
    PVController detail(false, kBarSolKey);
    detail.showLoadingViewWithText(u"Enviando");
    EXPECT_EQ(detail.loadingText(), u"Enviando");
    // Hidden before turning, so the missing text in portrait comes from the show that was ignored
    // and not from an overlay left over.
    detail.hideLoadingView();
    EXPECT_FALSE(detail.loadingText());
    detail.setOrientation(ui::Orientation::portrait);
    detail.showLoadingViewWithText(u"Enviando");
    EXPECT_FALSE(detail.loadingText());
}

// The header's rows and change buttons; w is the header's width (703 in the detail pane, 320 in a root container).
TEST_F(DetailTest, HeaderRowsAndChangeButtons) {
    struct Button {
        Action action;
        double x;
    };
    struct Case {
        const char* what;
        std::u16string mode, role, front, flag;
        bool root;
        std::vector<Row> rows;
        std::vector<Button> change;  // the buttons of the change row
        std::u16string changeText;
    };
    // Worked out for w = 703: a single button starts at 351.5 - 105 = 246.5, and a pair at 101.5
    // and 411.5, each 200 wide, so they do not overlap. In a root container a button starts at 160
    // - 95 = 65 and ends at 265, inside the 320.
    const double w = 703, rw = 320;
    const std::vector<Row> five = {Row::codigo, Row::municipio, Row::canalHoreca, Row::distribuidor, Row::frente};
    // Each list extends the one before: the change row follows the five data rows, and the
    // workflow row, expected only in the root cases, comes last.
    auto six = five;
    six.push_back(Row::cambio);
    auto seven = six;
    seven.push_back(Row::workflow);
    // In the last case the waiting request takes away the button for a front change, but the
    // workflow button keeps the place it has in a pair, 411.5, and is not centred.
    const std::vector<Case> cases = {
        {"GA of ZOLT on FA", u"ZOLT", u"GA", u"FA", u"", false, six, {{Action::cambioFrente, w / 2 - 105}}, u""},
        {"GA of ZOLT on RC", u"ZOLT", u"GA", u"RC", u"", false, five, {}, u""},
        {"GC on RC",
         u"ZOLT",
         u"GC",
         u"RC",
         u"",
         false,
         six,
         {{Action::workFlow, w / 2 + 60}, {Action::cambioFrente, w / 2 - 250}},
         u""},
        {"GC on FA", u"ZOLT", u"GC", u"FA", u"", false, six, {{Action::workFlow, w / 2 - 105}}, u""},
        {"GC on RC, root", u"VOQ", u"GC", u"RC", u"", true, seven, {{Action::cambioFrente, rw / 2 - 95}}, u""},
        {"GC on FA, root", u"VOQ", u"GC", u"FA", u"", true, seven, {{Action::workFlow, rw / 2 - 95}}, u""},
        {"a request waiting for approval",
         u"ZOLT",
         u"GC",
         u"RC",
         u"X",
         false,
         six,
         {{Action::workFlow, w / 2 + 60}},
         u"Enviada petición de cambio de frente con aprobación"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        use(c.mode, c.role);
        store_->own.clear();
        addFull(head(kBarSolKey, u"Bar Sol", c.front, c.flag));
        PVController detail(c.root, kBarSolKey);
        // The container keeps its header alive, so detail must outlive this reference.
        const auto& header = *detail.headerController();
        EXPECT_EQ(header.rows(), c.rows);
        const auto rows = header.rows();
        const auto at = std::find(rows.begin(), rows.end(), Row::cambio);
        // Without a change row there are no buttons or text to check; the comparison of the rows
        // above has already covered the case.
        if (at == rows.end())
            continue;
        const int row = static_cast<int>(at - rows.begin());
        const auto buttons = header.buttons(row);
        // Must stop on a difference, because the loop below uses one index for both lists.
        ASSERT_EQ(buttons.size(), c.change.size());
        for (std::size_t i = 0; i < buttons.size(); ++i) {
            EXPECT_EQ(buttons[i].action, c.change[i].action);
            // The frames can be compared exactly: halves of whole numbers have an exact binary
            // form, so no rounding comes in.
            EXPECT_EQ(buttons[i].frame, (ui::Rect{c.change[i].x, 5, 200, 35}));
        }
        // An empty text is still expected as an entry, since at(0) throws when the cell has no
        // texts at all.
        EXPECT_EQ(header.cell({0, row}).texts.at(0), c.changeText);
    }
}

TEST_F(DetailTest, HeaderTextsWithAndWithoutTheFullData) {
    auto h = head(kBarSolKey, u"Bar Sol", u"RC");
    // The classification has to have a description in the bottle table, as the front row and
    // bottleText() both show that text and not the code.
    h.clasificCod = u"BO";
    store_->bottles[u"BO"] = u"Desarrollo Botella";
    addFull(h);
    store_->distributors[kBarSolKey] = u"Bebidas del Sur S.A.";
    PVController detail(false, kBarSolKey);
    const auto& header = *detail.headerController();
    const auto texts = [&header](int row) { return header.cell({0, row}).texts; };
    EXPECT_EQ(texts(0), (std::vector<std::u16string>{u"Código", kBarSolKey}));
    EXPECT_EQ(texts(1), (std::vector<std::u16string>{u"Municipio", u"Madrid"}));
    EXPECT_EQ(texts(2), (std::vector<std::u16string>{u"Canal Horeca", u"Bar"}));
    EXPECT_EQ(texts(3), (std::vector<std::u16string>{u"Distribuidor", u"Bebidas del Sur S.A."}));
    // The front's name and the bottle text are joined by a slash in one cell.
    EXPECT_EQ(texts(4), (std::vector<std::u16string>{u"Frente", u"Recuperación Cliente/Desarrollo Botella"}));
    EXPECT_EQ(header.bottleText(), u"Desarrollo Botella");
    ASSERT_EQ(header.headerButtons().size(), 1u);
    EXPECT_EQ(header.headerButtons()[0].title, u"Localizador");
    EXPECT_EQ(header.header(0)->title, u"Bar Sol");

    // Takes away the full data but leaves the head in the own rows, so the next container can
    // still open the point of sale.
    store_->full.clear();
    PVController headOnly(false, kBarSolKey);
    const auto& h2 = *headOnly.headerController();
    // With the head alone, street and postcode appear and the distributor does not, and the front
    // comes before the channel. Row numbers therefore mean different things in the two forms: row
    // 2 is the channel above and the street here.
    EXPECT_EQ(h2.rows(), (std::vector<Row>{Row::codigo, Row::municipio, Row::calle, Row::codigoPostal, Row::frente,
                                           Row::canalHoreca, Row::cambio}));
    EXPECT_EQ(h2.cell({0, 2}).texts, (std::vector<std::u16string>{u"Calle", u"Calle del Sol 12"}));
    EXPECT_EQ(h2.cell({0, 3}).texts, (std::vector<std::u16string>{u"Código postal", u"28013"}));
    // The "Localizador" button needs the full data.
    EXPECT_TRUE(h2.headerButtons().empty());
}

TEST_F(DetailTest, RecordingAFrontChange) {
    struct Case {
        const char* what;
        std::u16string code;
        bool workflow;
        std::optional<std::u16string> comment;
        std::u16string frente, flag, text;
    };
    // The comment distinguishes an empty text from none, and both must reach the store as given.
    // Traced from RC: asking for FA with approval leaves RC and sets the flag to X, while a direct
    // change to RP writes RP and leaves the flag empty.
    const std::vector<Case> cases = {
        {"a request with approval keeps the front", u"FA", true, u"", u"RC", u"X",
         u"Enviada petición de cambio de frente con aprobación"},
        {"a direct change writes the front", u"RP", false, std::nullopt, u"RP", u"",
         u"Petición de cambio de frente en curso"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Recorded changes are dropped and the head is stored afresh, so the second case does not
        // start with the flag X left by the first.
        store_->changes.clear();
        addFull(head(kBarSolKey, u"Bar Sol", u"RC"));
        PVController detail(false, kBarSolKey);
        auto header = detail.headerController();
        header->cambiarFrente(c.code, c.workflow, c.comment);
        ASSERT_EQ(store_->changes.size(), 1u);
        EXPECT_EQ(store_->changes[0].change.code, c.code);
        EXPECT_EQ(store_->changes[0].change.workflow, c.workflow);
        EXPECT_EQ(store_->changes[0].change.comment, c.comment);
        // Checked in the store and not in the header, because the list reads its rows there.
        EXPECT_EQ(store_->own[kBarSolKey].frenteCod, c.frente);
        EXPECT_EQ(store_->own[kBarSolKey].flagWf, c.flag);
        // The change row shows the request, without a change button.
        const auto rows = header->rows();
        const int row = static_cast<int>(std::find(rows.begin(), rows.end(), Row::cambio) - rows.begin());
        EXPECT_EQ(header->cell({0, row}).texts.at(0), c.text);
        // Other buttons may remain in the row; only a second request for a front change is ruled
        // out.
        for (const auto& b : header->buttons(row))
            EXPECT_NE(b.action, Action::cambioFrente);
        // The outcome ends the observation.
        EXPECT_TRUE(header->observing());
        // The notification carries the key of the point of sale. It is handled during the post, so
        // the header has stopped observing by the next line.
        AppContext::current().notificationCenter().post(u"PDVChangeFrenteSuccess",
                                                        std::make_shared<platform::StringBox>(kBarSolKey));
        EXPECT_FALSE(header->observing());
    }
}

TEST_F(DetailTest, AFrontChangeThatCannotBeRecorded) {
    // An extended point of sale whose search row is gone, and a middleware that throws.
    store_->ext[kBarSolKey] = head(kBarSolKey, u"Bar Remoto", u"RC");
    PVController detail;
    detail.addDataToDetail(kBarSolKey, kPdvHeadExtended);
    auto header = detail.headerController();
    // The header was built while the row existed and keeps working; only the recording finds the
    // row missing.
    store_->ext.clear();
    header->cambiarFrente(u"RP", false, std::nullopt);
    ASSERT_EQ(alerts_.shown().size(), 1u);
    EXPECT_EQ(alerts_.shown()[0].spec.title, u"Error");
    EXPECT_EQ(alerts_.shown()[0].spec.message, u"No se puede modificar el frente del PdV seleccionado");

    // The search row is still gone, yet the alert is a different one: an exception from the store
    // is caught and reported as a connection error, so it does not reach the caller.
    store_->throwOnChange = true;
    header->cambiarFrente(u"RP", false, std::nullopt);
    ASSERT_EQ(alerts_.shown().size(), 2u);
    EXPECT_EQ(alerts_.shown()[1].spec.title, u"Error de Conexión");
    EXPECT_EQ(alerts_.shown()[1].spec.message,
              u"El dispositivo no puede conectar con el servidor, se ha producido una excepción");
    EXPECT_TRUE(store_->changes.empty());

    // No front code: nothing at all.
    header->cambiarFrente(std::nullopt, false, std::nullopt);
    EXPECT_EQ(alerts_.shown().size(), 2u);
}

}  // namespace
}  // namespace app
