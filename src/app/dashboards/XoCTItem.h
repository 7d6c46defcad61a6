// XoCTItem: the commercial-terms line editor, a panel 400 points wide that the lines screen slides in at its
// right edge. New-line mode: the user chooses container type, segment, brand group, format, material and
// discount type (each list in an XoCTContainer popover), the type may fix the dates and the discount, then the
// discount and its unit, the units ordered and a comment; the panel looks up the threshold and tells whether the
// discount is within policy. View mode: an existing line, read-only. Modify mode: the discount and units of an
// existing line (complete, not offered by the lines screen). The panel creates nothing: it hands the values to
// its delegate.
//
// Threads: main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/dashboards/XoCTStore.h"
#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Table.h"

namespace app {

class XoCTItemProtocol {
  public:
    virtual ~XoCTItemProtocol() = default;
    virtual void cancel() = 0;
    virtual void createItem(const CTNewLine& values) = 0;
    virtual void updateItem(const std::u16string& discount, const std::u16string& units) = 0;
    virtual void cancelSelectedPath() = 0;
    virtual bool existe() { return false; }
};

// One row of the panel's table as the view draws it.
struct CTItemRow {
    std::u16string title;
    std::u16string detail;
    bool greyTitle = false;
    double height = 50;
    std::optional<ui::Color> detailColor;  // the policy row's red or green
};

// The list of an XoCTContainer popover: one text per entry, or the single "No existen datos".
struct CTChoiceList {
    int tipo = 0;
    std::vector<std::u16string> texts;
    bool empty() const { return texts.empty(); }
    // Content size of the popover: 360 wide, 45 per entry (40 when empty).
    ui::Size popoverSize() const;
};

// XoCTContainer: the choices of one list of the editor, in a popover; "No existen datos" when there are none.
class XoCTContainer : public ui::Screen, public ui::TableSource {
  public:
    static constexpr char16_t kClassName[] = u"XoCTContainer";
    XoCTContainer(std::weak_ptr<class XoCTItem> owner, CTChoiceList list)
        : owner_(std::move(owner)), list_(std::move(list)) {}
    std::u16string className() const override { return kClassName; }
    const ui::TableSource* tableSource() const override { return this; }
    int numberOfRows(int) const override { return list_.empty() ? 1 : static_cast<int>(list_.texts.size()); }
    ui::CellModel cell(ui::IndexPath path) const override;
    void tapRow(ui::IndexPath path) override;
    const CTChoiceList& list() const { return list_; }

  private:
    std::weak_ptr<class XoCTItem> owner_;
    CTChoiceList list_;
};

class XoCTItem : public ui::Screen, public ui::TableSource {
  public:
    static constexpr char16_t kClassName[] = u"XoCTItem";
    static constexpr double kWidth = 400;
    enum Row : int {
        rowEnvase = 0,
        rowSegmento,
        rowMarca,
        rowFormato,
        rowMaterial,
        rowTipo,
        rowInicio,
        rowFin,
        rowDescuento,
        rowUmbral,
        rowPolitica,
        rowUnidades,
        rowComentario,
        rowCount
    };
    enum Field : int { discountField = 100, unitsField = 101 };
    enum class Mode { newLine, view, modify };

    // initWithPdvKey:, initForHistoricas:withItem:andPdvKey:, initForUpdate:withItem:andPdvKey:.
    explicit XoCTItem(std::u16string pdvKey);
    XoCTItem(Mode mode, CTLine line, std::u16string pdvKey);

    std::u16string className() const override { return kClassName; }
    std::u16string key() const override { return pdvKey_; }
    void setDelegate(XoCTItemProtocol* d) { delegate_ = d; }

    // The table of fields: the discount (id "100"), the units ("101") and the comment ("comment") are editable
    // cells; each edit is taken by the typing rules, and an edit of the discount judges the state at once (a
    // desktop field has no end of editing before "Crear" is pressed).
    static constexpr char16_t kDiscountId[] = u"100";
    static constexpr char16_t kUnitsId[] = u"101";
    static constexpr char16_t kCommentId[] = u"comment";
    const ui::TableSource* tableSource() const override { return this; }
    int numberOfRows(int) const override { return rowCount; }
    ui::CellModel cell(ui::IndexPath path) const override;
    void tapRow(ui::IndexPath path) override;
    void textChanged(std::u16string_view field, std::u16string_view text) override;
    void textSubmitted(std::u16string_view field) override;

