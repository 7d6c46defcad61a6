// The commercial-terms and special-agreement rows from the KOLVA package: the entities' finders and operations.
#include <mutex>

#include "app/dashboards/XoCTRules.h"
#include "app/dashboards/XoCTStore.h"
#include "objectlayer/query/ZYRAttributeTest.h"
#include "objectlayer/query/ZYRQuery.h"
#include "packages/kolva/Agreements.h"
#include "packages/kolva/CommTermsCustomizing.h"
#include "packages/kolva/PdvChildrenB.h"
#include "packages/kolva/PdvCommCond.h"
#include "packages/kolva/PdvCustomizing.h"
#include "packages/kolva/PdvHead.h"
#include "packages/kolva/PointsOfSale.h"
#include "platform/core/Object.h"

namespace app {

using namespace kolva;

namespace {

// Converts an object list, in its own order, into plain rows. A null list gives an empty vector,
// and an entry that is null or of another class than E is skipped, so the result can be shorter
// than the list. Row cannot be deduced from the arguments, so callers name both E and Row.
template <typename E, typename Row, typename Make>
std::vector<Row> ctRowsOf(const objectlayer::generated::ObjectListPtr& list, Make&& make) {
    std::vector<Row> out;
    for (int32_t i = 0; list && i < list->size(); ++i)
        if (auto e = std::dynamic_pointer_cast<E>(list->item(i)))
            out.push_back(make(*e));
    return out;
}

// Unboxes a numeric column. A null pointer and a box of another type both give nullopt rather than
// 0, so a missing figure stays distinct from a real zero.
std::optional<std::int64_t> ctInt(const platform::ObjectPtr& boxed) {
    auto number = std::dynamic_pointer_cast<platform::NumberBox>(boxed);
    if (!number)
        return std::nullopt;
    return number->int64Value();
}

// Copies the entity into a plain row. The id is the surrogate key, which is what ctFindLine needs
// to load the same line again for ending, cancelling or updating it; PDV_KEY would not do, since
// one point of sale can have several lines.
CTLine ctLine(ZYR_KOLVAPDV_COMM_COND& e) {
    CTLine l;
    l.id = e.surrogateKey();
    l.pdvKey = e.PDV_KEY();
    l.productId = e.PRODUCT_ID();
    l.comments = e.COMMENTS();
    l.discountType = e.DISCOUNT_TYPE();
    l.dateIni = e.DATE_INI();
    l.dateFin = e.DATE_FIN();
    l.discount = e.DISCOUNT();
    l.discountUnit = e.DISCOUNT_UNIT();
    l.threshold = e.TRESHOLD();
    l.orderCuant = e.ORDER_CUANT();
    l.orderUnit = e.ORDER_UNIT();
    l.status = e.STATUS();
    // The order of the tests decides the result: isPending comes first, and a row that answers yes
    // to both isCreated and isUpdated counts as created. A pending row that is neither becomes
    // other, so it is not mistaken for one with nothing pending.
    if (!e.isPending())
        l.pending = CTLine::Pending::none;
    else if (e.isCreated())
        l.pending = CTLine::Pending::created;
    else if (e.isUpdated())
        l.pending = CTLine::Pending::updated;
    else
        l.pending = CTLine::Pending::other;
    return l;
}

CTHierarchy ctHierarchy(ZYR_KOLVACATHIER_OWN_CUST& e) {
    // The values are matched to the fields by position, the four ids first and then the four
    // names. Exchanging two columns of the same type would still compile and show up only as wrong
    // data.
    return {e.CATEGORY_ID(), e.CONTAINER_ID(), e.SEGMENT_ID(), e.MARK_ID(),
            e.CONTAINER(),   e.SEGMENT(),      e.MARK(),       e.CAT_FORMAT()};
}

CTMaterial ctMaterial(ZYR_KOLVAMATERIAL_CUST& e) {
    return {e.PRODUCT_ID(), e.PRODUCT_DESC(), e.UMEASURE(), e.UMEASURE_DESC(), e.CATEGORY_ID()};
}

CTDiscountType ctType(ZYR_KOLVACOMMTERMS_DISTYPE_CUST& e) {
    return {e.DISCOUNT_TYPE(), e.DISCOUNT_DESC(), e.ACT_INIT_DATE(), e.ACT_FIN_DATE(),
            e.DEF_INIT_DATE(), e.DEF_FIN_DATE(),  e.DEF_DISCOUNT()};
}

CTThreshold ctThreshold(ZYR_KOLVATHRSH_COMM_TERMS_CUST& e) {
    // Here FORMAT_ID comes before MARK_ID, while thresholds() and ct::thresholdMatches take the
    // mark before the format. Both are plain texts, so the compiler does not notice a mix-up.
    return {e.COND_CODE(), e.MANAGER(),       e.CONTAINER_ID(), e.FORMAT_ID(), e.MARK_ID(),
            e.FRENTE(),    e.THRSH_PERCENT(), e.THRSH_EURLIT(), e.COMMENTS()};
}

Agreement ctAgreement(ZYR_KOLVAPDV_AAEE_DW& e) {
    Agreement a;
    a.idPdv = e.ID_PDV();
    a.codAcuer = e.CODACUER();
    a.fechaIni = e.FECHAINI();
    a.fechaFin = e.FECHAFIN();
    // This column and CUOATIMAPG below arrive as boxed objects and go through ctInt, which leaves
    // them empty when the entity has no number.
    a.numMeses = ctInt(e.NUMMESES());
    a.tipo = e.TIPO();
    a.impAcuer = e.IMPACUER();
    a.costeTeo = e.COSTETEO();
    a.litrPact = e.LITRPACT();
    a.cliEspec = e.CLIESPEC();
    a.consAcum = e.CONSACUM();
    a.impAmort = e.IMPAMORT();
    a.deudaPen = e.DEUDAPEN();
    a.impAcPro = e.IMPACPRO();
    a.rentabilidad = e.RENTABILIDAD();
    a.marca = e.MARCA();
    a.idPdvTit = e.ID_PDV_TIT();
    a.statAcuer = e.STAT_ACUER();
    a.impAmortEf = e.IMPAMORTEF();
    a.impAmortTi = e.IMPAMORTTI();
    a.cuotasImpagadas = ctInt(e.CUOATIMAPG());
    return a;
}

// Builds a query whose single criterion is a match on PDV_KEY. The key is boxed because the
// attribute test works on platform objects.
std::shared_ptr<objectlayer::ZYRQuery> ctKeyQuery(const std::u16string& key) {
    auto query = objectlayer::ZYRQuery::getInstance();
    query->setTestCriteria(objectlayer::ZYRAttributeTest::match(u"PDV_KEY", platform::box(key)));
    return query;
}

// Loads a line by the surrogate key that ctLine put in CTLine::id. The result can be null, so each
// caller tests it before touching the line.
std::shared_ptr<ZYR_KOLVAPDV_COMM_COND> ctFindLine(std::int64_t id) {
    return ZYR_KOLVAPDV_COMM_COND::load(id);
}

// Holds no data of its own: reads go to the entities' finders and come back as plain copies, so
// callers never handle an entity. The writing methods set the columns first and then call the
// operation on the entity; they return nothing, so a caller cannot learn from them that an id was
// not found.
class KolvaCTStore final : public XoCTStore {
  public:
    std::optional<CTPdvHead> pdvHead(const std::u16string& key) override {
        // Generic so that one body serves both head entities, which share these accessors. Missing
        // name, front or channel codes become empty texts, which a caller cannot tell from empty
        // columns.
        const auto fill = [](auto& e) {
            return CTPdvHead{e.PDV_KEY(), e.NAME().value_or(u""), e.FRENTE_COD().value_or(u""),
                             e.HORECA_COD().value_or(u"")};
        };
        // The main head entity has priority; the EXT rows are read only when it has no row for the
        // key.
        if (auto head = ZYR_KOLVAPDV_HEAD::findByPrimaryKey(key))
            return fill(*head);
        // This finder returns a list, of which the first entry of the right class is used and the
        // others are ignored.
        const auto ext = ZYR_KOLVAPDV_HEAD_EXT::findByPDV_KEY(key);
        for (int32_t i = 0; ext && i < ext->size(); ++i)
            if (auto e = std::dynamic_pointer_cast<ZYR_KOLVAPDV_HEAD_EXT>(ext->item(i)))
                return fill(*e);
        return std::nullopt;
    }

