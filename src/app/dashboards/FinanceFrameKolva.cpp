// The finance screens' rows from the KOLVA package, and the package work of the financial query.
#include <memory>
#include <utility>

#include "app/dashboards/DashboardData.h"
#include "app/dashboards/FinanceFrame.h"
#include "app/dashboards/SituacionFinanciera.h"
#include "app/shell/PackageSync.h"
#include "app/shell/XoSyncParameter.h"
#include "objectlayer/util/ZYRTypedLists.h"
#include "packages/kolva/CommTermsCustomizing.h"
#include "packages/kolva/FinanceSearch.h"
#include "packages/kolva/OtherDataVoq.h"
#include "packages/kolva/PdvChildrenB.h"
#include "packages/kolva/PdvCommTerms.h"
#include "packages/kolva/PdvRappels.h"
#include "packages/kolva/Routes.h"
#include "platform/text/TextOps.h"

namespace app {

namespace {

using objectlayer::generated::ObjectListPtr;

// Calls `each` with every row of the list that is an E.
template <typename E, typename Each>
void financeEachRow(const ObjectListPtr& list, Each&& each) {
    // The null test sits in the loop condition, so a finder that returns no list gives zero turns.
    // A row of another type casts to null and is passed over, so the rows handed on can be fewer
    // than the list's size.
    for (int32_t i = 0; list && i < list->size(); ++i) {
        if (const auto e = std::dynamic_pointer_cast<E>(list->getObject(i)))
            each(*e);
    }
}

// Shared by commercialTerms and rappelLines, whose two entity classes offer the same six getters.
// It leaves dateIni and dateEnd at their defaults, and a missing description becomes empty text.
template <typename E>
FinanceTermRow financeTermOf(E& e) {
    FinanceTermRow r;
    r.codMat = e.CODMAT();
    r.desMat = e.DESMAT().value_or(u"");
    r.amount = e.AMOUNT();
    r.unit = e.UNIT();
    r.by = e.BY_();
    r.matUnit = e.MAT_UNIT();
    return r;
}

// Keeps no fields: each call runs its finder again, so rows that arrive with a synchronization
// show up at the next call without any refresh step.
class KolvaFinanceFrameData final : public FinanceFrameData {
  public:
    // The true asks for the fallback: in KolvaDashboardData, a point of sale without a named head
    // row is then looked up among the extension heads.
    std::optional<std::u16string> pointOfSaleName(const std::u16string& key) override {
        return DashboardData::current()->pointOfSaleName(key, true);
    }

    std::vector<std::u16string> financeOrigins(const std::u16string& key) override {
        std::vector<std::u16string> out;
        financeEachRow<kolva::ZYR_KOLVAORIGINS>(
            kolva::ZYR_KOLVAORIGINS::findByPDV_KEY_CLID(key, finance_texts::kOriginCode),
            [&](kolva::ZYR_KOLVAORIGINS& o) { out.push_back(o.BP_ID()); });
        return out;
    }

    // The device's own reset and search rows wait in the tables as pending creates: they are requests, not
    // results.
    std::vector<FinanceCreditRow> creditRows() override {
        std::vector<FinanceCreditRow> out;
        financeEachRow<kolva::ZYR_KOLVACREDIT_LIMIT_VOQ>(
            kolva::ZYR_KOLVACREDIT_LIMIT_VOQ::findAll(), [&](kolva::ZYR_KOLVACREDIT_LIMIT_VOQ& c) {
                // The values are filled in by position, so their order here must stay that of
                // FinanceCreditRow's fields.
                if (!c.isPending())
                    out.push_back({c.KLIMK(), c.OBLIG(), c.DBWAE(), c.AGOTA()});
            });
        return out;
    }