    Mode mode() const { return mode_; }
    bool isReadOnly() const;
    // Bars.
    std::u16string navigationTitle() const;
    std::optional<std::u16string> rightButton() const;  // "Crear" / "Modificar"; none in the view mode
    std::u16string bottomButton() const;                // "Cerrar" / "Cancelar"
    bool hasClearButton() const { return mode_ == Mode::newLine; }
    double tableHeight() const;

    // The table.
    std::vector<CTItemRow> rows() const;
    bool rowShown(int row) const;
    bool showStartDate() const;
    bool showEndDate() const;
    // The discount field: enabled, its text, the unit control (index 0 "%", 1 "€/L") and whether it is fixed.
    bool discountEnabled() const;
    std::optional<std::u16string> discountText() const { return discount_; }
    int unitIndex() const { return unitIndex_; }
    std::optional<std::u16string> unitsText() const { return units_; }
    std::optional<std::u16string> comment() const { return comment_; }
    // The unit control of the view mode (the line's DISCOUNT_UNIT); none without a discount type row.
    std::optional<std::u16string> viewUnit() const;

    // Intents. Touching a row: a list to show in a popover, the date picker, or nothing.
    std::optional<CTChoiceList> touchRow(int row);
    void selectedObject(int tipo, int index);  // a choice in the list of `tipo`; out of range only dismisses
    void segmentedControlIndexChanged(int index);
    // Typing into a field (tag 100 discount, 101 units): whether the edit replacing [from, from+length) with
    // `inserted` is taken; when taken the field's text changes and the views are told.
    bool typeInField(int tag, std::size_t from, std::size_t length, std::u16string_view inserted);
    void endEditingField(int tag);
    bool typeInComment(std::size_t from, std::size_t length, std::u16string_view inserted);
    // The date picker of row 6 or 7: its first date is reported at once.
    struct DatePicker {
        int row = 0;
        CTDate initial;
        CTDate earliest;
        CTDate latest;
    };
    std::optional<DatePicker> datePicker() const { return picker_; }
    void changeDate(platform::Date date);
    void closeDatePicker() { picker_.reset(); }

    void createItem();  // "Crear" / "Modificar"
    // The new line's values when every field it needs is given (new-line mode), else nothing.
    std::optional<CTNewLine> completeNewLine() const;
    void clearItem();     // "Limpiar"
    void cancelTapped();  // "Cancelar" / "Cerrar"

    // State (names and rows chosen).
    const std::u16string& tEnvase() const { return tEnvase_; }
    const std::u16string& segmento() const { return segmento_; }
    const std::u16string& aMarca() const { return aMarca_; }
    const std::u16string& formato() const { return formato_; }
    const std::u16string& material() const { return material_; }
    const std::u16string& tipo() const { return tipo_; }
    const std::optional<CTHierarchy>& formatoObj() const { return formatoObj_; }
    const std::optional<CTThreshold>& umbralObj() const { return umbralObj_; }
    const std::u16string& umbral() const { return umbral_; }
    const std::optional<std::u16string>& estado() const { return estado_; }
    CTDate fechaInicio() const { return fechaInicio_; }
    CTDate fechaFin() const { return fechaFin_; }

  private:
    bool fixedDiscount() const;
    void dropBelow(int level);
    void makeFields();
    void getUmbral();
    void calculaUmbral();
    void calculaEstado();
    void showAlert(const char16_t* message);
    std::u16string unitsTitle() const;

    Mode mode_ = Mode::newLine;
    std::u16string pdvKey_;
    std::optional<CTLine> item_;
    XoCTItemProtocol* delegate_ = nullptr;

    std::u16string tEnvase_, segmento_, aMarca_, formato_, material_, tipo_;
    std::optional<CTHierarchy> formatoObj_;
    std::optional<CTMaterial> materialObj_;
    std::optional<CTDiscountType> tipoObj_;
    CTDate fechaInicio_, fechaFin_;
    std::optional<std::u16string> discount_;
    std::optional<std::u16string> units_;
    std::optional<std::u16string> comment_;
    int unitIndex_ = 0;
    std::optional<CTThreshold> umbralObj_;
    std::u16string umbral_;
    std::optional<std::u16string> estado_;
    std::optional<DatePicker> picker_;
    // The list last shown, to resolve a choice by index.
    std::vector<CTHierarchy> shownHierarchy_;
    std::vector<CTMaterial> shownMaterials_;
    std::vector<CTDiscountType> shownTypes_;
};

}  // namespace app
