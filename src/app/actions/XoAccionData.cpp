/*
 * Reads commercial actions, their leads and the points of sale from the cmkt and kolva packages
 * and hands them out as plain value rows, so callers hold no generated objects. Callers take the
 * source from ActionData::current(): an installed one if there is one, else a single
 * package-backed instance. Most reads run a generated finder and copy fields row by row through
 * forEachActionRow. The activation list is read differently: activations() and places() select
 * bare columns, and places() answers a whole batch of numbers at once. What is not found comes
 * back as an empty list or nullopt.
 */
#include "app/actions/XoAccionData.h"

#include <algorithm>
#include <cstddef>
#include <unordered_map>
#include <utility>

#include "app/shell/XoControlCupo.h"
#include "objectlayer/query/ZYRAttributeTest.h"
#include "objectlayer/query/ZYRQuery.h"
#include "objectlayer/query/ZYRQueryResultSet.h"
#include "objectlayer/query/ZYRQueryRows.h"
#include "objectlayer/query/metadata/ZYRCompositeTest.h"
#include "objectlayer/query/metadata/ZYRTestCriteria.h"
#include "packages/cmkt/ActionCustomizing.h"
#include "packages/cmkt/ActionQuotas.h"
#include "packages/cmkt/Actions.h"
#include "packages/cmkt/LeadCustomizing.h"
#include "packages/cmkt/Leads.h"
#include "packages/cmkt/ZYR_CMKTCMKTDB.h"
#include "packages/kolva/PdvChildrenB.h"
#include "packages/kolva/PdvCustomizing.h"
#include "packages/kolva/PdvHead.h"
#include "packages/kolva/PointsOfSale.h"
#include "packages/kolva/ZYR_KOLVAKOLVADB.h"
#include "platform/core/Object.h"

namespace app {

namespace {

using cmkt::ZYR_CMKTACTION;

// A function-local static is built on first use, whatever the order in which other files' statics
// start. It is returned by reference because install() assigns through it; a null pointer means
// nothing is installed.
std::shared_ptr<ActionData>& installedActionData() {
    static std::shared_ptr<ActionData> data;
    return data;
}

// Calls f for each object that really is a T: a null list counts as empty, and null entries or
// objects of another class are passed over by the cast. The reference given to f is held by row
// for the length of the call, so f must copy what it wants to keep.
template <typename T, typename F>
void forEachActionRow(const objectlayer::generated::ObjectListPtr& list, F&& f) {
    if (!list)
        return;
    for (int32_t i = 0; i < list->size(); ++i)
        if (const auto row = std::dynamic_pointer_cast<T>(list->objectAtIndex(i)))
            f(*row);
}

ActionRow actionRowOf(ZYR_CMKTACTION& a) {
    ActionRow r;
    r.actionId = a.ACTION_ID();
    r.description = a.DESCRIPTION();
    r.type = a.ACTION_TYPE();
    r.status = a.STATUS();
    r.parentDescr = a.PARENT_DESCR();
    r.objective = a.OBJECTIVE();
    r.typeDetail = a.TYPE_DETAIL();
    r.accionAnt = a.ACCION_ANT();
    r.productId = a.PRODUCT_ID();
    r.productText = a.PRODUCT_TXT();
    if (const auto cost = a.UNIT_COST())
        r.unitCost = cost->toInt64();
    r.unitCostCurrency = a.UNIT_COST_CURRENCY();
    r.start = a.PLANNED_START_DATE();
    r.end = a.PLANNED_END_DATE();
    return r;
}

std::vector<ActionRow> actionRowsOf(const objectlayer::generated::ObjectListPtr& list) {
    std::vector<ActionRow> out;
    forEachActionRow<ZYR_CMKTACTION>(list, [&](ZYR_CMKTACTION& a) { out.push_back(actionRowOf(a)); });
    return out;
}

// The cast gives null both for a missing value and for one that is not a number, so both end as
// nullopt and not as 0.
std::optional<std::int64_t> quotaAmount(const platform::ObjectPtr& value) {
    if (const auto n = std::dynamic_pointer_cast<platform::NumberBox>(value))
        return n->int64Value();
    return std::nullopt;
}

// A template because quota() ends up with one of two row classes, server or local, each with these
// three getters.
template <typename Row>
ActionQuota quotaOf(Row& row) {
    return {quotaAmount(row.QUOTA_PLAN()), quotaAmount(row.QUOTA_ASIG()), quotaAmount(row.QUOTA_IMPL())};
}

// Each call queries anew: the class has no fields and caches nothing itself, so instances are
// interchangeable.
class PackageActionData final : public ActionData {
  public:
    std::vector<ActionRow> allOrderedByDates() override { return actionRowsOf(ZYR_CMKTACTION::findAllOrderdByDates()); }
    std::vector<ActionRow> byType(const std::u16string& type) override {
        return actionRowsOf(ZYR_CMKTACTION::findByActionType(type));
    }
    std::vector<ActionRow> byStatus(const std::u16string& status) override {
        return actionRowsOf(ZYR_CMKTACTION::findByStatus(status));
    }
    std::optional<ActionRow> byId(const std::u16string& actionId) override {
        const auto a = ZYR_CMKTACTION::findByPrimaryKey(actionId);
        if (!a)
            return std::nullopt;
        return actionRowOf(*a);
    }

