// PdvDetailStore: what the detail container, its header and the front-change screen read from the device's
// database, and the one change they make there: the sales front of a head row. Tests give a store of their own
// rows; the real one goes through the KOLVA package.
//
// Threads: main thread (the screens' thread); the real store reads through the object layer's connections.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/pdv/PdvStore.h"

namespace app {

// The attributes of a head row (ZYR_KOLVAPDV_HEAD or its extended-search copy ZYR_KOLVAPDV_HEAD_EXT) that the
// detail shows and decides by.
struct PdvHeadFacts {
    std::u16string key;  // PDV_KEY
    std::u16string name, city, street, postalCode;
    std::u16string horecaCod, frenteCod, clasificCod;
    std::u16string flagWf;  // FLAG_WF: "X" while a change request waits for approval
    bool pending = false;   // the row has a change not yet confirmed by the server
};

// A sales-front change as the front-change screen hands it over.
struct PdvFrontChange {
    std::u16string code;                    // the new FRENTE_COD
    bool workflow = false;                  // a request with approval (only front "FA" needs it)
    std::optional<std::u16string> comment;  // the request's comment; nil for a direct change
};

class PdvDetailStore {
  public:
    virtual ~PdvDetailStore() = default;
    // Whether the point of sale's full row (ZYR_KOLVAPDV) is on the device.
    virtual bool hasFullRow(const std::u16string& key) = 0;
    virtual std::optional<PdvHeadFacts> ownHead(const std::u16string& key) = 0;       // ZYR_KOLVAPDV_HEAD
    virtual std::optional<PdvHeadFacts> extendedHead(const std::u16string& key) = 0;  // first ZYR_KOLVAPDV_HEAD_EXT
    // RESELLER_NAME of the first distributor marked preferred, else of the first one; empty without any.
    virtual std::u16string preferredDistributor(const std::u16string& key) = 0;
    virtual std::vector<PdvFront> fronts() = 0;
    virtual std::vector<PdvChannel> channels() = 0;
    // The long description of a classification's bottle parametrisation; empty when none.
    virtual std::u16string bottleLongDescription(const std::u16string& clasificCod) = 0;
    // Whether the classification's bottles are invoiced by the company.
    virtual bool bottleInvoicedByCompany(const std::u16string& clasificCod) = 0;
    // Records the change as an entity operation on the head row (`extended`: on its ZYR_KOLVAPDV_HEAD_EXT row),
    // stamped with `user`, and submits it. A request with approval sets FLAG_WF "X" and keeps FRENTE_COD; a direct
    // change writes FRENTE_COD and clears FLAG_WF. False, with nothing recorded, when the row is missing. Throws
    // what the middleware throws.
    [[nodiscard]] virtual bool changeFront(const std::u16string& key, bool extended, const PdvFrontChange& change,
                                           const std::u16string& user) = 0;
};

// The device's database through the KOLVA package.
std::shared_ptr<PdvDetailStore> makeKolvaPdvDetailStore();

}  // namespace app
