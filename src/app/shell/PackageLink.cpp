/*
 * Turns calls on the PackageLink interface into calls on the KOLVA or CMKT database object, chosen
 * by the id a link was built with. packageLinks() hands out the installed pair when both of its
 * pointers are set and the real pair otherwise; ScopedPackageLinks swaps the installed pair under
 * one mutex and puts the former one back when it ends. Work on a generated class known only by its
 * name goes through a table from that name to a setter function.
 */
#include "app/shell/PackageLink.h"

#include <functional>
#include <map>
#include <mutex>
#include <type_traits>

#include "app/shell/XoMBOController.h"
#include "objectlayer/db/ZYRConnectionProfile.h"
#include "objectlayer/db/sync/ZYRSynchronizationGroup.h"
#include "objectlayer/mbs/ZYRApplication.h"
#include "objectlayer/query/ZYRAttributeTest.h"
#include "objectlayer/query/ZYRQuery.h"
#include "objectlayer/query/metadata/ZYRCompositeTest.h"
#include "objectlayer/util/MBOLogger.h"
#include "packages/cmkt/ActionLdCtrl.h"
#include "packages/cmkt/ActionQuotas.h"
#include "packages/cmkt/Actions.h"
#include "packages/cmkt/LeadLdCtrl.h"
#include "packages/cmkt/SystemPersonalization.h"
#include "packages/cmkt/ZYR_CMKTCMKTDB.h"
#include "packages/kolva/Alerts.h"
#include "packages/kolva/FiguresBrand.h"
#include "packages/kolva/FiguresNonBeerSku.h"
#include "packages/kolva/NotifLoadControl.h"
#include "packages/kolva/Notifications.h"
#include "packages/kolva/OtherDataVoq.h"
#include "packages/kolva/PdvCommTerms.h"
#include "packages/kolva/PdvHead.h"
#include "packages/kolva/PdvLoadControl.h"
#include "packages/kolva/PdvProfitLoss.h"
#include "packages/kolva/PdvProfitLossAccum.h"
#include "packages/kolva/PdvRappels.h"
#include "packages/kolva/PointsOfSale.h"
#include "packages/kolva/SystemPersonalization.h"
#include "packages/kolva/TaskLoadControl.h"
#include "packages/kolva/Tasks.h"
#include "packages/kolva/ZYR_KOLVAKOLVADB.h"
#include "platform/core/Object.h"
#include "platform/text/Utf.h"

