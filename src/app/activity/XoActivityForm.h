// XoActivityForm: the sheet in which the objectives of an open activity are chosen or its results recorded, from
// the customizing of its type, one category table per group laid out by FormCategoryLayout. Objectives: a row is
// selected while the activity has that objective; selecting adds one, deselecting removes one. Results: each tap
// adds a result to the list on the right (XoResultContainer), where results are marked and deleted. Additions and
// objective removals are collected and written when the form closes, on a background thread behind an overlay;
// result deletions are written at once. Nothing is submitted here.
//
// A result that names a commercial item (resultTakesCommercialItem: the groups the closing books into the quotas)
// is completed in the action picker, which the form shows in a popover beside the tapped row with what the quotas
// still allow (ActionProposals): the row chosen becomes the new result's link (OBJ_TYPE, OBJ_ID) and counts in the
// form's quota counters; a picker dismissed without a choice leaves the result without a link, as a tap on any
// other result. The picker is offered once the caller gave the form its store (offerActions), in every role: the
// closing moves the activations named by the results for all roles and checks the quotas for role GA.
//
// Threads: main thread only; the closing write runs on a background thread and the delegate hears of it on the
// main queue.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/activity/ActivityDetailStore.h"
#include "app/shell/BuildVariant.h"
#include "app/shell/NoRoom.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Table.h"

namespace app {

class ActionPickerStore;
class ActionProposals;
class XoContenedorAcciones;
class XoContenedorAccionesDelegate;

namespace form_texts {
inline constexpr char16_t kObjectives[] = u"Objetivos";
inline constexpr char16_t kResults[] = u"Resultados";
inline constexpr char16_t kAccept[] = u"Aceptar";
inline constexpr char16_t kDelete[] = u"Eliminar";
inline constexpr char16_t kDeleteMarked[] = u"Borrar Selección";
inline constexpr char16_t kCancel[] = u"Cancelar";
inline constexpr char16_t kMessage[] = u"Mensaje";
inline constexpr char16_t kNothingToDelete[] = u"No hay resultados para eliminar";
// What was chosen could not be stored: for want of room (the shell's sentence), and for any other reason.
inline constexpr const char16_t* kNoRoomForChoice = app::kNoRoomForChoice;
inline constexpr char16_t kChoiceNotSaved[] = u"No se ha podido guardar lo elegido: vuelva a elegirlo.";
inline constexpr char16_t kWillDelete[] = u"Se eliminarán %lu resultados";
inline constexpr char16_t kPendingOnServer[] =
    u"El elemento que desea borrar tiene una operación pendiente en el servidor, en estos momentos no puede "
    u"modificarse";
inline constexpr char16_t kWait[] = u"Espere un momento";
inline constexpr char16_t kWriting[] = u"Insertando información en la base de datos";
inline constexpr char16_t kSelectedResults[] = u"Resultados seleccionados";
inline constexpr char16_t kNoResults[] = u"Sin resultados";
inline constexpr char16_t kActivationGroup[] = u"ACTIVACION";
}  // namespace form_texts

struct FormCategory {
    std::u16string title;  // GRUPPE_DESC
    std::vector<DetailCustomizing> elements;
};

// The categories of customizing rows: one per distinct category text, in order of first appearance.
std::vector<FormCategory> formCategories(const std::vector<DetailCustomizing>& custo);

class XoActivityFormDelegate {
  public:
    virtual ~XoActivityFormDelegate() = default;
    // The form has started to write what it collected (the delegate shows its progress overlay until updateView).
    virtual void formWriting() {}
    // The form has written what it collected.
    virtual void updateView() = 0;
};

// A result in the container: a stored row (key) or one added while the form is open (index into the form's
// additions).
struct ContainerResult {
    std::optional<int64_t> key;
    std::optional<std::size_t> added;
    std::u16string code, group;
    std::optional<std::u16string> objType, objId;
    bool created = false;
    int64_t replayPending = 0;
};

// The "Resultados seleccionados" list of the results form.
class XoResultContainer : public ui::TableSource {
  public:
    XoResultContainer(std::u16string activityType, std::vector<DetailCustomizing> custo, ActivityDetailStore& store);

    const std::vector<ContainerResult>& selectedResults() const { return results_; }
    void addObject(ContainerResult r) { results_.push_back(std::move(r)); }
    void removeAt(std::size_t i) { results_.erase(results_.begin() + static_cast<long>(i)); }
    void setResults(std::vector<ContainerResult> r) { results_ = std::move(r); }

    // Whether the row's result belongs to the "ACTIVACION" group of the type.
    bool comprobarActivaciones(std::size_t row) const;

    bool editing() const { return editing_; }
    void setEditing(bool e);
    const std::vector<std::size_t>& marks() const { return marks_; }
    void clearMarks() { marks_.clear(); }
    // A tap while editing marks the row, a second one unmarks it; outside editing nothing stays selected.
    void tap(std::size_t row);

    int numberOfRows(int) const override;
    ui::CellModel cell(ui::IndexPath path) const override;
    std::optional<double> rowHeight(ui::IndexPath) const override { return 40; }
    std::optional<ui::HeaderModel> header(int) const override;
    bool isEditing() const override { return editing_; }

