// The closing's view of the KOLVA and CMKT packages.
#include <memory>
#include <stdexcept>

#include "app/activity/ActivityClosingStore.h"
#include "app/shell/OnlineRequests.h"
#include "app/shell/XoControlCupo.h"
#include "objectlayer/util/MBOLogger.h"
#include "packages/cmkt/ActionQuotas.h"
#include "packages/cmkt/Actions.h"
#include "packages/cmkt/Leads.h"
#include "packages/kolva/Activities.h"
#include "packages/kolva/ActivityChildren.h"
#include "packages/kolva/Employees.h"
#include "packages/kolva/PdvHead.h"
#include "packages/kolva/PdvLoadControl.h"
#include "packages/kolva/PointsOfSale.h"
#include "platform/core/Object.h"
#include "platform/text/Utf.h"

namespace app {

namespace {

int64_t closingWhole(const platform::ObjectPtr& v) {
    const auto n = std::dynamic_pointer_cast<platform::NumberBox>(v);
    return n ? n->int64Value() : 0;
}

platform::ObjectPtr closingNumber(int64_t v) {
    return platform::NumberBox::fromInt32(static_cast<int32_t>(v));
}

template <class Row>
ClosingQuota closingQuotaOf(Row& row) {
    return {row.ACTION_ID(), row.BU_PARTNER(), closingWhole(row.QUOTA_PLAN()), closingWhole(row.QUOTA_ASIG()),
            closingWhole(row.QUOTA_IMPL())};
}

class KolvaActivityClosingStore final : public ActivityClosingStore {
  public:
    std::optional<ClosingActivity> activity(const std::u16string& id) override {
        const auto a = kolva::ZYR_KOLVAACTVT_ACTIVE::findByPrimaryKey(id);
        if (!a)
            return std::nullopt;
        a->clearRelationshipObjects();
        ClosingActivity c;
        c.id = id;
        c.type = a->ACTVT_TYPE();
        c.bpNumber = a->BP_NUMBER();
        c.bpRol = a->BP_ROL();
        const auto results = kolva::ZYR_KOLVAA_ACTVT_RESULTS::findByACTVT_ID(id);
        for (int32_t i = 0; results && i < results->size(); ++i)
            if (const auto r = std::dynamic_pointer_cast<kolva::ZYR_KOLVAA_ACTVT_RESULTS>(results->getObject(i)))
                c.results.push_back(
                    {r->RESULT_CODE(), r->CODEGRUPPE(), r->OBJ_TYPE(), r->OBJ_ID(), r->isDeleted(), r->isPending()});
        const auto objectives = kolva::ZYR_KOLVAA_ACTVT_OBJECTIVES::findByACTVT_ID(id);
        for (int32_t i = 0; objectives && i < objectives->size(); ++i)
            if (const auto o = std::dynamic_pointer_cast<kolva::ZYR_KOLVAA_ACTVT_OBJECTIVES>(objectives->getObject(i)))
                c.objectivePending = c.objectivePending || o->isPending();
        return c;
    }
    void setClosure(const std::u16string& id, platform::Date closedAt, std::optional<platform::Date> nextStart,
                    std::optional<platform::Date> nextEnd) override {
        const auto a = kolva::ZYR_KOLVAACTVT_ACTIVE::findByPrimaryKey(id);
        if (!a)
            return;
        a->setCLOUSURE_DATE(closedAt);
        a->setCLOUSURE_TIME(closedAt);
        if (nextStart) {
            a->setNEXT_VISIT_DATE_INI(nextStart);
            a->setNEXT_VISIT_TIME_INI(nextStart);
            a->setNEXT_VISIT_DATE_FIN(nextEnd);
            a->setNEXT_VISIT_TIME_FIN(nextEnd);
        }
        a->updateCore();
    }
    void planAgain(const std::u16string& id) override {
        const auto a = kolva::ZYR_KOLVAACTVT_ACTIVE::findByPrimaryKey(id);
        if (!a)
            return;
        a->PLAN_ACTVT();
        a->submitPending();
    }
    void deletePdv(const std::u16string& bp) override {
        if (const auto head = kolva::ZYR_KOLVAPDV_HEAD::findByPrimaryKey(bp))
            head->deletePending(true);
        if (const auto ld = Utils::dinamicQueryPdvLdctrl(bp)) {
            ld->PDV_LDCRTL_DEL_CDB();
            ld->submitPending();
        }
        if (const auto ld = Utils::dinamicQueryPdvHeadLdctrl(bp)) {
            ld->PDV_HEAD_LDCTRL_DEL_CDB();
            ld->submitPending();
        }
    }
    ManagerMail managerMail(const std::u16string& bp) override {
        ManagerMail m;
        const auto pdv = kolva::ZYR_KOLVAPDV::findByPrimaryKey(bp);
        if (!pdv)
            return m;
        m.pdvFound = true;
        m.userId = pdv->GC_USERID();
        if (m.userId && !m.userId->empty())
            if (const auto e = kolva::ZYR_KOLVAEMPLOYEE::findByPrimaryKey(*m.userId))
                m.email = e->EMAIL();
        return m;
    }
    std::optional<ClosingPdvHead> pdvHead(const std::u16string& bp) override {
        const auto head = kolva::ZYR_KOLVAPDV_HEAD::findByPrimaryKey(bp);
        if (!head)
            return std::nullopt;
        return ClosingPdvHead{head->FRENTE_COD(), head->replayPending() != 0};
    }
    void changeFront(const std::u16string& bp, const std::optional<std::u16string>& front, bool submit) override {
        const auto head = kolva::ZYR_KOLVAPDV_HEAD::findByPrimaryKey(bp);
        if (!head)
            return;
        if (front)
            head->setFRENTE_COD(front);
        head->setFLAG_WF(u"");
        head->PDV_HEAD_CHANGE_FRENTE();
        if (submit)
            head->submitPending();
    }
    std::optional<ClosingQuota> quota(const std::u16string& actionId) override {
        const auto ref = XoControlCupo::obtenerCupoParaAccion(actionId, std::nullopt);
        if (!ref)
            return std::nullopt;
        if (const auto row = std::dynamic_pointer_cast<cmkt::ZYR_CMKTACTION_QUOTA_DATA>(ref->row))
            return closingQuotaOf(*row);
        if (const auto row = std::dynamic_pointer_cast<cmkt::ZYR_CMKTACTION_QUOTA_DATA_LOCAL>(ref->row))
            return closingQuotaOf(*row);
        return std::nullopt;
    }
    std::optional<ClosingLead> lead(const std::u16string& leadId) override {
        const auto l = cmkt::ZYR_CMKTLEAD::findByPrimaryKey(leadId);
        if (!l)
            return std::nullopt;
        return ClosingLead{l->LEAD_ID(), l->STATUS(), l->OBJ_REF(), l->BP_NUMBER()};
    }
    void writeQuota(const ClosingQuota& q) override {
        const auto ref = XoControlCupo::obtenerCupoParaAccion(q.actionId, std::nullopt);
        std::shared_ptr<cmkt::ZYR_CMKTACTION_QUOTA_DATA_LOCAL> local;
        const auto copies = cmkt::ZYR_CMKTACTION_QUOTA_DATA_LOCAL::findByACTION_ID(q.actionId);
        if (copies && copies->size() > 0)
            local = std::dynamic_pointer_cast<cmkt::ZYR_CMKTACTION_QUOTA_DATA_LOCAL>(copies->getObject(0));
        const bool existed = local != nullptr;
        if (!local)
            local = cmkt::ZYR_CMKTACTION_QUOTA_DATA_LOCAL::getInstance();
        try {
            if (ref) {
                if (const auto row = std::dynamic_pointer_cast<cmkt::ZYR_CMKTACTION_QUOTA_DATA>(ref->row)) {
                    row->setQUOTA_ASIG(closingNumber(q.assigned));
                    row->setQUOTA_IMPL(closingNumber(q.implemented));
                    row->updateCore();
                }
            }
        } catch (const std::exception&) {
            MBO_LOG(4, u"Error al salvar cuota CRM");
        }
        try {
            if (existed)
                local->refresh();
            local->setACTION_ID(q.actionId);
            local->setQUOTA_PLAN(closingNumber(q.plan));
            local->setBU_PARTNER(q.buPartner);
            local->setQUOTA_ASIG(closingNumber(q.assigned));
            local->setQUOTA_IMPL(closingNumber(q.implemented));
            if (existed)
                local->update();
            else
                local->create();
        } catch (const std::exception&) {
            MBO_LOG(4, u"Error al crear cuota");
        }
    }
    void setLeadStatus(const std::u16string& leadId, const std::u16string& status) override {
        const auto l = cmkt::ZYR_CMKTLEAD::findByPrimaryKey(leadId);
        if (!l)
            return;
        l->setSTATUS(status);
        l->CHANGE_LEAD_STATUS();
        l->submitPending();
    }
    void requestQuotaRead(const std::u16string& actionId, const std::u16string& user) override {
        const auto action = cmkt::ZYR_CMKTACTION::findByPrimaryKey(actionId);
        if (!action || action->isPending())
            return;
        const auto rows = action->ACTIONQUOTADATAs();
        if (!rows || rows->size() == 0)
            return;
        if (const auto row = std::dynamic_pointer_cast<cmkt::ZYR_CMKTACTION_QUOTA_DATA>(rows->getObject(0))) {
            row->setBU_PARTNER(user);
            row->setACTION_ID(actionId);
            row->READ_QUOTA();
        }
    }
};

}  // namespace

ActivityClosingStore& kolvaActivityClosingStore() {
    static KolvaActivityClosingStore store;
    return store;
}

}  // namespace app