    // The date is handed to the finder, which decides what counts as active; nothing is filtered
    // or sorted here. The same holds for inactiveLines, so both need the same date to give
    // matching halves.
    std::vector<CTLine> activeLines(const std::u16string& key, platform::Date date) override {
        return ctRowsOf<ZYR_KOLVAPDV_COMM_COND, CTLine>(ZYR_KOLVAPDV_COMM_COND::findActiveCondByPdv(key, date), ctLine);
    }
    std::vector<CTLine> inactiveLines(const std::u16string& key, platform::Date date) override {
        return ctRowsOf<ZYR_KOLVAPDV_COMM_COND, CTLine>(ZYR_KOLVAPDV_COMM_COND::findInactiveCondByPdv(key, date),
                                                        ctLine);
    }

    // Fills a fresh entity from the editor's values and adds it to the point of sale. Nothing is
    // validated here: a missing product, start date or discount type does not stop the line from
    // being added.
    void addLine(const std::u16string& key, const CTNewLine& v) override {
        auto line = ZYR_KOLVAPDV_COMM_COND::getInstance();
        line->setPDV_KEY(key);
        // The link to the parent is made only when the point of sale is found. Otherwise the line
        // goes ahead with PDV_KEY as its only tie to it.
        if (auto pdv = ZYR_KOLVAPDV::findByPrimaryKey(key))
            line->setPDV1(pdv);
        // Product, start date and discount type are set only when given, so without a value the
        // new entity keeps whatever it started with. The other columns receive their value as it
        // is, empty or not.
        if (v.productId)
            line->setPRODUCT_ID(*v.productId);
        line->setCOMMENTS(v.comments);
        if (v.dateIni)
            line->setDATE_INI(*v.dateIni);
        line->setDATE_FIN(v.dateFin);
        if (v.discountType)
            line->setDISCOUNT_TYPE(*v.discountType);
        line->setDISCOUNT_UNIT(v.discountUnit);
        line->setTRESHOLD(v.threshold);
        line->setSTATUS(v.status);
        // The amounts come as text with a decimal point: "12.5" is stored as 12.5, but "12,5"
        // would be read as 12 because reading stops at the comma. A missing text, or one with no
        // leading number, is stored as zero.
        line->setDISCOUNT(ct::readSinglePrecision(v.discount));
        line->setORDER_CUANT(ct::readSinglePrecision(v.orderCuant));
        line->setORDER_UNIT(v.orderUnit);
        // Has to stay last, after the setters, so that the operation finds the columns filled.
        line->ADD_PDV_COMM_COND();
    }

