// XoStatusContainer: the small table that the status panel shows in a popover: one row per entity name with the
// number of its pending objects, or a single row saying there are none. A model only: the panel's widget renders
// the cells it returns.
//
// Threads: the main thread.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Object.h"
#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/Geometry.h"

namespace app {

class XoStatusContainer {
  public:
    // Entity name to its pending objects, as the status panel collects them.
    using Datos = std::map<std::u16string, std::vector<platform::ObjectPtr>>;
    static constexpr char16_t kNoPending[] = u"No existen MBOs con operaciones pendientes";

    // One cell: title on the left, detail on the right, transparent label backgrounds.
    struct Cell {
        std::u16string title;
        std::optional<std::u16string> detail;
        ui::Color titleColor;
        ui::FontSpec font;
    };

    // initWithDatos: the plain table style with the data.
    explicit XoStatusContainer(Datos datos) : datos_(std::move(datos)) {}

    // Takes the titles (the entity names, in the data's order) once.
    void viewDidLoad();
    void viewDidUnload() { datos_.reset(); }
    // The popover's content size once loaded.
    ui::Size preferredContentSize() const { return contentSize_; }

    int32_t numberOfSections() const { return 1; }
    // The number of titles, or 1 for the row that says there are none.
    int32_t numberOfRowsInSection(int32_t section) const;
    Cell cellForRow(int32_t row) const;
    // Selecting a row does nothing.
    void didSelectRow(int32_t) {}
    // Every orientation is allowed.
    bool shouldAutorotate() const { return true; }

    const std::optional<Datos>& datos() const { return datos_; }
    const std::vector<std::u16string>& atitles() const { return atitles_; }

  private:
    std::optional<Datos> datos_;
    std::vector<std::u16string> atitles_;
    ui::Size contentSize_;
};

}  // namespace app
