/*
 * Finds out what the device still has to send and sends it root by root. KZ01hasPendingOperations
 * only counts pending rows; submitPendingOperationForKZ01 reduces them to the keys of their root
 * objects, then looks each root up and submits it, so several changed children cost one
 * submission. That method holds pendingWorkLock from the first read to the last submission.
 * classPropsFor and compareTwoMBOs stand apart from this: they walk class metadata and skip the
 * pending-state columns through the same test.
 */
#include "app/shell/XoMBOController.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <vector>

#include "app/shell/PendingRows.h"
#include "app/shell/XoActivityControl.h"
#include "app/shell/XoNetworkUtils.h"
#include "app/shell/XoSettingController.h"
#include "objectlayer/mbs/ZYRApplication.h"
#include "objectlayer/persistence/ZYRAbstractEntityRBS.h"
#include "objectlayer/query/metadata/ZYRAttributeMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYRClassMetaDataRBS.h"
#include "objectlayer/util/MBOLogger.h"
#include "objectlayer/util/ZYRTypedLists.h"
#include "packages/cmkt/Leads.h"
#include "packages/kolva/Activities.h"
#include "packages/kolva/ActivityChildren.h"
#include "packages/kolva/ActivityLoadControl.h"
#include "packages/kolva/Alerts.h"
#include "packages/kolva/Notifications.h"
#include "packages/kolva/PdvChildrenB.h"
#include "packages/kolva/PdvCommCond.h"
#include "packages/kolva/PdvContactsComments.h"
#include "packages/kolva/PdvLoadControl.h"
#include "packages/kolva/PointsOfSale.h"
#include "packages/kolva/ResellerChildren.h"
#include "packages/kolva/Resellers.h"
#include "packages/kolva/Segmentation.h"
#include "packages/kolva/Tasks.h"
#include "packages/kolva/Volumes.h"
#include "platform/text/Utf.h"