    std::vector<ActionProduct> productsLike(const std::u16string& pattern) override {
        std::vector<ActionProduct> out;
        forEachActionRow<cmkt::ZYR_CMKTACTION_PROD_DATA>(
            cmkt::ZYR_CMKTACTION_PROD_DATA::findByProductDescr(pattern), [&](cmkt::ZYR_CMKTACTION_PROD_DATA& p) {
                out.push_back({p.ACTION_ID(), p.PRODUCT_ID(), p.PRODUCT_DESCR()});
            });
        return out;
    }
    std::vector<ActionChannelRow> channelRows(const std::vector<std::u16string>& codes) override {
        objectlayer::generated::ObjectListPtr list;
        // No codes means no restriction, so the whole table is read rather than nothing.
        if (codes.empty()) {
            list = cmkt::ZYR_CMKTACTION_CHORECA_DATA::findAll();
        } else {
            std::shared_ptr<objectlayer::ZYRTestCriteria> test;
            // Joins the codes with OR. The first code starts the chain, as there is no test to
            // join it to yet: 01, 02, 03 become ((01 or 02) or 03).
            for (const auto& code : codes) {
                auto one = objectlayer::ZYRAttributeTest::match(u"HORECA_COD", platform::box(code));
                test = test ? std::shared_ptr<objectlayer::ZYRTestCriteria>(test->or_(one)) : one;
            }
            auto query = objectlayer::ZYRQuery::getInstance();
            query->setTestCriteria(test);
            list = cmkt::ZYR_CMKTACTION_CHORECA_DATA::findWithQuery(query);
        }
        std::vector<ActionChannelRow> out;
        forEachActionRow<cmkt::ZYR_CMKTACTION_CHORECA_DATA>(list, [&](cmkt::ZYR_CMKTACTION_CHORECA_DATA& c) {
            out.push_back({c.ACTION_ID(), c.HORECA_COD()});
        });
        return out;
    }

