// XoCommTerms: the commercial-terms lines of one point of sale, the one screen where lines are created and
// ended. It lists the active or the historic lines in its data table (XoCTData), opens the line editor
// (XoCTItem) sliding in from the right to create a line or show one, and, for the role "GC", deletes lines in a
// delete mode. Every line created or ended becomes a pending operation of the line entity; the shell's pending
// submission sends them.
//
// Delete mode keeps the chosen lines by identity: a list read again while it is on (a switch of lists, a new
// line) leaves each chosen line chosen, and only the chosen lines of the active list are treated.
//
// Threads: main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/dashboards/XoCTItem.h"
#include "app/dashboards/XoCTStore.h"
#include "app/pdv/PdvCuadroDeMandoDelegate.h"
#include "app/shell/ScreenRead.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Screen.h"

namespace app {

class XoCTDataProtocol {
  public:
    virtual ~XoCTDataProtocol() = default;
    virtual void editDataAtPath(int row) = 0;
};

// The texts of one row of the lines table.
struct CTLineRow {
    std::u16string material;
    std::u16string discount;
    std::u16string type;
    std::u16string policy;
    std::u16string state;
    std::u16string comments;
};

// XoCTData: the table of lines; in editing mode it keeps the lines chosen, by identity, in touch order.
class XoCTData {
  public:
    explicit XoCTData(std::vector<CTLine> datos) : datos_(std::move(datos)) {}
    void setDelegate(XoCTDataProtocol* d) { delegate_ = d; }
    void updateData(std::vector<CTLine> datos) { datos_ = std::move(datos); }
    void deleteItem(int row);
    const std::vector<CTLine>& datos() const { return datos_; }
    int numberOfRows() const { return static_cast<int>(datos_.size()); }
    CTLineRow row(int row) const;
    static std::u16string calculaEstado(const CTLine& line);

    bool editing() const { return editing_; }
    void setEditing(bool editing) { editing_ = editing; }
    void tapRow(int row);
    void deselectRow(int row);
    const std::vector<std::int64_t>& selected() const { return selected_; }
    bool isSelected(int row) const;
    void clearSelection() { selected_.clear(); }

  private:
    std::vector<CTLine> datos_;
    std::vector<std::int64_t> selected_;
    bool editing_ = false;
    XoCTDataProtocol* delegate_ = nullptr;
};

class XoCommTerms : public ui::Screen, public PdvDashboardScreen, public XoCTItemProtocol, public XoCTDataProtocol {
  public:
    static constexpr char16_t kClassName[] = u"XoCommTerms";
    static constexpr double kViewWidth = 1024;
    static constexpr double kViewHeight = 768;
    static constexpr ui::Rect kEditorStart{1019, 50, 400, 736};
    static constexpr ui::Rect kEditorOpen{619, 50, 400, 736};

    explicit XoCommTerms(std::u16string pdvKey);  // initWithPdvKey:
    ~XoCommTerms() override;
    std::u16string className() const override { return kClassName; }
    std::u16string key() const override { return pdvKey_; }
    std::u16string title() const override { return title_; }
    static void registerClass();
    void setCuadroDeMandoDelegate(PdvCuadroDeMandoDelegate* d) override { delegate_ = d; }

    void viewDidLoad() override;
    void viewDidDisappear() override;

    // What the view shows.
    int viewStatus() const { return viewStatus_; }
    std::u16string rightButtonTitle() const { return viewStatus_ == 0 ? u"Históricas" : u"Activas"; }
    bool hasDeleteButton() const;
    ui::Rect createButtonFrame() const;
    std::optional<ui::Rect> deleteButtonFrame() const;
    std::optional<ui::Rect> cancelButtonFrame() const;  // delete mode only
    std::u16string deleteButtonTitle() const { return table_.editing() ? u"Borrar Selección" : u"Eliminar"; }
    bool buttonsHidden() const { return viewStatus_ == 1; }
    const XoCTData& table() const { return table_; }
    XoCTData& table() { return table_; }
    std::shared_ptr<XoCTItem> editor() const { return itemNuevo_; }
    bool isOpen() const { return isOpen_; }
    // The editor's frame once it has slid in.
    ui::Rect editorFrame() const { return kEditorOpen; }

    // Intents.
    void createNewItem();     // "Nueva línea"
    void deleteItem();        // "Eliminar" / "Borrar Selección"
    void cancelDeleteItem();  // "Cancelar" of delete mode
    void changeDataView();    // "Históricas" / "Activas"
    void dismissView();       // "Atrás"
    void tapRow(ui::IndexPath path) override;

    // XoCTItemProtocol and XoCTDataProtocol.
    void cancel() override;
    void createItem(const CTNewLine& values) override;
    void updateItem(const std::u16string& discount, const std::u16string& units) override;
    void cancelSelectedPath() override {}
    void editDataAtPath(int row) override;

    // Ends one line: yesterday's end date and the invalidation, or the delete (see the Part's rules).
    void deleteCommCond(const CTLine& line);

    // "EXITAPP" while an editor is open: a complete new line is created, so that closing the window loses no
    // finished edit (an incomplete one cannot be stored and goes).
    void cerrandoAplicacion();

  private:
    void observeExit(bool on);
    // The active or the historic lines; none when they cannot be read (told through `load`).
    std::vector<CTLine> readLines(bool active, ScreenLoad& load) const;
    std::vector<CTLine> readLines(bool active) const {
        ScreenLoad load;
        return readLines(active, load);
    }
    void openEditor(std::shared_ptr<XoCTItem> editor);
    void leaveDeleteMode();
    void deleteItems();

    std::u16string pdvKey_;
    std::u16string title_;
    PdvCuadroDeMandoDelegate* delegate_ = nullptr;
    XoCTData table_{{}};
    std::shared_ptr<XoCTItem> itemNuevo_;
    std::optional<std::int64_t> selectedForUpdate_;
    int viewStatus_ = 0;
    bool isOpen_ = false;
    bool observingExit_ = false;
};

}  // namespace app
