// The locator of a point of sale: a popover with a map centred on its standard address (a span of 0.01 degrees)
// and a pin with its name and street, and the switch between standard, hybrid and satellite maps. The address is
// read once, when the locator is made; the map is built once, when its view first loads, and only with a
// location and a route to the network; otherwise an alert says why and the owner closes the popover.
//
// Tiles come from the imported "map_tile_url" template when it is a back-end address the shell may load
// (BackendSession's rules); without one the map draws its neutral background with the pin.
//
// Threads: main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/pdv/PdvSectionStore.h"
#include "platform/ui/MapModel.h"
#include "platform/ui/Screen.h"

namespace app {

struct LocatorAddress {  // ZYR_KOLVAPDV_ADDRESS
    OptText standard;    // STANDARDADDRESS: "X" on the standard address
    OptText street;
    std::optional<double> latitude, longitude;
};

class PdvLocatorStore {
  public:
    virtual ~PdvLocatorStore() = default;
    // findByBP_NUMBER, in the finder's order.
    virtual std::vector<LocatorAddress> addresses(const std::u16string& key) = 0;
};
std::shared_ptr<PdvLocatorStore> makeKolvaLocatorStore();
std::shared_ptr<PdvLocatorStore>& installedLocatorStore();

// The pin's annotation.
struct DisplayTitle {
    ui::Coordinate coordinate;
    std::u16string title, subtitle;
};

class XoLocalViewControllerDelegate {
  public:
    virtual ~XoLocalViewControllerDelegate() = default;
    virtual void dismissView() = 0;
};

class XoLocalViewController : public ui::Screen {
  public:
    static constexpr char16_t kClassName[] = u"XoLocalViewController";
    static constexpr ui::Size kContentSize{705, 490};
    static constexpr ui::Rect kMapFrame{0, 0, 705, 455};
    static constexpr ui::Rect kSegmentFrame{227, 450, 250, 40};
    static constexpr double kSpan = 0.01;
    static constexpr char16_t kTileSetting[] = u"map_tile_url";

    // initWithPdvKey:andPdvName:
    XoLocalViewController(std::u16string pdvKey, std::u16string pdvName,
                          std::shared_ptr<PdvLocatorStore> store = nullptr);
    static void registerClass();
    std::u16string className() const override { return kClassName; }
    std::u16string key() const override { return pdvKey_; }
    std::u16string title() const override { return u"Localizador"; }
    void setDelegate(XoLocalViewControllerDelegate* d) { delegate_ = d; }

    void viewDidLoad() override;

    float lat() const { return lat_; }
    float longi() const { return longi_; }
    const std::u16string& pdvStreet() const { return pdvStreet_; }
    // The map, once built (nullptr without one).
    const std::shared_ptr<ui::MapModel>& mapView() const { return map_; }
    const std::optional<DisplayTitle>& annotation() const { return annotation_; }
    // "Error en la conexión" written large in the view, after a missing connection.
    const std::optional<std::u16string>& errorText() const { return errorText_; }
    int selectedSegment() const { return segment_; }
    static std::vector<std::u16string> segmentItems();
    static ui::MapType mapTypeFor(int segment);
    bool checkNetwork() const;

    // changeTypeOfMap:
    void changeTypeOfMap(int segment);

  private:
    void fail(std::u16string title, std::u16string message);

    std::u16string pdvKey_, pdvName_, pdvStreet_;
    float lat_ = 0, longi_ = 0;
    std::shared_ptr<ui::MapModel> map_;
    std::optional<DisplayTitle> annotation_;
    std::optional<std::u16string> errorText_;
    int segment_ = 0;
    bool loaded_ = false;
    XoLocalViewControllerDelegate* delegate_ = nullptr;  // not owned: the header that shows the popover
};

}  // namespace app