namespace app {
namespace {

using SyncUserSetter = std::function<void(const std::u16string&)>;

// The class is fixed by the template argument, so setters for unrelated generated types fit one
// std::function type. The parameters are fetched when the setter is called, not when the table is
// filled, so building the table touches no package.
template <class Entity>
SyncUserSetter syncUserOf() {
    return [](const std::u16string& user) {
        auto parameters = Entity::getSynchronizationParameters();
        parameters->setSyncpUserid(user);
        parameters->save();
    };
}

// The generated classes with synchronisation parameters in this build, by class name. A class of a family that is
// not generated yet is absent here, and setSyncUser answers false for it.
const std::map<std::u16string, SyncUserSetter>& syncUserSetters() {
    // Filled once by the lambda on the first call: C++ initialises a local static a single time
    // even when several threads arrive together. The map is const from then on, so lookups need no
    // lock.
    static const std::map<std::u16string, SyncUserSetter> setters = [] {
        // Keys are matched exactly, so ZYR_KOLVAPDV and ZYR_KOLVAPDV_HEAD are separate entries.
        // The key text and the template argument of a line must name the same class; the compiler
        // does not compare them.
        std::map<std::u16string, SyncUserSetter> m;
        m[u"ZYR_KOLVAALERT_ACTIVE"] = syncUserOf<kolva::ZYR_KOLVAALERT_ACTIVE>();
        m[u"ZYR_KOLVAALERT_ACTIVE_LDCTRL"] = syncUserOf<kolva::ZYR_KOLVAALERT_ACTIVE_LDCTRL>();
        m[u"ZYR_KOLVAPDV_VTAS_MARCA_DW"] = syncUserOf<kolva::ZYR_KOLVAPDV_VTAS_MARCA_DW>();
        m[u"ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_MARCA_DW"] = syncUserOf<kolva::ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_MARCA_DW>();
        m[u"ZYR_KOLVAPDV_VTAS_SKU_NOCERV_DW"] = syncUserOf<kolva::ZYR_KOLVAPDV_VTAS_SKU_NOCERV_DW>();
        m[u"ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_SKU_NOCERV_DW"] =
            syncUserOf<kolva::ZYR_KOLVAPDV_VTAS_ACCUM_AGNO_SKU_NOCERV_DW>();
        m[u"ZYR_KOLVANOTIF_LDCTRL"] = syncUserOf<kolva::ZYR_KOLVANOTIF_LDCTRL>();
        m[u"ZYR_KOLVANOTIFICATION"] = syncUserOf<kolva::ZYR_KOLVANOTIFICATION>();
        m[u"ZYR_KOLVAOTHER_DATA_VOQ"] = syncUserOf<kolva::ZYR_KOLVAOTHER_DATA_VOQ>();
        m[u"ZYR_KOLVAPDV_COMM_TERMS"] = syncUserOf<kolva::ZYR_KOLVAPDV_COMM_TERMS>();
        m[u"ZYR_KOLVAPDV_HEAD"] = syncUserOf<kolva::ZYR_KOLVAPDV_HEAD>();
        m[u"ZYR_KOLVAPDV_HEAD_EXT"] = syncUserOf<kolva::ZYR_KOLVAPDV_HEAD_EXT>();
        m[u"ZYR_KOLVAPDV_HEAD_LDCTRL"] = syncUserOf<kolva::ZYR_KOLVAPDV_HEAD_LDCTRL>();
        m[u"ZYR_KOLVAPDV_LDCTRL"] = syncUserOf<kolva::ZYR_KOLVAPDV_LDCTRL>();
        m[u"ZYR_KOLVAPDV_CR_VOQ"] = syncUserOf<kolva::ZYR_KOLVAPDV_CR_VOQ>();
        m[u"ZYR_KOLVAPDV_ACCUM_AGNO_CR_VOQ"] = syncUserOf<kolva::ZYR_KOLVAPDV_ACCUM_AGNO_CR_VOQ>();
        m[u"ZYR_KOLVAPDV_RAPPEL"] = syncUserOf<kolva::ZYR_KOLVAPDV_RAPPEL>();
        m[u"ZYR_KOLVAPDV_COMMT_RAPPEL"] = syncUserOf<kolva::ZYR_KOLVAPDV_COMMT_RAPPEL>();
        m[u"ZYR_KOLVAPDV"] = syncUserOf<kolva::ZYR_KOLVAPDV>();
        m[u"ZYR_KOLVATASK_LDCTRL"] = syncUserOf<kolva::ZYR_KOLVATASK_LDCTRL>();
        m[u"ZYR_KOLVATASK"] = syncUserOf<kolva::ZYR_KOLVATASK>();
        m[u"ZYR_CMKTACTION_LDCTRL"] = syncUserOf<cmkt::ZYR_CMKTACTION_LDCTRL>();
        m[u"ZYR_CMKTACTION_QUOTA_DATA"] = syncUserOf<cmkt::ZYR_CMKTACTION_QUOTA_DATA>();
        m[u"ZYR_CMKTACTION"] = syncUserOf<cmkt::ZYR_CMKTACTION>();
        return m;
    }();
    return setters;
}

// Keeps nothing but its id and asks db() for the database on each call, so one object can serve
// the whole process.
class RealLink final : public PackageLink {
  public:
    explicit RealLink(PackageId id) : id_(id) {}
    PackageId id() const override { return id_; }

    bool databaseExists() override { return db()->databaseExists(); }
    void createDatabase() override { db()->createDatabase(); }
    void deleteDatabase() override { db()->deleteDatabase(); }

