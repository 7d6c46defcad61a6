// The contact persons of a point of sale (role "ZCRPDV") or of a distributor (any other role): the list
// PVContact ("Personas de Contacto") and its modal editor PVContactDetail. Every change is left pending for the
// shell's submission.
//
// Threads: main thread only.
#pragma once

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/pdv/PdvSectionScreens.h"

namespace app {

class PVContactDetailProtocol {
  public:
    virtual ~PVContactDetailProtocol() = default;
    virtual void refreshContacPersons() = 0;
    virtual void cancelCreation() = 0;
};

inline constexpr char16_t kPdvRole[] = u"ZCRPDV";

class PVContact : public PdvSectionScreen, public PVContactDetailProtocol {
  public:
    static constexpr char16_t kClassName[] = u"PVContact";
    static constexpr int kActionSection = 0;
    static constexpr int kContactSection = 1;

    PVContact(std::u16string key, OptText role);
    std::u16string className() const override { return kClassName; }
    std::u16string title() const override;

    bool isPdv() const { return isPdv_; }
    const std::vector<PdvContactRow>& contactos() const { return contactos_; }
    bool enableEdit() const { return enableEdit_; }

    void viewWillDisappear() override;
    void refreshContacPersons() override;
    void cancelCreation() override { setIsModify(false); }

    // Intents.
    void tapRow(ui::IndexPath path) override;  // a contact opens the editor
    void newContactDetail();
    void editing();  // toggles the delete mode
    void commitDelete(int row);

    bool isEditing() const override { return enableEdit_; }
    int numberOfSections() const override { return 2; }
    int numberOfRows(int section) const override;
    ui::CellModel cell(ui::IndexPath path) const override;
    std::optional<ui::HeaderModel> header(int section) const override;

  private:
    void present(std::optional<PdvContactRow> contact);
    // A deletion the store refused: logged, and the rep told in its sentence (the row stays).
    static void deletionFailed(const std::exception& e);
    bool isPdv_ = false;
    bool enableEdit_ = false;
    std::vector<PdvContactRow> contactos_;
};

class PVContactDetail : public PdvSectionScreen {
  public:
    static constexpr char16_t kClassName[] = u"PVContactDetail";
    // The sheet holds its bar and every row whole, so that no field lies under its edge.
    static constexpr double kBarHeight = 50;
    static constexpr double kSectionGap = 10;  // the grouped table's gap above its one section
    static constexpr double kRowHeight = 60;   // the label in its font, and the field of 35 points 11 below the top
    static constexpr int kFieldCount = 6;
    static constexpr ui::Size kSheetSize{480, kBarHeight + kSectionGap + kFieldCount * kRowHeight};
    // Field ids: the text-field tags of the rows.
    static constexpr char16_t kNombre[] = u"100";
    static constexpr char16_t kApellido[] = u"101";
    static constexpr char16_t kCargo[] = u"102";
    static constexpr char16_t kEmail[] = u"103";
    static constexpr char16_t kTelefono[] = u"104";
    static constexpr char16_t kMovil[] = u"105";

    PVContactDetail(std::optional<PdvContactRow> contact, std::u16string key, bool isPdv);
    std::u16string className() const override { return kClassName; }
    std::u16string title() const override;

    void setDelegateContact(PVContactDetailProtocol* d) { delegate_ = d; }
    bool isNew() const { return isNew_; }
    const PdvContactValues& values() const { return values_; }

    void beginEditing(std::u16string_view field);
    void textChanged(std::u16string_view field, std::u16string_view text) override;
    // "Hecho": saves and closes unless the first name is empty, the e-mail is not valid or the save is refused (the
    // device has no room left, a text does not fit): then the editor stays open with what was typed, and the rep is
    // told why. Returns whether it closed.
    bool closeModal();
    // "Cancelar": closes without saving.
    void closeModalOnly();
    // The save run once the editor has gone.
    void tratarContacto();
    void viewDidDisappear() override;

    int numberOfSections() const override { return 1; }
    int numberOfRows(int) const override { return kFieldCount; }
    // The sheet's own bar lies above the table, not over it: the rows start under it.
    double headerPadding() const override { return 0; }
    ui::CellModel cell(ui::IndexPath path) const override;

  protected:
    // Closing with the editor open saves what "Hecho" would accept.
    void cerrandoAplicacion() override;

  private:
    bool acceptable() const;
    // tratarContacto, with a refusal told to the rep; false: nothing was stored and the editor keeps its values.
    [[nodiscard]] bool save();
    OptText* slot(std::u16string_view field);
    void dismiss();
    std::optional<PdvContactRow> contact_;
    bool isNew_ = false;
    bool isPdv_ = false;
    PdvContactValues values_;
    PVContactDetailProtocol* delegate_ = nullptr;  // not owned: the list
    bool saved_ = false;
};

}  // namespace app