    std::vector<FinanceDebtRow> debtRows() override {
        std::vector<FinanceDebtRow> out;
        financeEachRow<kolva::ZYR_KOLVADEBT_VOQ>(kolva::ZYR_KOLVADEBT_VOQ::findAll(), [&](kolva::ZYR_KOLVADEBT_VOQ& d) {
            // Leaves out the rows that resetDebt and searchDebt submit on this same entity;
            // without the test a request would be listed as a debt.
            if (!d.isPending())
                out.push_back({d.DOC_NO(), d.DOC_TYPE(), d.PSTNG_DATE(), d.BLINE_DATE(), d.LC_AMOUNT(),
                               d.LOC_CURRCY(), d.REF_DOC_NO_LONG()});
        });
        return out;
    }

    std::vector<FinanceTermRow> commercialTerms(const std::u16string& key) override {
        std::vector<FinanceTermRow> out;
        financeEachRow<kolva::ZYR_KOLVAPDV_COMM_TERMS>(kolva::ZYR_KOLVAPDV_COMM_TERMS::findByID_PDV(key),
                                                       [&](kolva::ZYR_KOLVAPDV_COMM_TERMS& t) {
                                                           // The shared fields come first, then the two
                                                           // validity dates that financeTermOf does not read.
                                                           FinanceTermRow r = financeTermOf(t);
                                                           r.dateIni = t.DATE_INI();
                                                           r.dateEnd = t.DATE_END();
                                                           out.push_back(std::move(r));
                                                       });
        return out;
    }

    std::vector<FinanceRappelRow> rappels(const std::u16string& key) override {
        std::vector<FinanceRappelRow> out;
        financeEachRow<kolva::ZYR_KOLVAPDV_RAPPEL>(
            kolva::ZYR_KOLVAPDV_RAPPEL::findByID_PDV(key), [&](kolva::ZYR_KOLVAPDV_RAPPEL& r) {
                // The agreement code and dates are passed on as the entity gives them, while a
                // missing description or period turns into empty text.
                out.push_back({r.AGREEMENT_COD(), r.DESAGR().value_or(u""), r.DATE_VALID_INI(), r.DATE_VALID_END(),
                               r.PERIOD().value_or(u"")});
            });
        return out;
    }

    // Narrows by point of sale and agreement code together. The rows come straight from
    // financeTermOf, so their dates stay unset, unlike those of commercialTerms.
    std::vector<FinanceTermRow> rappelLines(const std::u16string& key, const std::u16string& agreement) override {
        std::vector<FinanceTermRow> out;
        financeEachRow<kolva::ZYR_KOLVAPDV_COMMT_RAPPEL>(
            kolva::ZYR_KOLVAPDV_COMMT_RAPPEL::findByID_PDV_AGR_COD(key, agreement),
            [&](kolva::ZYR_KOLVAPDV_COMMT_RAPPEL& l) { out.push_back(financeTermOf(l)); });
        return out;
    }

    std::optional<FinanceOtherData> otherData(const std::u16string& key) override {
        const auto o = kolva::ZYR_KOLVAOTHER_DATA_VOQ::findByPrimaryKey(key);
        // No row gives nullopt, while a row with missing attributes gives a value holding empty
        // texts, so a caller can tell "no data" from "blank data".
        if (!o)
            return std::nullopt;
        return FinanceOtherData{o->PAYMENT_FORM().value_or(u""), o->PAYMENT_STATUS().value_or(u""),
                                o->BLOCKS().value_or(u""), o->SALE_PRE().value_or(u""), o->SALE_TELE().value_or(u"")};
    }

    // Takes no key because it reads the whole table of payment forms, as pairs of id and
    // description.
    std::vector<FinancePaymentForm> paymentForms() override {
        std::vector<FinancePaymentForm> out;
        financeEachRow<kolva::ZYR_KOLVAPAYMENT_FORM_VOQ_CUST>(
            kolva::ZYR_KOLVAPAYMENT_FORM_VOQ_CUST::findAll(),
            [&](kolva::ZYR_KOLVAPAYMENT_FORM_VOQ_CUST& p) { out.push_back({p.PAYMENT_FORM_ID(), p.PAYMENT_FORM_DES()}); });
        return out;
    }