    // Ends a line by giving it an end date and then running one of two operations, chosen by
    // invalidate. The date is set before either of them, so both work on the new value. An unknown
    // id does nothing.
    void endLine(std::int64_t id, platform::Date dateFin, bool invalidate) override {
        auto line = ctFindLine(id);
        if (!line)
            return;
        line->setDATE_FIN(dateFin);
        if (invalidate)
            line->INVALIDAETE_PDV_COMM_COND();
        else
            line->DELETE_PDV_COMM_COND();
    }

    // Leaves it to the entity to drop its pending operation. Whether the line has one is not
    // checked here, and an unknown id does nothing.
    void cancelPending(std::int64_t id) override {
        if (auto line = ctFindLine(id))
            line->cancelPending();
    }

    // Changes only the discount and the units ordered. Unlike addLine, it takes finished decimals,
    // so there is no text reading or single-precision rounding on this path.
    void updateLine(std::int64_t id, const platform::Decimal& discount, const platform::Decimal& units) override {
        auto line = ctFindLine(id);
        if (!line)
            return;
        line->setDISCOUNT(discount);
        line->setORDER_CUANT(units);
        // A line whose earlier operation is still pending is changed through updateCore;
        // UPDATE_PDV_COMM_COND is called only for a line with nothing pending.
        if (line->isPending())
            line->updateCore();
        else
            line->UPDATE_PDV_COMM_COND();
    }

