// A temporary application home, a database profile whose file lies in it, and a database manager; helpers that
// run SQL through the manager's connection of the calling thread and read the SQL trace file back.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "engine/api/CVApi.h"
#include "objectlayer/db/ZYRConnectionProfile.h"
#include "objectlayer/db/ZYRResultSetWrapper.h"
#include "objectlayer/db/ZYRStatementWrapper.h"
#include "objectlayer/db/zyr_qk_db_ConnectionWrapperImpl.h"
#include "objectlayer/db/zyr_qk_db_DatabaseManagerImpl.h"
#include "objectlayer/trace/TraceTestSupport.h"
#include "objectlayer/db/WrapperTestSupport.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "objectlayer/util/ZYRReadWriteLock.h"
#include "platform/text/Utf.h"

namespace objectlayer::dbtest {

inline std::shared_ptr<ZYRConnectionProfile> newProfile(const std::u16string& name, int32_t maxConnections = 4) {
    auto profile = ZYRConnectionProfile::getInstance();
    profile->setDatabaseName(name);
    profile->setString(u"packageName", name);
    profile->setMaxDbConnections(maxConnections);
    return profile;
}

class DbTest : public ::testing::Test {
  protected:
    using Wrapper = zyr_qk_db_ConnectionWrapperImpl;

    std::shared_ptr<Wrapper> connect() { return std::static_pointer_cast<Wrapper>(manager_->getConnection(profile_)); }

    // Runs statements on the calling thread's connection and commits them.
    void exec(std::initializer_list<const char16_t*> statements) {
        auto cw = connect();
        for (const char16_t* sql : statements)
            cw->executeNonQuery(sql);
        ASSERT_TRUE(cw->commit());
        cw->releaseToPool();
    }

    // The first column of every row, as text.
    std::vector<std::u16string> column(const std::u16string& sql) {
        return dbtest::firstColumn(connect(), sql);
    }

    // Switches the SQL trace on for the profile (the file lies in the temporary home's caches folder).
    void traceOn(bool withPayload = false) { profile_->enableTrace(true, withPayload); }
    std::string traceText() const {
        const auto file = profile_->item(u"traceFile");
        if (!file)
            return {};
        std::ifstream in(platform::u8(*file));
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    int32_t lockHolders() const {
        return std::dynamic_pointer_cast<ZYRReadWriteLockBase>(manager_->rwlock())->holderCount();
    }

    testing::TempHome home_;
    std::shared_ptr<ZYRConnectionProfile> profile_ = newProfile(u"T");
    std::shared_ptr<zyr_qk_db_DatabaseManagerImpl> manager_ = zyr_qk_db_DatabaseManagerImpl::getInstance();
};

}  // namespace objectlayer::dbtest
