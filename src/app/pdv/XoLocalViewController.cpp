/*
 * Shows the standard address of a point of sale as a pin on a map. The constructor reads the
 * addresses from a store and keeps the coordinates and street; viewDidLoad then checks the
 * location and the network before it builds the map. A failed check goes to fail, which shows an
 * alert and later asks the delegate to dismiss the view. The map pointer stays null until a load
 * succeeds, so the chosen map type is held in segment_ as well.
 */
#include "app/pdv/XoLocalViewController.h"

#include "app/shell/AppContext.h"
#include "app/shell/BackendSession.h"
#include "app/shell/XoNetworkUtils.h"
#include "packages/kolva/PdvChildrenB.h"
#include "platform/decimal/Decimal.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/text/Utf.h"
#include "platform/ui/Alert.h"

namespace app {

namespace {

constexpr char16_t kStandard[] = u"X";

std::optional<double> decimalValue(const std::optional<platform::Decimal>& d) {
    if (!d)
        return std::nullopt;
    return d->toDouble();
}

class KolvaLocatorStore final : public PdvLocatorStore {
  public:
    // A null list from the finder gives an empty result, and objects of another class are skipped.
    // The order is kept because the constructor lets the last standard address win.
    std::vector<LocatorAddress> addresses(const std::u16string& key) override {
        std::vector<LocatorAddress> out;
        const auto list = kolva::ZYR_KOLVAPDV_ADDRESS::findByBP_NUMBER(key);
        for (int32_t i = 0; list && i < list->size(); ++i)
            if (const auto a = std::dynamic_pointer_cast<kolva::ZYR_KOLVAPDV_ADDRESS>(list->getObject(i)))
                out.push_back(
                    {a->STANDARDADDRESS(), a->STREET(), decimalValue(a->LATITUDE()), decimalValue(a->LONGITUDE())});
        return out;
    }
};

}  // namespace

std::shared_ptr<PdvLocatorStore> makeKolvaLocatorStore() {
    return std::make_shared<KolvaLocatorStore>();
}

// Returns a reference to the shared slot so that callers can assign a store. While it is null the
// constructor falls back to makeKolvaLocatorStore.
std::shared_ptr<PdvLocatorStore>& installedLocatorStore() {
    static std::shared_ptr<PdvLocatorStore> store;
    return store;
}

XoLocalViewController::XoLocalViewController(std::u16string pdvKey, std::u16string pdvName,
                                             std::shared_ptr<PdvLocatorStore> store)
    : pdvKey_(std::move(pdvKey)), pdvName_(std::move(pdvName)) {
    if (!store)
        store = installedLocatorStore() ? installedLocatorStore() : makeKolvaLocatorStore();
    std::optional<LocatorAddress> standard;
    for (auto& a : store->addresses(pdvKey_))
        if (a.standard == kStandard)
            standard = std::move(a);  // the last standard address wins
    if (standard) {
        // A missing coordinate becomes 0, which viewDidLoad takes as no location. Without a
        // standard address both members keep their initial 0 and the load ends the same way.
        lat_ = static_cast<float>(standard->latitude.value_or(0));
        longi_ = static_cast<float>(standard->longitude.value_or(0));
        pdvStreet_ = standard->street.value_or(u"");
    }
}

void XoLocalViewController::registerClass() {
    ui::ScreenClasses::registerClass(kClassName, u"");
}

std::vector<std::u16string> XoLocalViewController::segmentItems() {
    return {u"Estándar", u"Híbrido", u"Satelite"};
}

// The cases follow the order of segmentItems; 0 and an unknown index both give the standard map.
ui::MapType XoLocalViewController::mapTypeFor(int segment) {
    switch (segment) {
        case 1:
            return ui::MapType::hybrid;
        case 2:
            return ui::MapType::satellite;
        default:
            return ui::MapType::standard;
    }
}

bool XoLocalViewController::checkNetwork() const {
    return XoNetworkUtils::checkNetwork();
}

void XoLocalViewController::viewDidLoad() {
    if (loaded_)
        return;  // a kept locator shows what it built the first time
    // Set before the checks, so a failed load is not tried again by a later call.
    loaded_ = true;
    if (lat_ == 0 || longi_ == 0) {
        fail(u"Error en los datos", u"No existen los datos relativos a la localicación");
        return;
    }
    if (!checkNetwork()) {
        // Has to precede fail, whose notifyChanged tells the view to show it.
        errorText_ = u"Error en la conexión";
        fail(u"Error", u"No dispone de conexión a internet");
        return;
    }
    map_ = std::make_shared<ui::MapModel>();
    const ui::Coordinate centre{lat_, longi_};
    map_->setRegion({centre, {kSpan, kSpan}});
    // changeTypeOfMap may have run before the map existed and then just stored the segment, so it
    // is applied here.
    map_->setMapType(mapTypeFor(segment_));
    if (const auto tiles = AppContext::current().userDefaults().stringForKey(kTileSetting)) {
        const std::string url = platform::u8(*tiles);
        if (isAllowedBackendUrl(url))
            map_->setTileUrlTemplate(url);
    }
    DisplayTitle pin;
    pin.coordinate = centre;
    pin.title = pdvName_;
    pin.subtitle = pdvStreet_;
    annotation_ = pin;
    map_->addPin({pin.coordinate, pin.title, pin.subtitle});
    notifyChanged();
}

void XoLocalViewController::fail(std::u16string title, std::u16string message) {
    if (auto* a = AppContext::current().alerts)
        a->show(ui::AlertSpec{std::move(title), std::move(message), {u"Aceptar"}, 0}, nullptr);
    notifyChanged();
    // The owner closes the popover once it is shown (this runs while it is being shown).
    std::weak_ptr<ui::Screen> weak = weak_from_this();
    platform::MainQueue::async([weak] {
        auto self = std::dynamic_pointer_cast<XoLocalViewController>(weak.lock());
        if (self && self->delegate_)
            self->delegate_->dismissView();
    });
}

void XoLocalViewController::changeTypeOfMap(int segment) {
    segment_ = segment;
    if (map_)
        map_->setMapType(mapTypeFor(segment));
    notifyChanged();
}

}  // namespace app