namespace app {
namespace {

using namespace kolva;
using pending::addOnce;
using pending::Keys;
using pending::rowsOf;
using pending::textOf;

// The object layer's own columns of a replicated row (pending, pendingChange, disableSubmit, replayCounter,
// replayPending, replayFailure, the download and original states): its base class declares them, not the
// generated class.
bool isPendingStateAttribute(int32_t id) {
    // Both ends belong to the range, so the test holds only while the object layer keeps its state
    // columns between kIdPending and kIdOriginalState and gives no other attribute an id in
    // between.
    return id >= objectlayer::ZYRAbstractEntityRBS::kIdPending &&
           id <= objectlayer::ZYRAbstractEntityRBS::kIdOriginalState;
}

template <class E>
std::size_t pendingCount() {
    // A missing list counts as zero pending rows.
    const auto list = E::getPendingObjects();
    return list ? static_cast<std::size_t>(list->size()) : 0;
}

bool connectedForSubmit() {
    const auto application = objectlayer::ZYRApplication::getInstance();
    // All three must hold, tested left to right: a missing application ends the test before its
    // status is read, and the network is checked only at status 103.
    return application && application->connectionStatus() == 103 && XoNetworkUtils::checkNetwork();
}

// Finds each key's object and submits it when `send` allows; a key without an object is skipped.
template <class E>
void submitEach(const Keys& keys, const std::function<std::shared_ptr<E>(const std::u16string&)>& find,
                const char16_t* line, bool testReplay) {
    for (const std::u16string& key : keys) {
        const auto object = find(key);
        // An object that is gone or, with testReplay, still waiting for its replay is passed over
        // without a log line. With testReplay false the replay state plays no part.
        if (!object || (testReplay && object->replayPending() != 0))
            continue;
        MBO_LOG(4, line, key);
        object->submitPending();
    }
}

// The activity's load-control row, unless it was created on the device or already has one.
void ensureActivityLoadControl(ZYR_KOLVAACTVT_ACTIVE& activity) {
    // A std::exception raised here ends in the log, so the caller goes on to submit the activity
    // even without its load-control row.
    try {
        ActivityFacts facts;
        facts.id = activity.ACTVT_ID();
        facts.lastOperation = activity.getLastOperation();
        if (XoActivityControl::IS_CREATED(facts))
            return;
        // This lookup keeps the row single: every submission run passes here again for the same
        // activity as long as it has pending changes.
        const auto existing = ZYR_KOLVAACTVT_ACTIVE_LDCTRL::findByACTVT_ID(facts.id);
        if (existing && existing->size() > 0)
            return;
        MBO_LOG(4, u"Creando entrada en ACTVT_LOAD_CTRL ID_ACTVT: %@", facts.id);
        const auto row = ZYR_KOLVAACTVT_ACTIVE_LDCTRL::getInstance();
        row->setACTVT_ID(facts.id);
        row->setUSERID(XoSettingController::upperCaseSyncUser());
        row->LOAD_ACTIVE_ACTVT_LDCTRL(u"X");
        // The order matters: the fields are set first, then the row is stored, then it is
        // submitted. A field set after this call would miss the store.
        row->updateCore();
        row->submitPending();
    } catch (const std::exception& e) {
        MBO_LOG(2, u"%@", textOf(e));
    }
}

}  // namespace

std::mutex& XoMBOController::pendingWorkLock() {
    // A function-local static, built once on first use even when two threads arrive together.
    static std::mutex lock;
    return lock;
}

bool XoMBOController::KZ01hasPendingOperations() {
    // Every class is counted (no early answer), as the check has always read them all.
    const std::size_t counts[] = {
        pendingCount<ZYR_KOLVASEGMENTATION>(),
        pendingCount<ZYR_KOLVAOTHER_DATA>(),
        pendingCount<ZYR_KOLVAPDV_CONTACT_PERSON>(),
        pendingCount<ZYR_KOLVAPDV_VOL_POT_COMP>(),
        pendingCount<ZYR_KOLVAPDV_COMM_COND>(),
        pendingCount<ZYR_KOLVAPDV_VOL_POT_OWN>(),
        pendingCount<ZYR_KOLVAPDV_VOLCAT_ACUM>(),
        pendingCount<ZYR_KOLVAPDV_ADDRESS>(),
        pendingCount<ZYR_KOLVAORIGINS>(),
        pendingCount<ZYR_KOLVAPDV_COMMENT>(),
        pendingCount<ZYR_KOLVAREQUESTOR>(),
        pendingCount<ZYR_KOLVASTATUS>(),
        pendingCount<ZYR_KOLVAPDV_LDCTRL>(),
        pendingCount<ZYR_KOLVAPDV_HEAD_LDCTRL>(),
        pendingCount<ZYR_KOLVAACTVT_ACTIVE>(),
        pendingCount<ZYR_KOLVAA_ACTVT_RESULTS>(),
        pendingCount<ZYR_KOLVAA_ACTVT_OBJECTIVES>(),
        pendingCount<ZYR_KOLVAA_ACTVT_COMMENTS>(),
        pendingCount<ZYR_KOLVAACTVT_CLOSED>(),
        pendingCount<ZYR_KOLVAC_ACTVT_OBJECTIVES>(),
        pendingCount<ZYR_KOLVAC_ACTVT_RESULTS>(),
        pendingCount<ZYR_KOLVAC_ACTVT_COMMENTS>(),
        pendingCount<ZYR_KOLVARESELLER_COMMENTS>(),
        pendingCount<ZYR_KOLVARESELLER>(),
        pendingCount<ZYR_KOLVARESELLER_CONTACT_PERSON>(),
        pendingCount<ZYR_KOLVANOTIFICATION>(),
        pendingCount<ZYR_KOLVANOTIF_COMMENTS>(),
        pendingCount<ZYR_KOLVATASK>(),
        pendingCount<ZYR_KOLVATASK_COMMENTS>(),
        pendingCount<ZYR_KOLVAALERT_ACTIVE>(),
    };
    return std::any_of(std::begin(counts), std::end(counts), [](std::size_t n) { return n > 0; });
}

void XoMBOController::submitPendingOperationForKZ01() {
    // Held until the method returns, submissions included. The mutex is not recursive, so a caller
    // must not already hold pendingWorkLock.
    std::lock_guard<std::mutex> lock(pendingWorkLock());

    // Keys are gathered per family, and children add the key of their parent. A point of sale with
    // two changed volume rows and a changed comment therefore stands in pdvs once and is submitted
    // once.
    Keys leads, pdvs, activities, resellers, alerts, tasks, notices;
    for (const auto& r : rowsOf<cmkt::ZYR_CMKTLEAD>())
        addOnce(leads, r->LEAD_ID());
    for (const auto& r : rowsOf<ZYR_KOLVASEGMENTATION>())
        addOnce(pdvs, r->PDV_KEY());
    for (const auto& r : rowsOf<ZYR_KOLVAOTHER_DATA>())
        addOnce(pdvs, r->PDV_KEY());
    for (const auto& r : rowsOf<ZYR_KOLVAPDV_COMM_COND>())
        addOnce(pdvs, r->PDV_KEY());
    for (const auto& r : rowsOf<ZYR_KOLVAPDV_VOL_POT_COMP>())
        addOnce(pdvs, r->PDV_KEY());
    for (const auto& r : rowsOf<ZYR_KOLVAPDV_VOL_POT_OWN>())
        addOnce(pdvs, r->PDV_KEY());
    for (const auto& r : rowsOf<ZYR_KOLVAPDV_VOLCAT_ACUM>())
        addOnce(pdvs, r->PDV_KEY());
    // Comments carry the key of the point of sale in BP_NUMBER, where the rows above use PDV_KEY.
    // Both must hold the same key, since pdvs is looked up by primary key later.
    for (const auto& r : rowsOf<ZYR_KOLVAPDV_COMMENT>())
        addOnce(pdvs, r->BP_NUMBER());
    // Closed and open activities share one list, but the submission looks the ids up among the
    // open ones, so an id with no open activity is skipped there.
    for (const auto& r : rowsOf<ZYR_KOLVAACTVT_CLOSED>())
        addOnce(activities, r->ACTVT_ID());
    for (const auto& r : rowsOf<ZYR_KOLVAACTVT_ACTIVE>())
        addOnce(activities, r->ACTVT_ID());
    for (const auto& r : rowsOf<ZYR_KOLVAA_ACTVT_RESULTS>())
        addOnce(activities, r->ACTVT_ID());
    for (const auto& r : rowsOf<ZYR_KOLVAA_ACTVT_OBJECTIVES>())
        addOnce(activities, r->ACTVT_ID());
    // A comment held back from submission waits for its activity: once the activity is no longer pending, the
    // comment is released and the activity submitted with it.
    for (const auto& r : rowsOf<ZYR_KOLVAA_ACTVT_COMMENTS>()) {
        if (r->disableSubmit()) {
            // An absent parent counts as not pending, so a comment whose activity cannot be found
            // is released as well.
            const auto parent = r->ACTVTACTIVE1();
            if (!parent || !parent->isPending()) {
                r->setDisableSubmit(false);
                // Stored, so that the activity's submission (which reads its children from the package) takes the
                // comment along.
                r->updateCore();
            }
        }
        // Tested again because the block above may have just cleared the flag. A comment still
        // held back adds no key, though its activity may be listed through another row.
        if (!r->disableSubmit())
            addOnce(activities, r->ACTVT_ID());
    }
    for (const auto& r : rowsOf<ZYR_KOLVARESELLER>())
        addOnce(resellers, r->RESLLER_NUM());
    for (const auto& r : rowsOf<ZYR_KOLVARESELLER_COMMENTS>())
        addOnce(resellers, r->BP_NUMBER());
    for (const auto& r : rowsOf<ZYR_KOLVAALERT_ACTIVE>())
        addOnce(alerts, r->ALERT_ID());
    // A comment written after its task's or notice's own submit (the sheet left with an edit, or a close sent
    // first) goes with the next submit of its parent.
    for (const auto& r : rowsOf<ZYR_KOLVATASK>())
        addOnce(tasks, r->TASK_ID());
    for (const auto& r : rowsOf<ZYR_KOLVATASK_COMMENTS>())
        addOnce(tasks, r->TASK_ID());
    for (const auto& r : rowsOf<ZYR_KOLVANOTIFICATION>())
        addOnce(notices, r->NOTIF_ID());
    for (const auto& r : rowsOf<ZYR_KOLVANOTIF_COMMENTS>())
        addOnce(notices, r->NOTIF_ID());
    for (const auto& r : rowsOf<ZYR_KOLVAPDV_CONTACT_PERSON>())
        addOnce(pdvs, r->BP_NUMBER());
    for (const auto& r : rowsOf<ZYR_KOLVARESELLER_CONTACT_PERSON>())
        addOnce(resellers, r->BP_NUMBER());

    // The connection is tested only after the collection, so comments are released and stored even
    // offline. The collected keys are then dropped and gathered afresh at the next call.
    if (!connectedForSubmit()) {
        MBO_LOG(4, kNotSent);
        return;
    }
    submitEach<cmkt::ZYR_CMKTLEAD>(leads, &cmkt::ZYR_CMKTLEAD::findByPrimaryKey, u"Enviando LEAD :%@", true);
    // Activities have their own loop because the load-control row has to be submitted before the
    // activity itself.
    for (const std::u16string& id : activities) {
        const auto activity = ZYR_KOLVAACTVT_ACTIVE::findByPrimaryKey(id);
        if (!activity)
            continue;
        // Comes before the replay test, so an activity still waiting for its replay gets its row
        // too.
        ensureActivityLoadControl(*activity);
        if (activity->replayPending() != 0)
            continue;
        MBO_LOG(4, u"Enviando ACTVT :%@", id);
        activity->submitPending();
    }
    submitEach<ZYR_KOLVAALERT_ACTIVE>(alerts, &ZYR_KOLVAALERT_ACTIVE::findByAlertId, u"Enviando ALERT :%@", true);
    submitEach<ZYR_KOLVATASK>(tasks, &ZYR_KOLVATASK::findByTaskId, u"Enviando TASK :%@", true);
    submitEach<ZYR_KOLVANOTIFICATION>(notices, &ZYR_KOLVANOTIFICATION::findByNotifId, u"Enviando NOTIFICACION :%@",
                                      true);
    submitEach<ZYR_KOLVAPDV>(pdvs, &ZYR_KOLVAPDV::findByPrimaryKey, u"Enviando PDV :%@", true);
    submitEach<ZYR_KOLVARESELLER>(resellers, &ZYR_KOLVARESELLER::findByPrimaryKey, u"Enviando RESELLER :%@", false);
}

std::optional<XoMBOController::PropertyTypes> XoMBOController::classPropsFor(
    const std::shared_ptr<objectlayer::ZYRClassMetaDataRBS>& klass) {
    // A result of nullopt means no class at all, while a class without attributes gives an empty
    // map; compareTwoMBOs relies on the difference.
    if (!klass)
        return std::nullopt;
    PropertyTypes props;
    if (const auto& attributes = klass->attributes()) {
        for (int32_t i = 0; i < attributes->size(); ++i) {
            const auto attribute =
                std::dynamic_pointer_cast<objectlayer::ZYRAttributeMetaDataRBS>(attributes->objectAtIndex(i));
            if (!attribute || !attribute->name() || isPendingStateAttribute(attribute->ident()))
                continue;
            const auto& type = attribute->dataType();
            props[*attribute->name()] = type && type->name() ? *type->name() : std::u16string();
        }
    }
    return props;
}

bool XoMBOController::compareTwoMBOs(const std::shared_ptr<objectlayer::ZYRAbstractStructure>& a,
                                     const std::shared_ptr<objectlayer::ZYRAbstractStructure>& b, bool absentIsEqual) {
    // classPropsFor serves here only as a test that a has class metadata; its map is thrown away.
    if (!a || !b || !classPropsFor(a->classMetaData()))
        return false;
    const auto& attributes = a->classMetaData()->attributes();
    // With no attributes to compare nothing can differ, so the two count as equal.
    if (!attributes)
        return true;
    try {
        for (int32_t i = 0; i < attributes->size(); ++i) {
            const auto attribute =
                std::dynamic_pointer_cast<objectlayer::ZYRAttributeMetaDataRBS>(attributes->objectAtIndex(i));
            // Relationship lists, parent references and the in-memory flags have no column; large texts and
            // binaries are handles, not values.
            if (!attribute || isPendingStateAttribute(attribute->ident()) || !attribute->isPersistent() ||
                attribute->isBigAttribute())
                continue;
            // Both values are read with the descriptor from a's class, so the order of the
            // arguments matters: b must be able to answer the attributes of a.
            const platform::ObjectPtr left = a->getAttributeValue(*attribute);
            const platform::ObjectPtr right = b->getAttributeValue(*attribute);
            if (!left || !right) {
                // Example: 5 against an absent value is passed over with absentIsEqual and ends
                // the comparison with false without it; two absent values agree either way.
                if (absentIsEqual || (!left && !right))
                    continue;
                return false;
            }
            if (!platform::isEqual(left, right))
                return false;
        }
    } catch (const std::exception&) {
        return false;  // b is not of a's class
    }
    return true;
}

}  // namespace app