    // An unknown action gives an empty list, the same as an action without channels; provinces(),
    // fronts() and products() do likewise.
    std::vector<std::u16string> channels(const std::u16string& actionId) override {
        std::vector<std::u16string> out;
        if (const auto a = ZYR_CMKTACTION::findByPrimaryKey(actionId))
            forEachActionRow<cmkt::ZYR_CMKTACTION_CHORECA_DATA>(
                a->ACTIONCHORECADATAs(), [&](cmkt::ZYR_CMKTACTION_CHORECA_DATA& c) { out.push_back(c.HORECA_COD()); });
        return out;
    }
    // Gives descriptions, whereas channels() and fronts() give codes that channelText() and
    // frontText() look up.
    std::vector<std::u16string> provinces(const std::u16string& actionId) override {
        std::vector<std::u16string> out;
        if (const auto a = ZYR_CMKTACTION::findByPrimaryKey(actionId))
            forEachActionRow<cmkt::ZYR_CMKTACTION_PROV_DATA>(
                a->ACTIONPROVDATAs(), [&](cmkt::ZYR_CMKTACTION_PROV_DATA& p) { out.push_back(p.PROVINCIA_DESC()); });
        return out;
    }
    std::vector<std::u16string> fronts(const std::u16string& actionId) override {
        std::vector<std::u16string> out;
        if (const auto a = ZYR_CMKTACTION::findByPrimaryKey(actionId))
            forEachActionRow<cmkt::ZYR_CMKTACTION_FRENTE_DATA>(
                a->ACTIONFRENTEDATAs(), [&](cmkt::ZYR_CMKTACTION_FRENTE_DATA& f) { out.push_back(f.FRENTE_COD()); });
        return out;
    }
    std::vector<ActionProduct> products(const std::u16string& actionId) override {
        std::vector<ActionProduct> out;
        if (const auto a = ZYR_CMKTACTION::findByPrimaryKey(actionId))
            forEachActionRow<cmkt::ZYR_CMKTACTION_PROD_DATA>(
                a->ACTIONPRODDATAs(), [&](cmkt::ZYR_CMKTACTION_PROD_DATA& p) {
                    out.push_back({p.ACTION_ID(), p.PRODUCT_ID(), p.PRODUCT_DESCR()});
                });
        return out;
    }
    std::vector<std::optional<std::u16string>> commentLines(const std::u16string& actionId,
                                                            const std::u16string& textId) override {
        // Entries are optional so that a line without text keeps its place in the sequence instead
        // of being dropped.
        std::vector<std::optional<std::u16string>> out;
        forEachActionRow<cmkt::ZYR_CMKTACTION_COMMENTS_DATA>(
            cmkt::ZYR_CMKTACTION_COMMENTS_DATA::findByTextId(actionId, textId),
            [&](cmkt::ZYR_CMKTACTION_COMMENTS_DATA& c) { out.push_back(c.TEXT()); });
        return out;
    }
    std::optional<ActionQuota> quota(const std::u16string& actionId) override {
        // XoControlCupo picks the row; its class is found out here by trying both casts in turn.
        // No reference, no row or a row of a third class gives nullopt.
        const auto ref = XoControlCupo::obtenerCupoParaAccion(actionId, std::nullopt);
        if (!ref || !ref->row)
            return std::nullopt;
        if (const auto server = std::dynamic_pointer_cast<cmkt::ZYR_CMKTACTION_QUOTA_DATA>(ref->row))
            return quotaOf(*server);
        if (const auto local = std::dynamic_pointer_cast<cmkt::ZYR_CMKTACTION_QUOTA_DATA_LOCAL>(ref->row))
            return quotaOf(*local);
        return std::nullopt;
    }

