// The read-only and edited section screens of a point of sale, opened from the detail container's section menu:
//   PVOrigin   "Orígenes": the origins with their last movement, newest first;
//   PVStatus   "Estado de PdV": registration and leaving dates, reason, activation state;
//   PVOther    "Otros datos": telephones, e-mail, web, closing day and opening hours, edited in place;
//   PVComment  "Comentario": the one main comment ("00") of the point of sale.
// The editors keep their edits in memory and record them as pending operations when the screen disappears or
// the application closes ("EXITAPP"); with the connection up they also mark the point of sale changed.
//
// Threads: main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/pdv/PdvSectionRules.h"
#include "app/pdv/PdvSectionStore.h"
#include "app/shell/BaseScreens.h"
#include "platform/notify/NotificationCenter.h"
#include "platform/ui/Alert.h"

namespace app {

// The point-of-sale update step of a screen that changed the point of sale's rows: UPDATE_PDV_GEN_DATA when
// connected (status 103 and a network) and the point of sale is neither pending nor being replayed, so that the
// shell's submission of the point of sale carries the changed rows.
void sincronizarDatosPDV(PdvSectionStore& store, const std::u16string& key);

// What the section screens share: the store, the container's dashboard state and the "EXITAPP" save.
class PdvSectionScreen : public XoPDVGeneric {
  public:
    PdvSectionScreen(ui::TableStyle style, std::u16string key);
    ~PdvSectionScreen() override;

    // Whether the opening container shows a dashboard (its `cuadroMando`).
    bool masterInDashboard() const;
    // The point-of-sale update step: UPDATE_PDV_GEN_DATA when connected (status 103 and a network) and the
    // point of sale is neither pending nor being replayed.
    void sincronizarDatosPDV();

  protected:
    PdvSectionStore& store() const { return *store_; }
    // While observed, "EXITAPP" calls cerrandoAplicacion() (the application is closing: save now).
    void observeExit();
    void stopObservingExit();
    virtual void cerrandoAplicacion() {}
    void alert(std::u16string title, std::u16string message, std::vector<std::u16string> buttons = {},
               ui::AlertAnswer answer = nullptr);

  private:
    std::shared_ptr<PdvSectionStore> store_;
    platform::ObserverToken exitToken_;
    bool observing_ = false;
};

class PVOrigin : public PdvSectionScreen {
  public:
    static constexpr char16_t kClassName[] = u"PVOrigin";
    explicit PVOrigin(std::u16string key) : PdvSectionScreen(ui::TableStyle::grouped, std::move(key)) {}
    std::u16string className() const override { return kClassName; }
    std::u16string title() const override;

    void viewDidLoad() override;
    void viewWillDisappear() override;
    const std::vector<sections::OriginEntry>& originParseList() const { return entries_; }

    // One section per origin; without origins one section without rows, headed by the screen's title, so that
    // the screen says what it shows.
    int numberOfSections() const override { return entries_.empty() ? 1 : static_cast<int>(entries_.size()); }
    int numberOfRows(int) const override { return entries_.empty() ? 0 : 3; }
    ui::CellModel cell(ui::IndexPath path) const override;
    std::optional<ui::HeaderModel> header(int section) const override;

  private:
    std::vector<sections::OriginEntry> entries_;
    bool loaded_ = false;
};

class PVStatus : public PdvSectionScreen {
  public:
    static constexpr char16_t kClassName[] = u"PVStatus";
    explicit PVStatus(std::u16string key) : PdvSectionScreen(ui::TableStyle::grouped, std::move(key)) {}
    std::u16string className() const override { return kClassName; }
    std::u16string title() const override;

    void viewDidLoad() override;
    void viewWillDisappear() override;

    int numberOfSections() const override { return 1; }
    int numberOfRows(int) const override { return 4; }
    ui::CellModel cell(ui::IndexPath path) const override;
    std::optional<ui::HeaderModel> header(int section) const override;

  private:
    std::optional<PdvStatusFacts> status_;
    bool loaded_ = false;
};

class PVOther : public PdvSectionScreen {
  public:
    static constexpr char16_t kClassName[] = u"PVOther";
    // Field ids: the text-field tags of the rows.
    static constexpr char16_t kTelefonoField[] = u"202";
    static constexpr char16_t kEmailField[] = u"203";
    static constexpr char16_t kWebField[] = u"204";
    static constexpr char16_t kFestivoField[] = u"206";
    static constexpr char16_t kHorarioField[] = u"207";

    explicit PVOther(std::u16string key) : PdvSectionScreen(ui::TableStyle::grouped, std::move(key)) {}
    std::u16string className() const override { return kClassName; }
    std::u16string title() const override;

    void viewDidLoad() override;
    void viewWillAppear() override;
    void viewWillDisappear() override;

    // Intents: a field is entered, changed or left. Left by the return key or by a tap elsewhere, the e-mail is
    // checked once per edit (the return key's leaving is one end of editing).
    void beginEditing(std::u16string_view field);
    void textChanged(std::u16string_view field, std::u16string_view text) override;
    void endEditing(std::u16string_view field);
    void textSubmitted(std::u16string_view field) override { endEditing(field); }
    void textEditingEnded(std::u16string_view field) override { endEditing(field); }

    // The save: UPDATE_PDV_OTHER_DATA with the edited values, then the point-of-sale update step.
    void tratarOtrosDatos();
    bool valido() const { return valido_; }
    // The edited value of a field; nil until taken from the row.
    const OptText& value(std::u16string_view field) const;

    int numberOfSections() const override { return 1; }
    int numberOfRows(int) const override { return 5; }
    ui::CellModel cell(ui::IndexPath path) const override;
    std::optional<ui::HeaderModel> header(int section) const override;

  protected:
    void cerrandoAplicacion() override { tratarOtrosDatos(); }

  private:
    OptText* slot(std::u16string_view field);
    const OptText* slot(std::u16string_view field) const;
    std::optional<PdvOtherFacts> other_;
    PdvOtherFacts edited_;  // nil values: not yet taken from the row
    bool valido_ = true;
    bool emailUnchecked_ = false;  // the e-mail edited since its last check
    bool unread_ = false;          // the row could not be read: shown empty, not editable
};

class PVComment : public PdvSectionScreen {
  public:
    static constexpr char16_t kClassName[] = u"PVComment";
    static constexpr char16_t kTextField[] = u"comentario";
    static constexpr double kRowHeight = 500;
    static constexpr ui::Rect kTextFrame{10, 10, 600, 490};

    explicit PVComment(std::u16string key) : PdvSectionScreen(ui::TableStyle::grouped, std::move(key)) {}
    std::u16string className() const override { return kClassName; }
    std::u16string title() const override;

    void viewDidLoad() override;
    void viewWillAppear() override;
    void viewWillDisappear() override;
    void textChanged(std::u16string_view field, std::u16string_view text) override;

    // The save (pruebaCrearComentarioMain): one "00" row with the text, every other row emptied and deleted.
    void pruebaCrearComentarioMain();
    bool esCreacion() const { return esCreacion_; }
    const std::u16string& shownText() const { return shown_; }

    int numberOfSections() const override { return 1; }
    int numberOfRows(int) const override { return 1; }
    ui::CellModel cell(ui::IndexPath path) const override;
    std::optional<ui::HeaderModel> header(int section) const override;

  protected:
    void cerrandoAplicacion() override;

  private:
    void loadText();
    OptText comentario_;
    std::u16string shown_;
    bool esCreacion_ = false;
    bool loaded_ = false;
    bool unread_ = false;  // the rows could not be read: shown empty, not editable
};

}  // namespace app
