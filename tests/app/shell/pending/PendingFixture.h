// Both package databases of a test's own (KOLVA from KolvaFixture, CMKT beside it in the same home, stand-in key
// sources), bound to the generated classes, with an application context (defaults, the synchronisation user
// "jgarcia"), an application object whose connection status the test sets, and the log and console lines
// captured. Rows are made as the server would have sent them (downloaded) and then changed, as a screen would.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "KolvaTestPackage.h"
#include "app/shell/AppContext.h"
#include "objectlayer/mbs/ZYRApplication.h"
#include "objectlayer/query/metadata/ZYRAttributeMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYREntityMetaDataRBS.h"
#include "objectlayer/trace/ZYRSystemLog.h"
#include "objectlayer/util/MBOLogger.h"
#include "packages/cmkt/ZYR_CMKTCMKTDB.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/text/Utf.h"

namespace app::testing {

using namespace objectlayer;

// An application object that answers a connection status.
class StatusApplication final : public ZYRApplication {
  public:
    bool connectionInfoConfigured() const override { return true; }
    std::optional<std::u16string> applicationDomainName() const override { return std::nullopt; }
    std::shared_ptr<ZYRApplicationSettings> applicationSettings() const override { return nullptr; }
    int32_t connectionStatus() const override { return status; }
    int32_t status = 103;
};

// Log and console lines, from any thread; `onLine` (optional) sees each line first, on the thread that wrote it.
class CapturedLines {
  public:
    CapturedLines() {
        MBOLogger::setSinkForTesting([this](const std::u16string& l) { take(l); });
        ZYRSystemLog::setSinkForTesting([this](const std::u16string& l) { take(l); });
    }
    ~CapturedLines() {
        MBOLogger::setSinkForTesting({});
        ZYRSystemLog::setSinkForTesting({});
    }
    CapturedLines(const CapturedLines&) = delete;
    CapturedLines& operator=(const CapturedLines&) = delete;

    std::vector<std::string> lines() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return lines_;
    }
    // The lines that contain the text, in order.
    std::vector<std::string> containing(const std::string& text) const {
        std::vector<std::string> out;
        for (const auto& l : lines())
            if (l.find(text) != std::string::npos)
                out.push_back(l);
        return out;
    }
    void clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        lines_.clear();
    }
    std::function<void(const std::string&)> onLine;

  private:
    void take(const std::u16string& line) {
        const std::string text = platform::u8(line);
        if (onLine)
            onLine(text);
        std::lock_guard<std::mutex> lock(mutex_);
        lines_.push_back(text);
    }
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

class PendingFixture : public kolva::testing::KolvaFixture {
  protected:
    void SetUp() override {
        kolva::testing::KolvaFixture::SetUp();
        platform::MainQueue::setMainThread();
        cmkt_->getConnectionProfile()->setFlushForTesting(false);
        cmkt_->getSynchronizationProfile()->setUser(u"alice");
        cmkt_->delegate()->setKeySources([this] { return ++nextServerId_; }, [this] { return ++nextLocalId_; });
        cmkt_->createDatabase();

        dir_ = home_.path() / "shell";
        std::filesystem::create_directories(dir_);
        std::ofstream(dir_ / "settings.json") << R"({"syncTemp_user": "jgarcia", "ldap_user": "jgarcia"})";
        defaults_ = std::make_unique<platform::UserDefaults>(dir_ / "defaults.json", dir_ / "settings.json");
        AppContext context;
        context.defaults = defaults_.get();
        context.settingsFile = dir_ / "settings.json";
        context.keychainFile = dir_ / "keychain.kc";
        scope_ = std::make_unique<ScopedAppContext>(std::move(context));
        previousApplication_ = ZYRApplication::install(application_);
        previousLevel_ = MBOLogger::level();
        MBOLogger::setLogLevel(5);
        lines_ = std::make_unique<CapturedLines>();
    }
    void TearDown() override {
        lines_.reset();
        MBOLogger::setLogLevel(previousLevel_);
        ZYRApplication::install(previousApplication_);
        scope_.reset();
        defaults_.reset();
        kolva::testing::KolvaFixture::TearDown();
    }

    // A row as the server sent it: `fill` sets its values; the row is written and then made a clean download
    // row (no pending change, no original state). The object read back is returned.
    template <class E>
    std::shared_ptr<E> downloaded(const std::function<void(E&)>& fill) {
        auto made = E::getInstance();
        fill(*made);
        made->ZYRAbstractEntityRBS::create();
        const auto meta = std::dynamic_pointer_cast<ZYREntityMetaDataRBS>(E::metaData());
        const std::u16string table = meta->table().value();
        const std::u16string key = platform::u16(std::to_string(made->surrogateKey()));
        const std::u16string where = u" where \"" + keyColumn<E>() + u"\" = " + key;
        execIn<E>(u"update \"" + table + u"\" set \"pending\" = 0, \"_pc\" = 'N', \"_rp\" = 0, \"_rc\" = 0" + where);
        execIn<E>(u"delete from \"" + table + u"_os\"" + where);
        auto found = std::dynamic_pointer_cast<E>(generated::find(E::info(), platform::box(made->surrogateKey())));
        EXPECT_TRUE(found) << platform::u8(table);
        return found;
    }
    // A change as the plain update records it (no named operation).
    template <class E>
    static void change(const std::shared_ptr<E>& row, const std::function<void(E&)>& set) {
        set(*row);
        static_cast<ZYRAbstractEntityRBS&>(*row).update(std::u16string());
    }
    // A row created on the device.
    template <class E>
    static std::shared_ptr<E> created(const std::function<void(E&)>& fill) {
        auto row = E::getInstance();
        fill(*row);
        row->ZYRAbstractEntityRBS::create();
        return row;
    }
    template <class E>
    static int32_t pendingRows() {
        const auto list = E::getPendingObjects();
        return list ? list->size() : 0;
    }

    std::unique_ptr<CapturedLines> lines_;
    std::shared_ptr<StatusApplication> application_ = std::make_shared<StatusApplication>();
    std::shared_ptr<cmkt::ZYR_CMKTCMKTDB> cmkt_ = std::make_shared<cmkt::ZYR_CMKTCMKTDB>(cmkt::ZYR_CMKTCMKTDB::Token{});

  private:
    template <class E>
    static std::u16string keyColumn() {
        const auto& attributes = E::metaData()->attributes();
        for (int32_t i = 0; i < attributes->size(); ++i) {
            const auto a = std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(attributes->objectAtIndex(i));
            if (a && a->name() == u"surrogateKey")
                return a->column().value();
        }
        ADD_FAILURE() << "no surrogate key";
        return u"";
    }
    // SQL on the database of the class's package.
    template <class E>
    void execIn(const std::u16string& sql) {
        const std::shared_ptr<ZYRAbstractDBRBS> db = E::info().package().database();
        const auto connection = db->getConnectionWrapper();
        const auto transaction = connection->beginTransaction();
        const auto statement = connection->prepareStatement(sql);
        statement->executeDelete(false);
        statement->close();
        transaction->commit();
        connection->releaseToPool();
    }

    std::filesystem::path dir_;
    std::unique_ptr<platform::UserDefaults> defaults_;
    std::unique_ptr<ScopedAppContext> scope_;
    std::shared_ptr<ZYRApplication> previousApplication_;
    int32_t previousLevel_ = 4;
    int64_t nextServerId_ = 5000;
    int64_t nextLocalId_ = 500;
};

}  // namespace app::testing