  private:
    std::u16string type_;
    std::vector<DetailCustomizing> custo_;
    ActivityDetailStore& store_;
    std::vector<ContainerResult> results_;
    bool editing_ = false;
    std::vector<std::size_t> marks_;
};

// For the generic table view the form also publishes its categories as sections of one table; a tap selects or
// deselects an objective, or adds a result.
class XoActivityForm : public ui::Screen, public ui::TableSource {
  public:
    static constexpr char16_t kClassName[] = u"XoActivityForm";
    static constexpr int kFirstTag = 8754321;

    XoActivityForm(std::u16string title, std::vector<FormCategory> categs, bool forObj, std::u16string activityId,
                   std::u16string activityType, ActivityDetailStore& store, BuildVariant variant);
    ~XoActivityForm() override;
    std::u16string className() const override { return kClassName; }
    std::u16string title() const override { return title_; }

    void setDelegate(std::weak_ptr<XoActivityFormDelegate> d) { delegate_ = std::move(d); }
    void viewWillDisappear() override;

    bool forObj() const { return forObj_; }
    const std::vector<FormCategory>& categs() const { return categs_; }
    std::vector<ui::Rect> tableFrames() const;
    ui::Size formSize() const;
    // The table's category rows by its tag (none for a tag of no category).
    const std::vector<DetailCustomizing>* dataForTag(int tag) const;

    // Objectives: whether the row shows selected; selecting and deselecting it.
    bool isSelected(std::size_t category, std::size_t row) const;
    void select(std::size_t category, std::size_t row);
    void deselect(std::size_t category, std::size_t row);

    // Results: the container and its deletion.
    XoResultContainer* container() { return container_.get(); }
    bool marking() const { return container_ && container_->editing(); }
    std::u16string deleteButtonTitle() const;
    void deleteSelectedPath();
    void cancelDelete();
    void deleteSelected();

    // "Aceptar": dismisses the form, which then writes.
    void cancelSelection();
    bool writing() const { return writing_; }

    // Results: the action picker for the activity's point of sale, over the store's actions and activations.
    void offerActions(ActionPickerStore& store, std::u16string bpNumber);
    // The proposals and quota counters of this form (nullptr before the first result that takes an item).
    const ActionProposals* proposals() const { return proposals_.get(); }
    // The last picker built, and the result it completes while it is shown (not yet in the container).
    const std::shared_ptr<XoContenedorAcciones>& contenedorActivaciones() const { return contenedorActivaciones_; }
    const std::optional<NewChild>& resultadoSeleccionado() const { return resultadoSeleccionado_; }
    // The picker's row chosen: the result takes the item and joins the container; the picker goes.
    void accionSeleccionada(ui::IndexPath path);
    // The picker has gone: a result still waiting for an item joins the container without one.
    void contenedorCerrado();
    // Where the category table's row lies in the form.
    ui::Rect rowFrame(std::size_t category, std::size_t row) const;

    // Whether an objective row shows chosen now (stored and not removed, or added).
    bool isChosen(std::size_t category, std::size_t row) const;

    // TableSource.
    const ui::TableSource* tableSource() const override { return this; }
    int numberOfSections() const override { return static_cast<int>(categs_.size()); }
    int numberOfRows(int section) const override;
    ui::CellModel cell(ui::IndexPath path) const override;
    std::optional<double> rowHeight(ui::IndexPath) const override { return 40; }
    std::optional<ui::HeaderModel> header(int section) const override;
    bool isEditing() const override { return forObj_; }
    void tapRow(ui::IndexPath path) override;

    // What is collected so far.
    struct Added {
        NewChild row;
        bool deleted = false;
    };
    const std::vector<Added>& created() const { return created_; }
    const std::vector<StoredChild>& deleted() const { return deleted_; }

  private:
    const DetailCustomizing* at(std::size_t category, std::size_t row) const;
    std::u16string counterFor(const DetailCustomizing& c) const;
    void addResult(NewChild r);
    void showPicker(const DetailCustomizing& c, std::size_t category, std::size_t row);
    void closePicker();
    void write();

    std::u16string title_;
    std::vector<FormCategory> categs_;
    bool forObj_;
    std::u16string activityId_, activityType_;
    ActivityDetailStore& store_;
    BuildVariant variant_;
    std::vector<StoredChild> existing_;
    std::vector<Added> created_;
    std::vector<StoredChild> deleted_;
    std::unique_ptr<XoResultContainer> container_;
    std::weak_ptr<XoActivityFormDelegate> delegate_;
    ActionPickerStore* pickerStore_ = nullptr;
    std::u16string bpNumber_;
    std::unique_ptr<ActionProposals> proposals_;
    std::shared_ptr<XoContenedorAcciones> contenedorActivaciones_;
    std::shared_ptr<XoContenedorAccionesDelegate> pickerOwner_;
    std::optional<NewChild> resultadoSeleccionado_;
    bool writing_ = false;
    bool written_ = false;
};

}  // namespace app
