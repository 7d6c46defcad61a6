// The "pdv-sections" sequence: "Bar Sol" reached as in "pdv-detail", each screen of its section menu opened with a
// picture (general information, segmentation, contact persons, origins, status, other data, comment, activations,
// activities), and the edits a person makes there: the segmentation changed through the questionnaire ("Si"
// three times), a contact "Julia Sanz" added, the e-mail and the opening hours changed, the comment written, every
// button and field tapped and typed into as a finger and the keyboard do. The screens save as they go; the sequence
// says what is pending, synchronises from the front page's status panel and says what the server confirmed.
// "pdv-sections-shown" opens the edited screens only and says what they show. Pictures: pdv-general-information,
// pdv-segmentation, pdv-segmentation-questionnaire, pdv-segmentation-result, pdv-contacts, pdv-contact-editor,
// pdv-origins, pdv-status, pdv-other, pdv-comment, pdv-activations, pdv-activities, pdv-sync (the "-shown" sequence:
// pdv-general-information, pdv-segmentation, pdv-contacts, pdv-other, pdv-comment).
#include <QtCore/QString>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/main/AppMain.h"
#include "app/main/plays/PdvPlaySteps.h"
#include "app/main/plays/PlaySequences.h"
#include "app/main/plays/PlayTable.h"
#include "app/pdv/PVContact.h"
#include "app/pdv/PVSegmSimulation.h"
#include "app/pdv/PdvSectionNavigation.h"
#include "app/pdv/PdvSectionRules.h"
#include "app/pdv/PdvSectionScreens.h"
#include "app/pdv/PdvSectionStore.h"
#include "app/pdv/XoSegmentacion.h"
#include "app/pdv/qt/PdvDetailViews.h"
#include "app/pdv/qt/SegmentationViews.h"
#include "packages/kolva/PdvChildrenB.h"
#include "packages/kolva/Segmentation.h"
#include "platform/text/Utf.h"
#include "platform/ui/qt/TextFieldWidget.h"

namespace app {

namespace {

using play::navigatorOf;
using play::quoted;
using play::top;
using play::widgetOf;

constexpr char16_t kEmail[] = u"reservas@barsol.es";
constexpr char16_t kHorario[] = u"De 8 a 24";
constexpr char16_t kComment[] = u"Terraza abierta todo el año.";
constexpr char16_t kContactName[] = u"Julia";
constexpr char16_t kContactSurname[] = u"Sanz";

struct SectionsPlayState : play::PdvPlayState {
    PdvSectionsMode mode = PdvSectionsMode::edit;
    int phase = 0;
    int answers = 0;
    ui::ScreenPtr modal;

