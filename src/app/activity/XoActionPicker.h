// XoActionPicker: completing an activity result with a commercial action or one of its activations.
//
// ActionProposals is the form's part: for a result code it builds the list of the point of sale's activations and
// the actions that the quotas still allow, attaches the chosen item to the result (OBJ_TYPE "1" with the
// ACTION_ID, "2" with the LEAD_ID), and keeps per action the units that the form's choices assigned and
// implemented (QuotaCounters, shared with the closing's quota check). The counters live with the form and are never
// written: the closing books the results into the quota rows.
//
// XoContenedorAcciones is the picker that lists such a proposal and reports the row tapped to its owner.
//
// The results form offers the picker for a result that names a commercial item (resultTakesCommercialItem): the
// picker is shown in a popover beside the tapped row, a choice becomes the new result's link, and a picker
// dismissed without a choice leaves the result without one.
//
// Threads: main thread.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/activity/ActivityClosingRules.h"
#include "app/activity/ActivityClosingStore.h"
#include "platform/core/Date.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Table.h"

namespace app {

struct PickerAction {
    std::u16string actionId;
    std::optional<std::u16string> description;
    std::optional<platform::Date> start, end;  // PLANNED_START_DATE, PLANNED_END_DATE
};

struct PickerLead {
    std::u16string leadId;
    std::optional<std::u16string> description, status, bpNumber, action;  // LEAD_DESC, STATUS, BP_NUMBER, OBJ_REF
};

// An activation or an action.
using PickerItem = std::variant<PickerLead, PickerAction>;

// A result row's link to an item (OBJ_TYPE, OBJ_ID), with whether the row is deleted.
struct ResultLink {
    std::optional<std::u16string> objType, objId;
    bool deleted = false;
};

// Whether a result of this code and group is completed with a commercial action or activation: the groups whose
// results the closing books into the quotas, with the codes the proposals know.
bool resultTakesCommercialItem(const std::u16string& code, const std::u16string& group);

class ActionPickerStore {
  public:
    virtual ~ActionPickerStore() = default;
    virtual std::vector<PickerAction> actions() = 0;  // every action, in the package's order
    virtual std::optional<PickerAction> action(const std::u16string& actionId) = 0;
    virtual std::vector<PickerLead> leadsOfAction(const std::u16string& actionId) = 0;
    virtual std::vector<PickerLead> leadsOf(const std::u16string& bpNumber, const std::u16string& status) = 0;
    // The quota row XoControlCupo shows for the action.
    virtual std::optional<ClosingQuota> quota(const std::u16string& actionId) = 0;
    // LEAD_STS_DESC of the activation state's customizing row.
    virtual std::optional<std::u16string> leadStatusText(const std::u16string& status) = 0;
    // The link of every result row of the open activities.
    virtual std::vector<ResultLink> allResults() = 0;
};
ActionPickerStore& cmktActionPickerStore();

class ActionProposals {
  public:
    // `existing`: the activity's result rows as the form read them; `all`: every result row of the database.
    ActionProposals(ActionPickerStore& store, std::u16string bpNumber, std::vector<ResultLink> existing,
                    std::vector<ResultLink> all);

    // The activity's results as they are now (the form adds results while it is open).
    void setExisting(std::vector<ResultLink> existing) { existing_ = std::move(existing); }

    void crearListaAccionesParaResultado(const std::u16string& code, const std::u16string& group);
    const std::vector<PickerItem>& listadoAcciones() const { return listadoAcciones_; }
    const std::optional<std::u16string>& codigoResultado() const { return codigoResultado_; }

    std::vector<PickerAction> obtenerAccionesParaProponer();
    std::vector<PickerItem> obtenerAccionesConCupoParaResultado(const std::u16string& code);
    std::vector<PickerLead> obtenerActivacionesConCupoConEstado(const std::u16string& status);
    std::vector<PickerLead> eliminarElementosSeleccionados(const std::vector<PickerLead>& leads) const;
    bool estaSeleccionado(const PickerLead& lead, const std::u16string& code) const;

    // The row chosen in the picker: the quota counters are updated and the link to attach to the result is
    // returned; nullopt (logged) without a list built, or for a row beyond it.
    std::optional<ResultLink> accionSeleccionada(std::size_t row);
    void tratarCupos(const PickerItem& item);
    const QuotaCounters& controlCupo() const { return counters_; }

  private:
    std::optional<ClosingQuota> quotaOf(const std::u16string& actionId) { return store_.quota(actionId); }
    int64_t freeUnits(const std::u16string& actionId, const std::optional<ClosingQuota>& q, int64_t links) const;

    ActionPickerStore& store_;
    std::u16string bpNumber_;
    std::vector<ResultLink> existing_, all_;
    std::optional<std::u16string> codigoResultado_;
    std::vector<PickerItem> listadoAcciones_;
    QuotaCounters counters_;
};

class XoContenedorAccionesDelegate {
  public:
    virtual ~XoContenedorAccionesDelegate() = default;
    virtual void accionSeleccionada(ui::IndexPath path) = 0;
    // The picker has gone away, after a choice or without one.
    virtual void contenedorCerrado() {}
};

namespace picker_texts {
inline constexpr char16_t kNoActions[] = u"No existen acciones";
}

class XoContenedorAcciones : public ui::Screen, public ui::TableSource {
  public:
    static constexpr char16_t kClassName[] = u"XoContenedorAcciones";
    static constexpr double kRowHeight = 65;
    static constexpr double kWidth = 340;  // beside a row of either column of the results form

    explicit XoContenedorAcciones(ActionPickerStore& store) : store_(store) {}
    std::u16string className() const override { return kClassName; }
    const ui::TableSource* tableSource() const override { return this; }

    void setListadoAcciones(std::vector<PickerItem> items) {
        listadoAcciones_ = std::move(items);
        notifyChanged();
    }
    const std::vector<PickerItem>& listadoAcciones() const { return listadoAcciones_; }
    void setDelegado(std::weak_ptr<XoContenedorAccionesDelegate> d) { delegado_ = std::move(d); }
    void viewDidDisappear() override;
    // The popover's size: up to six rows.
    ui::Size contentSize() const;

    // "dd/MM/yyyy" in the device's zone.
    static std::u16string cadenaParaIntervalo(const std::optional<platform::Date>& start,
                                              const std::optional<platform::Date>& end);
    std::optional<std::u16string> cadenaParaEstado(const std::optional<std::u16string>& status) const;

    // TableSource.
    int numberOfSections() const override { return 1; }
    int numberOfRows(int) const override {
        return listadoAcciones_.empty() ? 1 : static_cast<int>(listadoAcciones_.size());
    }
    ui::CellModel cell(ui::IndexPath path) const override;
    std::optional<double> rowHeight(ui::IndexPath) const override { return kRowHeight; }
    std::optional<ui::HeaderModel> header(int) const override { return std::nullopt; }
    void tapRow(ui::IndexPath path) override;

  private:
    ActionPickerStore& store_;
    std::vector<PickerItem> listadoAcciones_;
    std::weak_ptr<XoContenedorAccionesDelegate> delegado_;
};

}  // namespace app