    std::optional<CTMaterial> material(const std::u16string& productId) override {
        if (auto m = ZYR_KOLVAMATERIAL_CUST::findByProductId(productId))
            return ctMaterial(*m);
        return std::nullopt;
    }
    std::vector<CTMaterial> materialsOfCategory(const std::u16string& categoryId) override {
        return ctRowsOf<ZYR_KOLVAMATERIAL_CUST, CTMaterial>(ZYR_KOLVAMATERIAL_CUST::findByCategoryId(categoryId),
                                                            ctMaterial);
    }
    std::optional<CTDiscountType> discountType(const std::u16string& code) override {
        if (auto t = ZYR_KOLVACOMMTERMS_DISTYPE_CUST::findByPrimaryKey(code))
            return ctType(*t);
        return std::nullopt;
    }
    std::vector<CTDiscountType> discountTypes() override {
        return ctRowsOf<ZYR_KOLVACOMMTERMS_DISTYPE_CUST, CTDiscountType>(ZYR_KOLVACOMMTERMS_DISTYPE_CUST::findAll(),
                                                                         ctType);
    }

    std::vector<CTHierarchy> containers() override {
        return ctRowsOf<ZYR_KOLVACATHIER_OWN_CUST, CTHierarchy>(ZYR_KOLVACATHIER_OWN_CUST::getContainers(),
                                                                ctHierarchy);
    }
    // The hierarchy is narrowed one step at a time: segments need the container, marks also the
    // segment, and formats also the mark. Each step returns whole hierarchy rows rather than bare
    // names, so the ids of a chosen entry are at hand.
    std::vector<CTHierarchy> segments(const std::u16string& container) override {
        return ctRowsOf<ZYR_KOLVACATHIER_OWN_CUST, CTHierarchy>(ZYR_KOLVACATHIER_OWN_CUST::getSegments(container),
                                                                ctHierarchy);
    }
    std::vector<CTHierarchy> marks(const std::u16string& container, const std::u16string& segment) override {
        return ctRowsOf<ZYR_KOLVACATHIER_OWN_CUST, CTHierarchy>(ZYR_KOLVACATHIER_OWN_CUST::getMarks(container, segment),
                                                                ctHierarchy);
    }
    std::vector<CTHierarchy> formats(const std::u16string& container, const std::u16string& segment,
                                     const std::u16string& mark) override {
        return ctRowsOf<ZYR_KOLVACATHIER_OWN_CUST, CTHierarchy>(
            ZYR_KOLVACATHIER_OWN_CUST::getFormats(container, segment, mark), ctHierarchy);
    }
    // The category id is the primary key of the hierarchy, so a container id or a mark id may
    // occur in several rows. The caller gets a single row and should rely only on the fields that
    // belong to the id it asked for.
    std::optional<CTHierarchy> hierarchyByContainerId(const std::u16string& id) override {
        return one(ZYR_KOLVACATHIER_OWN_CUST::findByContainerId(id));
    }
    std::optional<CTHierarchy> hierarchyByMarkId(const std::u16string& id) override {
        return one(ZYR_KOLVACATHIER_OWN_CUST::findByMarkId(id));
    }
    std::optional<CTHierarchy> hierarchyByCategoryId(const std::u16string& id) override {
        return one(ZYR_KOLVACATHIER_OWN_CUST::findByPrimaryKey(id));
    }