    std::vector<ActionCodeText> statuses() override {
        std::vector<ActionCodeText> out;
        forEachActionRow<cmkt::ZYR_CMKTACTION_STATUS_CUST>(cmkt::ZYR_CMKTACTION_STATUS_CUST::findAll(),
                                                           [&](cmkt::ZYR_CMKTACTION_STATUS_CUST& s) {
                                                               out.push_back({s.ACTION_STS_COD(), s.ACTION_STS_DESC()});
                                                           });
        return out;
    }
    std::vector<ActionCodeText> types() override {
        std::vector<ActionCodeText> out;
        forEachActionRow<cmkt::ZYR_CMKTACTION_TYPE_CUST>(cmkt::ZYR_CMKTACTION_TYPE_CUST::findAll(),
                                                         [&](cmkt::ZYR_CMKTACTION_TYPE_CUST& t) {
                                                             out.push_back({t.ACTION_TYPE(), t.TYPE_DESCR()});
                                                         });
        return out;
    }
    std::vector<ActionCodeText> objectives() override {
        std::vector<ActionCodeText> out;
        forEachActionRow<cmkt::ZYR_CMKTACTION_OBJECTIVE_CUST>(cmkt::ZYR_CMKTACTION_OBJECTIVE_CUST::findAll(),
                                                              [&](cmkt::ZYR_CMKTACTION_OBJECTIVE_CUST& o) {
                                                                  out.push_back({o.OBJECTIVE(), o.OBJ_DESCR()});
                                                              });
        return out;
    }
    std::vector<ActionCodeText> typeDetails() override {
        std::vector<ActionCodeText> out;
        forEachActionRow<cmkt::ZYR_CMKTACTION_TYDET_CUST>(cmkt::ZYR_CMKTACTION_TYDET_CUST::findAll(),
                                                          [&](cmkt::ZYR_CMKTACTION_TYDET_CUST& t) {
                                                              out.push_back({t.TYPE_DETAIL(), t.TYDET_DESCR()});
                                                          });
        return out;
    }
    // Feeds two places: leerActivaciones maps the codes to state texts with it, and the state
    // picker lists it in this order.
    std::vector<ActionCodeText> leadStatuses() override {
        std::vector<ActionCodeText> out;
        forEachActionRow<cmkt::ZYR_CMKTLEAD_STATUS_CUST>(cmkt::ZYR_CMKTLEAD_STATUS_CUST::findAll(),
                                                         [&](cmkt::ZYR_CMKTLEAD_STATUS_CUST& s) {
                                                             out.push_back({s.LEAD_STS_COD(), s.LEAD_STS_DESC()});
                                                         });
        return out;
    }
    std::optional<std::u16string> channelText(const std::u16string& horecaCode) override {
        if (const auto c = kolva::ZYR_KOLVAHORECA_CHANNEL_CUST::findByPrimaryKey(horecaCode))
            return c->HORECA_DESC();
        return std::nullopt;
    }
    std::optional<std::u16string> frontText(const std::u16string& frenteCode) override {
        if (const auto f = kolva::ZYR_KOLVAFRENTE_VENTAS_CUST::findByPrimaryKey(frenteCode))
            return f->FRENTE_DESC();
        return std::nullopt;
    }
    std::vector<ActionCodeText> allChannels() override {
        std::vector<ActionCodeText> out;
        forEachActionRow<kolva::ZYR_KOLVAHORECA_CHANNEL_CUST>(kolva::ZYR_KOLVAHORECA_CHANNEL_CUST::findAll(),
                                                              [&](kolva::ZYR_KOLVAHORECA_CHANNEL_CUST& c) {
                                                                  out.push_back({c.HORECA_COD(), c.HORECA_DESC()});
                                                              });
        return out;
    }