    // Both packages get the concurrency flags and the same domain name. The database name, cache
    // size and connection limit are set for KOLVA alone; for CMKT they stay as its profile has
    // them.
    void configureConnection() override {
        const auto profile = db()->getConnectionProfile();
        const auto sync = db()->getSynchronizationProfile();
        profile->setBoolean(u"allowConcurrentWrite", true);
        profile->setBoolean(u"allowConcurrentRead", true);
        if (id_ == PackageId::cmkt) {
            sync->setDomainName(std::u16string(u"KOLVAET"));
            profile->enableTrace(false, true);
            profile->enableTrace(false);
            sync->enableTrace(false);
            sync->enableTrace(true, false);
        } else {
            profile->setDatabaseName(std::u16string(kolva::ZYR_KOLVAKOLVADB::kDatabaseName));
            sync->setDomainName(std::u16string(u"KOLVAET"));
            profile->enableTrace(false);
            sync->enableTrace(false);
            profile->setCacheSize(15360);
            profile->setMaxDbConnections(10);
        }
        // With no application object the database's binding is left untouched.
        if (const auto application = objectlayer::ZYRApplication::getInstance())
            db()->setApplication(application);
    }
    // Replay is switched off before the login is set, in both modes. The login-only mode then
    // stops after the server name, so host, port, protocol and URL suffix keep their values.
    void configureSynchronization(const SyncProfileValues& v) override {
        const auto sync = db()->getSynchronizationProfile();
        sync->setAsyncReplay(false);
        sync->setUser(v.user);
        sync->setPassword(v.password);
        // An absent server name is passed on here as an empty optional, whereas the full set-up
        // below skips it.
        if (v.loginOnly) {
            sync->setServerName(v.serverName);
            return;
        }
        // Host, port, protocol and URL suffix through the plain setters: they are the defaults that the server's
        // pushed synchronisation settings replace (the demo back end pushes its own synchronisation server).
        if (v.serverName)
            sync->add(u"qzHost", *v.serverName);
        // The struct's default of 0 means no port was given, and qzPort is then not added. The
        // properties take text, so 8080 goes in as "8080".
        if (v.port > 0)
            sync->add(u"qzPort", platform::u16(std::to_string(v.port)));
        sync->add(u"qzStreamType", v.protocol);
        if (!v.streamParameters.empty())
            sync->add(u"qzUrlSuffix", v.streamParameters);
        // Stays last: the values added above are defaults, and adding them after this call would
        // put them over the application's own.
        sync->applyPropertiesFromApplication();
    }
    void setAsyncReplay(bool on) override { db()->getSynchronizationProfile()->setAsyncReplay(on); }
    void allowSynchronizations(bool on) override {
        if (on)
            db()->enableSync();
        else
            db()->disableSync();
    }
    void closeConnections() override { db()->closeConnection(); }
    std::optional<KeptFailure> readProblem() override {
        // The pending-operation check reads the package's tables, as the subscription would; the package's classes
        // are bound to the database first, as the screens' reads need them from here on.
        try {
            (void)db()->delegate();
            (void)db()->hasPendingOperations();
            // Both results above are discarded, since only an exception counts as a problem: a
            // package with pending changes and one without give the same answer here.
            return std::nullopt;
        } catch (const std::exception& e) {
            // The exception object ends with this handler, so the failure goes back as a value.
            // Something thrown that is no std::exception is not caught and reaches the caller.
            return KeptFailure::of(e);
        }
    }
    void subscribe() override { db()->subscribe(); }
    // A present but empty text still counts as groups and is passed on; only nullopt selects the
    // call for the whole package.
    void synchronize(const std::optional<std::u16string>& groups) override {
        if (groups)
            db()->synchronize(groups);
        else
            db()->synchronize();
    }
    // The two packages' parameter classes are separate types, hence the two like branches. reset()
    // comes first so that the user is set on parameters already reset.
    void savePersonalizationUser(const std::u16string& user) override {
        if (id_ == PackageId::kolva) {
            auto p = kolva::ZYR_KOLVAPersonalizationParameters::getInstance();
            p->reset();
            p->setPK_USERID(user);
            p->save();
        } else {
            auto p = cmkt::ZYR_CMKTPersonalizationParameters::getInstance();
            p->reset();
            p->setPK_USERID(user);
            p->save();
        }
    }
    // A group the database does not know is passed over without an error, and the caller is not
    // told. The switch and the interval go into one save.
    void enableServerSync(const std::u16string& group, int interval) override {
        const auto g = db()->getSynchronizationGroup(group);
        if (!g)
            return;
        g->setEnableSIS(true);
        g->setInterval(interval);
        g->save();
    }
    // False is returned before anything is touched. An exception from the setter's save passes
    // through, so true means that the save returned.
    bool setSyncUser(const std::u16string& className, const std::u16string& user) override {
        const auto& setters = syncUserSetters();
        const auto it = setters.find(className);
        if (it == setters.end())
            return false;
        it->second(user);
        return true;
    }
    // Each reset is submitted on its own, so a failure at the second leaves the first recorded
    // although the exception loses the list. Repeating with unlessRecorded completes it: with the
    // head's reset already there, KOLVA returns just PDV_LDCTRL_RESET.
    std::vector<std::u16string> recordResetOperations(const std::u16string& user, ResetRecording recording) override {
        std::vector<std::u16string> done;
        // The reset of the load control of class Row for the user (its attribute `number` empty), unless it is
        // recorded and only a missing one is wanted. setNumber, unless nullptr, sets that number to the empty text.
        const auto reset = [&]<typename Row>(const char16_t* number, auto setNumber, void (Row::*operation)(),
                                             const char16_t* name) {
            if (recording == ResetRecording::unlessRecorded && resetRecorded<Row>(user, number))
                return;
            auto row = Row::getInstance();
            row->setUSERID(user);
            // The branch is dropped at compile time when setNumber is nullptr; under a plain if
            // the call through a null pointer type would not compile.
            if constexpr (!std::is_null_pointer_v<decltype(setNumber)>)
                ((*row).*setNumber)(u"");
            ((*row).*operation)();
            // The name is noted after the submission, so the list holds no operation whose
            // submission threw.
            row->submitPending();
            done.push_back(name);
        };
        if (id_ == PackageId::kolva) {
            using Head = kolva::ZYR_KOLVAPDV_HEAD_LDCTRL;
            using Pdv = kolva::ZYR_KOLVAPDV_LDCTRL;
            // Row is deduced from the member pointer of the operation, which is why no call names
            // the class as a template argument.
            reset(u"PDV_NUMBER", &Head::setPDV_NUMBER, &Head::PDV_HEAD_LDCTRL_RESET, u"PDV_HEAD_LDCTRL_RESET");
            reset(u"PDV_NUMBER", &Pdv::setPDV_NUMBER, &Pdv::PDV_LDCTRL_RESET, u"PDV_LDCTRL_RESET");
        } else {
            using Action = cmkt::ZYR_CMKTACTION_LDCTRL;
            using Lead = cmkt::ZYR_CMKTLEAD_LDCTRL;
            // With nullptr the row's number is not set, but the attribute name is still needed for
            // the check on an earlier reset.
            reset(u"ACTION_ID", nullptr, &Action::RESET_ACTION_LDCTRL, u"RESET_ACTION_LDCTRL");
            reset(u"LEAD_ID", nullptr, &Lead::RESET_LEAD_LDCTRL, u"RESET_LEAD_LDCTRL");
        }
        return done;
    }
    void registerCallbackHandler(const std::shared_ptr<objectlayer::ZYRCallbackHandler>& handler) override {
        db()->registerCallbackHandler(handler);
    }
    bool hasPendingOperations() override {
        // The count reads the package's classes, which are bound to the database first (the start-up's guard
        // counts before anything else has used them).
        (void)db()->delegate();
        return id_ == PackageId::kolva ? XoMBOController::KZ01hasPendingOperations() : db()->hasPendingOperations();
    }