    std::vector<std::u16string> routes(const std::u16string& key) override {
        std::vector<std::u16string> out;
        financeEachRow<kolva::ZYR_KOLVAROUTES_VOQ>(kolva::ZYR_KOLVAROUTES_VOQ::findByID_PDV(key),
                                                   [&](kolva::ZYR_KOLVAROUTES_VOQ& r) { out.push_back(r.ROUTE_NAME()); });
        return out;
    }
};

// Turns partner numbers into the object list that the two search operations take. Order and
// duplicates are kept, and an empty vector gives an empty list, not a null one.
ObjectListPtr financePartnerList(const std::vector<std::u16string>& partners) {
    auto list = objectlayer::ZYRObjectList::getInstance();
    for (const auto& number : partners) {
        auto partner = kolva::ZYR_KOLVAZ_CRM_SFINAN_CLIENTE_I_PARTNER::getInstance();
        partner->setKUNNR(number);
        list->add(partner);
    }
    return list;
}

// The reset and search steps only leave a request row pending; synchronizeGroup or
// synchronizeChanges does the exchange. A caller must therefore submit the requests before it
// synchronizes.
class PackageFinanceQuerySteps final : public FinanceQuerySteps {
  public:
    void setAsyncReplay(bool on) override { package_sync::setAsyncReplay(on); }
    void resetCredit() override {
        // A fresh instance carries the request, so no credit row already received is changed. The
        // operation has to be set on it before submitPending.
        const auto row = kolva::ZYR_KOLVACREDIT_LIMIT_VOQ::getInstance();
        row->CREDIT_LIMIT_VOQ_SEARCH_RESET();
        row->submitPending();
    }
    void resetDebt() override {
        const auto row = kolva::ZYR_KOLVADEBT_VOQ::getInstance();
        row->DEBT_VOQ_SEARCH_RESET();
        row->submitPending();
    }
    // Exchanges the query's own group alone; synchronizeChanges is the variant that takes the
    // change groups along.
    void synchronizeGroup() override { package_sync::synchronizeKolva(finance_texts::kFIGroup); }
    void searchCredit(const std::vector<std::u16string>& partners) override {
        const auto row = kolva::ZYR_KOLVACREDIT_LIMIT_VOQ::getInstance();
        // The partner list is built anew for this request, so searchCredit and searchDebt do not
        // share partner objects even when given the same numbers.
        row->CREDIT_LIMIT_VOQ_SEARCH(financePartnerList(partners));
        row->submitPending();
    }
    void searchDebt(const std::vector<std::u16string>& partners) override {
        const auto row = kolva::ZYR_KOLVADEBT_VOQ::getInstance();
        row->DEBT_VOQ_SEARCH(financePartnerList(partners));
        row->submitPending();
    }
    // The change groups and the query's group, as XoSyncParameter sends them, but with the failure reported.
    void synchronizeChanges() override {
        // Declared with plain auto, this is a copy, so adding the query's group below does not
        // alter what changeGroups() holds.
        auto groups = XoSyncParameter::changeGroups();
        groups.push_back(finance_texts::kFIGroup);
        // Switched on before the exchange starts, and still on when the method returns; a caller
        // that wants it off calls setAsyncReplay(false).
        package_sync::setAsyncReplay(true);
        // The groups travel as one comma-separated text: with change groups A and B it reads
        // "A,B," followed by the query's group, which comes last.
        package_sync::synchronizeKolva(platform::join(groups, u","));
    }
    void allowSynchronizations(bool on) override { package_sync::allowSynchronizations(on); }
};

}  // namespace

// Each call makes a new object, which costs little since it holds no state.
std::shared_ptr<FinanceFrameData> makeKolvaFinanceFrameData() {
    return std::make_shared<KolvaFinanceFrameData>();
}

std::shared_ptr<FinanceQuerySteps> makePackageFinanceQuerySteps() {
    return std::make_shared<PackageFinanceQuerySteps>();
}

}  // namespace app
