// PdvScreens: the screens the point-of-sale list hands over to, registered by the modules that make them. The
// detail container takes the selected key; the multi-selection of the de-duplication starts from a long press;
// the extended search of other points of sale opens from the "Otros PdV" button, which stays disabled until it is
// registered. Until a module registers its screen the list does without it (tests register recording stand-ins).
//
// Threads: main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/Screen.h"

namespace app {

class DetailListDelegate;
class PVRootView;

// Where a selected point of sale is shown: what the detail container answers.
class PdvDetailTarget {
  public:
    virtual ~PdvDetailTarget() = default;
    // headType 0: a point of sale of the device's own list; 1: one found by the extended search.
    virtual void addDataToDetail(const std::u16string& key, int headType) = 0;
    virtual void resetView() {}
};

// Head types of addDataToDetail.
inline constexpr int kPdvHeadOwn = 0;
inline constexpr int kPdvHeadExtended = 1;

class PdvScreens {
  public:
    // A detail container for a key, pushed on the detail pane when its top is no detail container.
    using DetailFactory = std::function<ui::ScreenPtr(const std::u16string& key)>;
    // The multi-select screen of the de-duplication, started with the long-pressed key.
    using MultiSelectFactory = std::function<ui::ScreenPtr(const std::u16string& key, PVRootView& list)>;
    // The extended search's list.
    using ExtendedSearchFactory = std::function<ui::ScreenPtr(PVRootView& list)>;

    static void registerDetail(DetailFactory f);
    static void registerMultiSelect(MultiSelectFactory f);
    static void registerExtendedSearch(ExtendedSearchFactory f);
    static void clear();  // forgets every factory and the breadcrumb (BreadcrumbLink) (tests)

    // The list as the detail containers see it: it forwards to the point-of-sale list of the master pane when
    // there is one, so that a container never holds a list that has gone.
    static DetailListDelegate& listLink();

    // The detail container on top of the detail pane, or nullptr.
    static PdvDetailTarget* detailTop(ui::Navigator& navigator);
    // Shows the key in the detail pane's container. Without one on top the registered container is opened for
    // it (it opens with the key as an own point of sale; one of the extended search is handed to it as such).
    static void showInDetail(ui::Navigator& navigator, const std::u16string& key, int headType);

    static const DetailFactory& detail();
    static const MultiSelectFactory& multiSelect();
    static const ExtendedSearchFactory& extendedSearch();
};

// Registers the point-of-sale list with the menu ("Mis Clientes").
void registerPointOfSaleList();

}  // namespace app