  private:
    // Whether the user's reset of the load control of class Row is in the package: its row with the attribute
    // `number` empty (NULL or the empty text), counted by the database, not read.
    template <typename Row>
    static bool resetRecorded(const std::u16string& user, const char16_t* number) {
        using objectlayer::ZYRAttributeTest;
        // In SQL a comparison with NULL is not true, so the equality test alone would miss rows
        // whose number is NULL. A NULL or empty number matches; "123" does not.
        const auto empty =
            ZYRAttributeTest::isNull(number)->or_(ZYRAttributeTest::equal(number, platform::box(std::u16string())));
        auto query = objectlayer::ZYRQuery::getInstance();
        // The alternative is built first so that it stays grouped: USERID = user AND (number is
        // NULL OR number is empty). Ungrouped, another user's reset could match.
        query->setTestCriteria(ZYRAttributeTest::equal(u"USERID", platform::box(user))->and_(empty));
        return Row::getSize(query) > 0;
    }
    // The shared base type lets the methods above work without a branch on the package wherever
    // the two behave alike.
    std::shared_ptr<packages::PackageDatabase> db() const {
        if (id_ == PackageId::kolva)
            return kolva::ZYR_KOLVAKOLVADB::instance();
        return cmkt::ZYR_CMKTCMKTDB::instance();
    }
    PackageId id_;
};

// A local static exists from its first use, so links may also be fetched or installed while other
// static objects are being built.
std::mutex& linksMutex() {
    static std::mutex m;
    return m;
}
// Call it with linksMutex() held, as it gives out a reference to shared state. Both pointers start
// null, which packageLinks() reads as nothing installed.
PackageLinks& installedLinks() {
    static PackageLinks links;
    return links;
}

}  // namespace

// The result holds plain pointers to two static objects: callers do not own them, and they stay
// valid until the program's statics are destroyed.
PackageLinks realPackageLinks() {
    static RealLink kolvaLink(PackageId::kolva);
    static RealLink cmktLink(PackageId::cmkt);
    return PackageLinks{&kolvaLink, &cmktLink};
}

// A pair with one pointer missing is ignored as a whole, not mixed with a real link. The lock
// covers the copying of the pointers, not their later use, so a pair fetched earlier keeps
// pointing at the same links after a change.
PackageLinks packageLinks() {
    std::lock_guard<std::mutex> lock(linksMutex());
    if (installedLinks().kolva && installedLinks().cmkt)
        return installedLinks();
    return realPackageLinks();
}

// Copies pointers only, so the links must outlive this object and whatever pairs were fetched
// meanwhile.
ScopedPackageLinks::ScopedPackageLinks(PackageLinks links) {
    std::lock_guard<std::mutex> lock(linksMutex());
    previous_ = installedLinks();
    installedLinks() = links;
}

// Scopes must end in reverse order of their start. With A installed and then B, the end of B
// brings A back, and the end of A brings back the empty pair and so the real links.
ScopedPackageLinks::~ScopedPackageLinks() {
    std::lock_guard<std::mutex> lock(linksMutex());
    installedLinks() = previous_;
}

}  // namespace app