    // The activation list reads only the columns its rows show, one statement per table, and binds no entity: at
    // field size (over 10,000 activations) binding the leads, heads and addresses as generated objects took
    // seconds. The object queries keep the finders' view of rows with pending changes.
    std::vector<ActionActivation> activations(const std::u16string& actionId) override {
        // The numbers passed to getNullableString below are the 1-based positions in this select
        // list, so a column added or moved here needs the same change there.
        auto query = objectlayer::ZYRQuery::getInstance();
        query->select(u"l.LEAD_ID,l.LEAD_DESC,l.STATUS,l.BP_NUMBER")
            ->from(u"LEAD", u"l")
            ->where(objectlayer::ZYRAttributeTest::equal(u"l.OBJ_REF", platform::box(actionId)));
        std::vector<ActionActivation> out;
        objectlayer::forEachQueryRow(
            *cmkt::ZYR_CMKTCMKTDB::instance(), *query, [&](objectlayer::ZYRResultSetWrapper& row) {
                // A null LEAD_ID becomes an empty string, but the other columns stay null:
                // leerActivaciones tells by BP_NUMBER whether there is a point of sale to look up.
                out.push_back({row.getNullableString(1, u"LEAD_ID").value_or(u""),
                               row.getNullableString(2, u"LEAD_DESC"), row.getNullableString(3, u"STATUS"),
                               row.getNullableString(4, u"BP_NUMBER")});
            });
        return out;
    }
    std::optional<std::u16string> pdvName(const std::u16string& bpNumber) override {
        if (const auto h = kolva::ZYR_KOLVAPDV_HEAD::findByPrimaryKey(bpNumber))
            return h->NAME();
        return std::nullopt;
    }
    // The heads' names and the standard addresses only (what the standard address is chosen from).
    std::vector<ActionPdvPlace> places(const std::vector<std::u16string>& bpNumbers) override {
        // Sized at once, one place per number in the same position. A number without a head or
        // address leaves its place blank instead of shortening the list, which leerActivaciones
        // needs because it pairs places by position.
        std::vector<ActionPdvPlace> out(bpNumbers.size());
        // Where each number's place goes: its first position, and from each position the next with that number.
        constexpr std::size_t kNoMore = static_cast<std::size_t>(-1);
        std::unordered_map<std::u16string, std::size_t> first;
        first.reserve(bpNumbers.size());
        std::vector<std::size_t> next(bpNumbers.size(), kNoMore);
        // Runs from the back so that each chain leads forward. For A, B, A: position 2 enters A,
        // position 1 enters B, and position 0 finds A taken, sets next[0] = 2 and becomes the
        // first. Rows for A then reach places 0 and 2. Testing i-- > 0 lets the unsigned index
        // stop after 0 and skips an empty input.
        for (std::size_t i = bpNumbers.size(); i-- > 0;) {
            const auto [it, added] = first.try_emplace(bpNumbers[i], i);
            if (!added) {
                next[i] = it->second;
                it->second = i;
            }
        }
        // Nothing was asked for, so no query is run; an empty list of numbers would otherwise be
        // bound below.
        if (first.empty())
            return out;
        // Hands a row to every position that asked for its number. A null number or one nobody
        // asked for matches nothing, which is what discards the surplus rows when whole tables are
        // read.
        const auto each = [&](const std::optional<std::u16string>& bp, const auto& give) {
            const auto it = bp ? first.find(*bp) : first.end();
            for (std::size_t i = it == first.end() ? kNoMore : it->second; i != kNoMore; i = next[i])
                give(out[i]);
        };
        // A few numbers are bound as a list; for many the tables are read whole and the rows picked here.
        constexpr std::size_t kWholeTablesFrom = 64;
        std::shared_ptr<objectlayer::ZYRObjectList> wanted;
        // Distinct numbers count here, not activations: 500 activations at 63 points of sale still
        // bind a list, while 64 different numbers read the whole tables. wanted stays null in that
        // case, and both queries below take this as the sign to leave out their restriction.
        if (first.size() < kWholeTablesFrom) {
            wanted = objectlayer::ZYRObjectList::getInstance();
            for (const auto& entry : first)
                wanted->addObject(platform::box(entry.first));
        }
        auto& kolvaDb = *kolva::ZYR_KOLVAKOLVADB::instance();

        auto heads = objectlayer::ZYRQuery::getInstance();
        heads->select(u"h.PDV_KEY,h.NAME")->from(u"PDV_HEAD", u"h");
        if (wanted)
            heads->where(objectlayer::ZYRAttributeTest::in(u"h.PDV_KEY", wanted));
        objectlayer::forEachQueryRow(kolvaDb, *heads, [&](objectlayer::ZYRResultSetWrapper& row) {
            // The name is read once per row and copied into each place, since several places can
            // share the number.
            each(row.getNullableString(1, u"PDV_KEY"), [name = row.getNullableString(2, u"NAME")](ActionPdvPlace& p) {
                p.name = name;
            });
        });

        // In the order of the rows, as the finder by BP_NUMBER gives them: of two standard ones the later counts.
        std::shared_ptr<objectlayer::ZYRTestCriteria> standard =
            objectlayer::ZYRAttributeTest::equal(u"a.STANDARDADDRESS", platform::box(std::u16string(u"X")));
        if (wanted)
            standard = standard->and_(objectlayer::ZYRAttributeTest::in(u"a.BP_NUMBER", wanted));
        auto addresses = objectlayer::ZYRQuery::getInstance();
        addresses->select(u"a.BP_NUMBER,a.STREET_TYPE,a.STREET,a.NUMBER,a.CITY")
            ->from(u"PDV_ADDRESS", u"a")
            ->where(standard)
            ->orderBy(u"a.surrogateKey", objectlayer::ZYRSortOrder::kAscending);
        objectlayer::forEachQueryRow(kolvaDb, *addresses, [&](objectlayer::ZYRResultSetWrapper& row) {
            // The query admits only rows marked X, so the mark is written in as a constant and not
            // selected; direccionEstandar still tests it. Column 1, the number, is used just to
            // find the places.
            const ActionPdvAddress address{u"X", row.getNullableString(2, u"STREET_TYPE"),
                                           row.getNullableString(3, u"STREET"), row.getNullableString(4, u"NUMBER"),
                                           row.getNullableString(5, u"CITY")};
            each(row.getNullableString(1, u"BP_NUMBER"),
                 [&address](ActionPdvPlace& p) { p.addresses.push_back(address); });
        });
        return out;
    }
    // Returns all addresses of one point of sale, standard or not, and leaves the choice to
    // direccionEstandar; places() filters in the query instead. An unknown number gives an empty
    // list.
    std::vector<ActionPdvAddress> addresses(const std::u16string& bpNumber) override {
        std::vector<ActionPdvAddress> out;
        const auto add = [&](kolva::ZYR_KOLVAPDV_ADDRESS& a) {
            out.push_back({a.STANDARDADDRESS(), a.STREET_TYPE(), a.STREET(), a.NUMBER(), a.CITY()});
        };
        // The addresses are the children of the point of sale (their BP_NUMBER is its key), read here through its
        // indexed key and relationship: the finder by BP_NUMBER reads the whole address table, once per activation,
        // which at field size kept an action's activation list reading for minutes.
        if (const auto pdv = kolva::ZYR_KOLVAPDV::findByPrimaryKey(bpNumber))
            forEachActionRow<kolva::ZYR_KOLVAPDV_ADDRESS>(pdv->PDVADDRESSs(), add);
        return out;
    }
};

}  // namespace

// The fallback for a source that does not supply its own batch read: a name lookup and an address
// lookup per number, so 600 calls for 300 numbers. It keeps the same contract as the override, one
// place per number in the order asked, duplicates included.
std::vector<ActionPdvPlace> ActionData::places(const std::vector<std::u16string>& bpNumbers) {
    std::vector<ActionPdvPlace> out;
    out.reserve(bpNumbers.size());
    for (const auto& bp : bpNumbers)
        out.push_back({pdvName(bp), addresses(bp)});
    return out;
}

std::shared_ptr<ActionData> ActionData::current() {
    // Looked up on every call, so installing or removing a source takes effect for the next
    // caller; an XoAEstado already built keeps the pointer it took in its constructor.
    if (auto data = installedActionData())
        return data;
    // Built the first time no source is installed and then shared; the language makes this
    // initialisation happen once even with several threads.
    static const std::shared_ptr<ActionData> package = packageActionData();
    return package;
}

// Passing null removes the installed source, and current() falls back to the package data.
void ActionData::install(std::shared_ptr<ActionData> data) {
    installedActionData() = std::move(data);
}

std::shared_ptr<ActionData> packageActionData() {
    return std::make_shared<PackageActionData>();
}

}  // namespace app