    // Returns the rows in the finder's order. Ranking them is a separate step, done by
    // ct::orderThresholdsForLookup or ct::orderThresholdsForSheet.
    std::vector<CTThreshold> thresholds(const std::u16string& manager, const std::u16string& containerId,
                                        const std::u16string& markId, const std::u16string& formatId,
                                        const std::u16string& frente) override {
        return ctRowsOf<ZYR_KOLVATHRSH_COMM_TERMS_CUST, CTThreshold>(
            ZYR_KOLVATHRSH_COMM_TERMS_CUST::getThresholds(manager, containerId, markId, formatId, frente), ctThreshold);
    }
    std::vector<CTThreshold> thresholdsOfFront(const std::u16string& frente) override {
        return ctRowsOf<ZYR_KOLVATHRSH_COMM_TERMS_CUST, CTThreshold>(
            ZYR_KOLVATHRSH_COMM_TERMS_CUST::findByFrente(frente), ctThreshold);
    }
    std::vector<CTFront> fronts() override {
        return ctRowsOf<ZYR_KOLVAFRENTE_VENTAS_CUST, CTFront>(ZYR_KOLVAFRENTE_VENTAS_CUST::findAll(),
                                                              [](ZYR_KOLVAFRENTE_VENTAS_CUST& e) {
                                                                  return CTFront{e.FRENTE_COD(), e.FRENTE_DESC()};
                                                              });
    }
    std::optional<std::u16string> frontDesc(const std::u16string& code) override {
        if (auto f = ZYR_KOLVAFRENTE_VENTAS_CUST::findByPrimaryKey(code))
            return f->FRENTE_DESC();
        return std::nullopt;
    }
    std::optional<std::u16string> horecaDesc(const std::u16string& code) override {
        if (auto h = ZYR_KOLVAHORECA_CHANNEL_CUST::findByPrimaryKey(code))
            return h->HORECA_DESC();
        return std::nullopt;
    }
    // Takes the first reseller row and ignores further ones. The search ends there even if that
    // row has no name.
    std::optional<std::u16string> resellerName(const std::u16string& key) override {
        const auto list = ZYR_KOLVAPDV_RESELLER::findWithQuery(ctKeyQuery(key));
        for (int32_t i = 0; list && i < list->size(); ++i)
            if (auto r = std::dynamic_pointer_cast<ZYR_KOLVAPDV_RESELLER>(list->item(i)))
                return r->RESELLER_NAME();
        return std::nullopt;
    }
    // Address rows are found by BP_NUMBER, and the point of sale's key is passed as that number.
    // The first address decides the city, as with the reseller.
    std::optional<std::u16string> city(const std::u16string& key) override {
        const auto list = ZYR_KOLVAPDV_ADDRESS::findByBP_NUMBER(key);
        for (int32_t i = 0; list && i < list->size(); ++i)
            if (auto a = std::dynamic_pointer_cast<ZYR_KOLVAPDV_ADDRESS>(list->item(i)))
                return a->CITY();
        return std::nullopt;
    }