    bool editing() const { return mode == PdvSectionsMode::edit; }
    // Ready for the next step.
    void done() {
        next();
        phase = 0;
        modal.reset();
    }
};

// The play's own names, apart from the other plays' in a batch of the library.
namespace pdv_sections_play {

using State = std::shared_ptr<SectionsPlayState>;

std::string u8(const std::u16string& text) {
    return platform::u8(text);
}

std::string quotedOpt(const OptText& text) {
    return quoted(text.value_or(u""));
}

// The topmost modal screen of class S, if any.
template <class S>
std::shared_ptr<S> topModal(PlayRun& run) {
    const auto modals = navigatorOf(run).modals();
    return modals.empty() ? nullptr : std::dynamic_pointer_cast<S>(modals.back());
}

bool stillPresented(PlayRun& run, const ui::ScreenPtr& screen) {
    const auto modals = navigatorOf(run).modals();
    return std::find(modals.begin(), modals.end(), screen) != modals.end();
}

// Taps a button as a finger does; a failure text when there is none to tap.
std::string press(QPushButton* button, const std::string& what) {
    if (!button || !button->isVisible())
        return "no \"" + what + "\" button is shown";
    if (!button->isEnabled())
        return "\"" + what + "\" is disabled";
    play::tapButton(button);
    return {};
}

std::string contactName(const PdvContactValues& v) {
    std::string name = u8(v.nombre.value_or(u""));
    if (v.apellido && !v.apellido->empty())
        name += " " + u8(*v.apellido);
    return name;
}

// The segmentation: what it shows, then (editing) the questionnaire answered "Si" three times and closed.
PlayStep segmentationStep(const State& state) {
    return {"the segmentation", [state](PlayRun& run) {
                auto seg = top<XoSegmentacion>(run, ui::Pane::detail);
                auto* view = widgetOf<pdvqt::XoSegmentacionWidget>(run, seg);
                if (!seg || !view)
                    return PlayResult::failed("the segmentation screen is not shown");
                const auto shown = [&seg] {
                    return "type " + quoted(seg->fieldText(seg_fields::kTipoEstab)) + ", image level " +
                           quoted(seg->fieldText(seg_fields::kNivelImg));
                };
                switch (state->phase) {
                    case 0: {
                        run.say("segmentation shown: " + shown());
                        if (!state->editing()) {
                            state->done();
                            return PlayResult::done();
                        }
                        if (!seg->puedeModificarCampos())
                            return PlayResult::failed("the segmentation cannot be changed");
                        if (auto why = press(view->segmentador(), "Segmentador"); !why.empty())
                            return PlayResult::failed(why);
                        state->phase = 1;
                        return PlayResult::wait();
                    }
                    case 1: {
                        auto sheet = topModal<PVSegmSimulation>(run);
                        if (!sheet || !widgetOf<pdvqt::PVSegmSimulationWidget>(run, sheet) || !state->settled())
                            return PlayResult::wait();
                        state->modal = sheet;
                        run.picture("pdv-segmentation-questionnaire");
                        state->phase = 2;
                        return PlayResult::wait();
                    }
                    case 2: {
                        auto sheet = std::dynamic_pointer_cast<PVSegmSimulation>(state->modal);
                        auto* sheetView = widgetOf<pdvqt::PVSegmSimulationWidget>(run, sheet);
                        if (!sheet || !sheetView)
                            return PlayResult::failed("the questionnaire went away");
                        if (state->answers < 3) {
                            if (auto why = press(sheetView->yesButton(), "Si"); !why.empty())
                                return PlayResult::failed(why + " after " + play::count(state->answers, "answers"));
                            ++state->answers;
                            return PlayResult::wait();
                        }
                        if (!state->settled())
                            return PlayResult::wait();
                        if (!sheet->showsResult())
                            return PlayResult::failed("three \"Si\" gave no result");
                        run.say("questionnaire: " + u8(sheetView->question()->text().toStdU16String()));
                        run.picture("pdv-segmentation-result");
                        if (auto why = press(sheetView->closeButton(), "Cerrar"); !why.empty())
                            return PlayResult::failed(why);
                        state->phase = 3;
                        return PlayResult::wait();
                    }
                    default:
                        if (stillPresented(run, state->modal) || !state->settled())
                            return PlayResult::wait();
                        run.say("segmentation: " + shown());
                        state->done();
                        return PlayResult::done();
                }
            }};
}

// The contact list: who is listed, then (editing) "Añadir", the first name and surname typed, "Hecho".
PlayStep contactsStep(const State& state) {
    return {"the contact persons", [state](PlayRun& run) {
                auto list = top<PVContact>(run, ui::Pane::detail);
                auto* view = widgetOf<pdvqt::PVContactWidget>(run, list);
                if (!list || !view)
                    return PlayResult::failed("the contact list is not shown");
                switch (state->phase) {
                    case 0: {
                        std::string names;
                        for (const auto& c : list->contactos())
                            names += (names.empty() ? " \"" : ", \"") + contactName(c.values) + "\"";
                        run.say("contacts shown: " + play::count(list->contactos().size(), "contacts:") + names);
                        if (!state->editing()) {
                            state->done();
                            return PlayResult::done();
                        }
                        if (auto why = press(view->newButton(), "Añadir"); !why.empty())
                            return PlayResult::failed(why);
                        state->phase = 1;
                        return PlayResult::wait();
                    }
                    case 1: {
                        auto editor = topModal<PVContactDetail>(run);
                        auto* sheet = widgetOf<pdvqt::PVContactDetailWidget>(run, editor);
                        auto* name = play::shownField(run, PVContactDetail::kNombre);
                        auto* surname = play::shownField(run, PVContactDetail::kApellido);
                        if (!editor || !sheet || !name || !surname || !state->settled())
                            return PlayResult::wait();
                        if (!name->lineEdit() || !surname->lineEdit())
                            return PlayResult::failed("the contact editor's names are no lines");
                        state->modal = editor;
                        play::tap(name->lineEdit(), name->lineEdit()->rect().center());
                        play::replaceText(name->lineEdit(), QString::fromStdU16String(kContactName));
                        play::tap(surname->lineEdit(), surname->lineEdit()->rect().center());
                        play::replaceText(surname->lineEdit(), QString::fromStdU16String(kContactSurname));
                        run.picture("pdv-contact-editor");
                        if (auto why = press(sheet->hecho(), "Hecho"); !why.empty())
                            return PlayResult::failed(why);
                        state->phase = 2;
                        return PlayResult::wait();
                    }
                    default: {
                        if (const auto alert = run.app().window().alerts().visibleAlert())
                            return PlayResult::failed("the contact editor says \"" + u8(alert->message) + "\"");
                        if (stillPresented(run, state->modal) || !state->settled())
                            return PlayResult::wait();
                        const auto& shown = list->contactos();
                        const bool added = std::any_of(shown.begin(), shown.end(), [](const PdvContactRow& c) {
                            return c.values.nombre == kContactName && c.values.apellido == kContactSurname;
                        });
                        if (!added)
                            return PlayResult::failed("the list does not show the new contact");
                        run.say("contact added: \"" + u8(kContactName) + " " + u8(kContactSurname) + "\", " +
                                play::count(shown.size(), "contacts"));
                        state->done();
                        return PlayResult::done();
                    }
                }
            }};
}

// The other data: the e-mail and the opening hours shown, then (editing) both typed over, the e-mail confirmed
// with the return key (its check).
PlayStep otherDataStep(const State& state) {
    return {"the other data", [state](PlayRun& run) {
                auto other = top<PVOther>(run, ui::Pane::detail);
                auto* email = play::shownField(run, PVOther::kEmailField);
                auto* horario = play::shownField(run, PVOther::kHorarioField);
                if (!other || !email || !horario || !email->lineEdit() || !horario->lineEdit())
                    return PlayResult::failed("the other data's e-mail and opening hours are not shown");
                const auto shown = [&] {
                    return "e-mail " + quoted(email->text().toStdU16String()) + ", opening hours " +
                           quoted(horario->text().toStdU16String());
                };
                if (state->phase == 0) {
                    run.say("other data shown: " + shown());
                    if (!state->editing()) {
                        state->done();
                        return PlayResult::done();
                    }
                    play::tap(email->lineEdit(), email->lineEdit()->rect().center());
                    play::replaceText(email->lineEdit(), QString::fromStdU16String(kEmail));
                    play::pressReturn(email->lineEdit());
                    play::tap(horario->lineEdit(), horario->lineEdit()->rect().center());
                    play::replaceText(horario->lineEdit(), QString::fromStdU16String(kHorario));
                    state->phase = 1;
                    return PlayResult::wait();
                }
                if (!state->settled())
                    return PlayResult::wait();
                if (const auto alert = run.app().window().alerts().visibleAlert())
                    return PlayResult::failed("the other data says \"" + u8(alert->message) + "\"");
                run.say("other data: e-mail " + quotedOpt(other->value(PVOther::kEmailField)) + ", opening hours " +
                        quotedOpt(other->value(PVOther::kHorarioField)));
                state->done();
                return PlayResult::done();
            }};
}

// The comment: its text shown, then (editing) written over.
PlayStep commentStep(const State& state) {
    return {"the comment", [state](PlayRun& run) {
                auto comment = top<PVComment>(run, ui::Pane::detail);
                auto* field = play::shownField(run, PVComment::kTextField);
                if (!comment || !field || !field->textEdit())
                    return PlayResult::failed("the comment's box is not shown");
                if (state->phase == 0) {
                    run.say("comment shown: " + quoted(field->text().toStdU16String()));
                    if (!state->editing()) {
                        state->done();
                        return PlayResult::done();
                    }
                    play::tap(field->textEdit()->viewport(), field->textEdit()->viewport()->rect().center());
                    play::replaceText(field->textEdit(), QString::fromStdU16String(kComment));
                    state->phase = 1;
                    return PlayResult::wait();
                }
                if (!state->settled())
                    return PlayResult::wait();
                run.say("comment: " + quoted(comment->shownText()));
                state->done();
                return PlayResult::done();
            }};
}

// What the device's database holds of the edits: "WHAT other data: ..." and so on for the comment, the new contact
// and the segmentation, WHAT "pending" or "confirmed"; a failure when an edit is missing or its state is not the
// one wanted.
PlayResult recorded(PlayRun& run, const std::u16string& key, bool pending) {
    const std::string what = pending ? "pending" : "confirmed";
    const auto wrongState = [&](const std::string& edit) {
        return PlayResult::failed("the " + edit + " is " + (pending ? "not pending" : "still pending"));
    };
    auto store = sectionStore();

    // The other data, the comment and the segmentation mark the point of sale changed: that change carries them.
    const auto point = store->pointState(key);
    if (!point)
        return PlayResult::failed("Bar Sol is not on the device");
    run.say(std::string("point of sale: ") + (point->pending ? "pending" : "not pending") + ", replay counter " +
            std::to_string(point->replayPending));

    const auto other = store->otherData(key);
    const auto otherRow = kolva::ZYR_KOLVAOTHER_DATA::findByPrimaryKey(key);
    if (!other || !otherRow)
        return PlayResult::failed("Bar Sol has no other data");
    if (other->email != kEmail || other->horarioApertura != kHorario)
        return PlayResult::failed("the other data holds e-mail " + quotedOpt(other->email) + ", opening hours " +
                                  quotedOpt(other->horarioApertura));
    if (otherRow->isPending() != pending)
        return wrongState("other data");
    run.say(what + " other data: e-mail " + quotedOpt(other->email) + ", opening hours " +
            quotedOpt(other->horarioApertura));

    const auto comments = store->comments(key);
    const std::u16string commentText = sections::commentText(comments);
    if (commentText != kComment)
        return PlayResult::failed("the comment reads " + quoted(commentText));
    const bool commentPending =
        std::any_of(comments.begin(), comments.end(), [](const PdvCommentRow& c) { return c.state.pending; });
    if (commentPending != pending)
        return wrongState("comment");
    run.say(what + " comment: " + quoted(commentText));

    const auto contacts = store->contacts(true, key);
    const auto added = std::find_if(contacts.begin(), contacts.end(), [](const PdvContactRow& c) {
        return c.values.nombre == kContactName && c.values.apellido == kContactSurname;
    });
    if (added == contacts.end())
        return PlayResult::failed("Bar Sol has no contact \"Julia Sanz\"");
    if (added->state.pending != pending)
        return wrongState("contact");
    run.say(what + " contact: \"" + contactName(added->values) + "\"");

    const auto seg = kolva::ZYR_KOLVASEGMENTATION::findByPrimaryKey(key);
    if (!seg)
        return PlayResult::failed("Bar Sol has no segmentation");
    if (seg->isPending() != pending)
        return wrongState("segmentation");
    run.say(what + " segmentation: type " + quoted(seg->ZGC_TIPOESTAB()) + ", image level " +
            quoted(seg->ZGC_SGNIVELIMG()));
    return PlayResult::done();
}

PlayStep sectionStep(const State& state, ui::IndexPath path, std::u16string className, std::string picture) {
    return play::sectionStep(state, path, std::move(className), std::move(picture));
}

// Only while editing: the origins and the status.
std::vector<PlayStep> originsAndStatus(const State& state) {
    if (!state->editing())
        return {};
    return {sectionStep(state, {0, 4}, pdv_screens::kOrigin, "pdv-origins"),
            sectionStep(state, {0, 5}, pdv_screens::kStatus, "pdv-status")};
}

// Only while editing: the activations and the activities, what is pending, the synchronisation and what the server
// confirmed.
std::vector<PlayStep> synchronised(const State& state) {
    if (!state->editing())
        return {};
    std::vector<PlayStep> steps;
    // The activations are section 6 in company mode "ZOLT", 5 in "VOQ"; the activities section 1.
    steps.push_back(sectionStep(state, {play::isZolt() ? 6 : 5, 0}, pdv_screens::kActivations, "pdv-activations"));
    steps.push_back(sectionStep(state, {1, 0}, pdv_screens::kActivities, "pdv-activities"));
    steps.push_back({"the pending edits", [state](PlayRun& run) {
                         if (!state->settled())
                             return PlayResult::wait();
                         return recorded(run, state->key, true);
                     }});
    // The status panel counts the operations that wait: opening it must leave every edit pending.
    steps.push_back(play::synchronisationStep([](PlayRun& run) {
        run.say("synchronisation started");
        run.picture("pdv-sync");  // while it runs, or as it ended when it was quick
    }));
    steps.push_back({"the confirmed edits", [state](PlayRun& run) { return recorded(run, state->key, false); }});
    return steps;
}

// Each screen goes when the next one is opened from the menu: that is when it records its edits. The first opening
// (the general information) is what opens the other rows of the menu's first section.
constexpr PlayRow<SectionsPlayState> kPdvSectionsPlay[] = {
    {.steps = [](const State& state) { return play::selectBarSol(state); }},
    {.step = [](const State& state) { return play::containerStep(state); }},
    {.step =
         [](const State& state) {
             return sectionStep(state, {0, 0}, pdv_screens::kGeneralInformation, "pdv-general-information");
         }},
    {.step =
         [](const State& state) {
             return sectionStep(state, {0, 1}, pdv_screens::kSegmentacion, "pdv-segmentation");
         }},
    {.step = segmentationStep},
    {.step =
         [](const State& state) {
             return sectionStep(state, {0, 3}, pdv_screens::kContact, "pdv-contacts");
         }},
    {.step = contactsStep},
    {.steps = originsAndStatus},
    {.step =
         [](const State& state) {
             return sectionStep(state, {0, 6}, pdv_screens::kOther, "pdv-other");
         }},
    {.step = otherDataStep},
    {.step =
         [](const State& state) {
             return sectionStep(state, {0, 7}, pdv_screens::kComment, "pdv-comment");
         }},
    {.step = commentStep},
    {.steps = synchronised},
};

}  // namespace pdv_sections_play

}  // namespace

std::vector<PlayStep> pdvSectionsPlay(PdvSectionsMode mode) {
    auto state = std::make_shared<SectionsPlayState>();
    state->mode = mode;
    return playTable(pdv_sections_play::kPdvSectionsPlay, state);
}

}  // namespace app