    std::vector<Agreement> agreements(const std::u16string& key) override {
        return ctRowsOf<ZYR_KOLVAPDV_AAEE_DW, Agreement>(ZYR_KOLVAPDV_AAEE_DW::findByPdvKey(key), ctAgreement);
    }
    // Profits, guarantees and associated points of sale hang on the agreement code alone, which
    // comes from Agreement::codAcuer as filled by agreements().
    std::vector<AgreementProfit> profits(const std::u16string& codAcuer) override {
        return ctRowsOf<ZYR_KOLVAPDV_PROFIT_AAEE_DW, AgreementProfit>(
            ZYR_KOLVAPDV_PROFIT_AAEE_DW::findByCodAcuer(codAcuer), [](ZYR_KOLVAPDV_PROFIT_AAEE_DW& e) {
                return AgreementProfit{e.MES(),        e.CONSUMO(),    e.CANTAMORCO(),
                                       e.CANTAMOREF(), e.CANTAMORTI(), e.PORDESVTI()};
            });
    }
    std::vector<AgreementGuarantee> guarantees(const std::u16string& codAcuer) override {
        return ctRowsOf<ZYR_KOLVAPDV_GUARANTEE_AAEE_DW, AgreementGuarantee>(
            ZYR_KOLVAPDV_GUARANTEE_AAEE_DW::findByCodAcuer(codAcuer), [](ZYR_KOLVAPDV_GUARANTEE_AAEE_DW& e) {
                return AgreementGuarantee{e.CODGUAR(), e.TIPO(), e.FECHAFIN(), e.IMPGUAR()};
            });
    }
    std::vector<AgreementPdv> associatedPdvs(const std::u16string& codAcuer) override {
        return ctRowsOf<ZYR_KOLVAPDV_ASOCPDV_AAEE_DW, AgreementPdv>(
            ZYR_KOLVAPDV_ASOCPDV_AAEE_DW::findByCodAcuer(codAcuer), [](ZYR_KOLVAPDV_ASOCPDV_AAEE_DW& e) {
                return AgreementPdv{e.CODPDV(), e.NOMBRE()};
            });
    }
    // The agreement code is not enough here: the conditions are looked up by the point of sale and
    // the code together, which Agreement carries as idPdv and codAcuer.
    std::vector<AgreementCondition> conditions(const std::u16string& idPdv, const std::u16string& codAcuer) override {
        return ctRowsOf<ZYR_KOLVAPDV_COMM_TERMS_AAEE_DW, AgreementCondition>(
            ZYR_KOLVAPDV_COMM_TERMS_AAEE_DW::findByID_PDV_CODACUER(idPdv, codAcuer),
            [](ZYR_KOLVAPDV_COMM_TERMS_AAEE_DW& e) {
                return AgreementCondition{e.CODMAT(), e.DESMAT(), e.AMOUNT(), e.UNIT(), e.BYVALUE(), e.MAT_UNIT()};
            });
    }

  private:
    // Turns the finder's null pointer into nullopt, so the hierarchy lookups can pass their result
    // straight in without a test.
    static std::optional<CTHierarchy> one(const std::shared_ptr<ZYR_KOLVACATHIER_OWN_CUST>& e) {
        if (!e)
            return std::nullopt;
        return ctHierarchy(*e);
    }
};

struct CTInstalled {
    std::mutex mutex;
    std::shared_ptr<XoCTStore> store;  // guarded by mutex
};

// The local static is built on the first call, and the language makes that construction
// thread-safe. It also avoids depending on the initialization order of globals in other source
// files.
CTInstalled& ctInstalled() {
    static CTInstalled installed;
    return installed;
}

}  // namespace

// Makes a new store on each call and does not install it; KolvaCTStore itself is visible only
// inside this source file.
std::shared_ptr<XoCTStore> makeKolvaCTStore() {
    return std::make_shared<KolvaCTStore>();
}

// Creates the KOLVA store on first use when none was installed. Test and creation happen under one
// lock, so two simultaneous first calls get the same store. The caller receives its own shared
// pointer, which keeps that store alive even if install replaces it meanwhile.
std::shared_ptr<XoCTStore> XoCTStore::current() {
    auto& i = ctInstalled();
    std::lock_guard<std::mutex> lock(i.mutex);
    if (!i.store)
        i.store = makeKolvaCTStore();
    return i.store;
}

// Replaces the store for later calls of current(); whoever already holds the former one goes on
// using it. Installing null makes the next current() build a new KOLVA store.
void XoCTStore::install(std::shared_ptr<XoCTStore> store) {
    auto& i = ctInstalled();
    std::lock_guard<std::mutex> lock(i.mutex);
    i.store = std::move(store);
}

}  // namespace app
