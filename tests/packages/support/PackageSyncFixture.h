// A package database fixture with the loopback synchronisation server in front of it: the server knows the given
// tables as the created file holds them (describeTables), and the database's synchronisation profile points at it
// over http as "alice"/"s3cret", uncompressed. The fixture is a template over the package database fixture
// (PackageDatabaseFixture or PackageFixture of ZYR_KOLVAKOLVADB, ZYR_CMKTCMKTDB); a test class names its tables in
// its default constructor and keeps only the row builders and checks of its own.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "objectlayer/util/ZYRExceptions.h"
#include "platform/text/Utf.h"
#include "support/syncserver/SyncTestServer.h"

namespace packagetest {

template <class DatabaseFixture>
class PackageSyncFixture : public DatabaseFixture {
  protected:
    // Rows per table.
    using TableRows = std::map<std::string, std::vector<testsupport::SyncRow>>;
    // Rows per group, then per table.
    using Download = std::map<std::string, TableRows>;

    explicit PackageSyncFixture(std::vector<std::string> tables) : tableNames_(std::move(tables)) {}

    void SetUp() override {
        DatabaseFixture::SetUp();
        tables_ = describedTables();
        server_ = std::make_unique<testsupport::SyncTestServer>(testsupport::SyncTestServer::Transport::http, tables_);
        const auto sync = this->db_->getSynchronizationProfile();
        sync->setServerName(u"127.0.0.1");
        sync->setPortNumber(server_->port());
        sync->setNetworkProtocol(u"http");
        sync->setUser(u"alice");
        sync->setPassword(u"s3cret");
        sync->setZlibCompression(false);
    }
    void TearDown() override {
        if (server_)
            server_->stop();
        DatabaseFixture::TearDown();
    }

    const testsupport::SyncTableSchema& table(const std::string& name) const {
        for (const testsupport::SyncTableSchema& t : tables_) {
            if (t.name == name)
                return t;
        }
        throw std::invalid_argument("no table " + name);
    }
    // A downloaded row: the named values, the replicated-row columns of a clean row, NULL elsewhere.
    testsupport::SyncRow row(const std::string& name,
                             const std::map<std::string, testsupport::SyncValue>& values) const {
        using testsupport::SyncDecimal;
        const std::map<std::string, testsupport::SyncValue> clean = {{"pending", int64_t{0}},
                                                                     {"_pc", std::string("N")},
                                                                     {"_rp", SyncDecimal{"0"}},
                                                                     {"_rf", SyncDecimal{"0"}},
                                                                     {"_rc", SyncDecimal{"0"}},
                                                                     {"_ds", int64_t{0}},
                                                                     {"cvpOperation_length", SyncDecimal{"0"}},
                                                                     {"cvpOperationLobs_length", SyncDecimal{"0"}}};
        testsupport::SyncRow out;
        for (const auto& column : table(name).columns) {
            if (const auto it = values.find(column.name); it != values.end())
                out.push_back(it->second);
            else if (const auto c = clean.find(column.name); c != clean.end())
                out.push_back(c->second);
            else
                out.emplace_back(std::monostate{});
        }
        return out;
    }
    // The next synchronisation downloads these rows (as upserts); nothing for a group or table not named.
    void download(Download rows) {
        testsupport::SyncPlan plan;
        for (auto& [group, tables] : rows) {
            for (auto& [name, list] : tables) {
                for (testsupport::SyncRow& r : list)
                    plan.download[group][name].push_back({testsupport::SyncDownloadOp::upsert, std::move(r), 0, {}});
            }
        }
        server_->setPlan(plan);
    }
    void download(const std::string& group, TableRows rows) {
        Download plan;
        if (!rows.empty())
            plan.emplace(group, std::move(rows));
        download(std::move(plan));
    }
    // Synchronises the groups (comma-separated); a failure names them, the reason and the server's refusals.
    void synchronize(const std::u16string& groups) {
        try {
            this->db_->synchronize(groups);
        } catch (const platform::Exception& error) {
            std::string refused;
            for (const std::string& r : server_->refusals())
                refused += r + "\n";
            FAIL() << platform::u8(groups) << ": " << platform::u8(error.reason().value_or(u"")) << "\n" << refused;
        }
    }
    void synchronize(const std::string& groups) { synchronize(platform::u16(groups)); }
    // The value of a column of an uploaded row, as the server writes it.
    std::string valueOf(const testsupport::SyncUploadedRow& uploaded, const std::string& column) const {
        const testsupport::SyncTableSchema& t = table(uploaded.table);
        for (std::size_t c = 0; c < t.columns.size(); ++c) {
            if (t.columns[c].name == column && c < uploaded.row.size())
                return testsupport::syncValueText(uploaded.row[c]);
        }
        return "(no column)";
    }
    // Runs a step of the test; a failure names the step, its reason and, for a persistence error, its causes.
    static void step(const char* name, const std::function<void()>& run) {
        try {
            run();
        } catch (const objectlayer::ZYRPersistenceException& error) {
            std::string causes;
            for (std::exception_ptr cause = error.cause(); cause;) {
                causes += " <- " + platform::u8(objectlayer::ZYRBaseException::reasonOf(cause).value_or(u"?"));
                try {
                    std::rethrow_exception(cause);
                } catch (const objectlayer::ZYRBaseException& inner) {
                    cause = inner.cause();
                } catch (...) {
                    cause = nullptr;
                }
            }
            ADD_FAILURE() << name << ": " << error.errorCode() << " " << platform::u8(error.reason().value_or(u""))
                          << causes;
        } catch (const platform::Exception& error) {
            ADD_FAILURE() << name << ": " << platform::u8(error.name()) << ": "
                          << platform::u8(error.reason().value_or(u""));
        }
    }

    std::vector<testsupport::SyncTableSchema> tables_;
    std::unique_ptr<testsupport::SyncTestServer> server_;

  private:
    // The tables as the created file's catalogue gives them. Every test's file is made by the same statements (the
    // name of the template file stands for them), so the whole catalogue is described once per program and each
    // test takes its tables from that description.
    std::vector<testsupport::SyncTableSchema> describedTables() {
        static std::map<std::string, std::vector<testsupport::SyncTableSchema>> described;  // every table, by file
        const std::string key = this->templateFile().string();
        auto found = described.find(key);
        if (found == described.end())
            found = described.emplace(key, this->describeTables({})).first;
        if (tableNames_.empty())
            return found->second;
        std::vector<testsupport::SyncTableSchema> wanted;
        for (const std::string& name : tableNames_) {
            const auto table = std::find_if(found->second.begin(), found->second.end(),
                                            [&](const testsupport::SyncTableSchema& t) { return t.name == name; });
            if (table == found->second.end())
                throw std::invalid_argument("the package database has no table \"" + name + "\"");
            wanted.push_back(*table);
        }
        return wanted;
    }

    std::vector<std::string> tableNames_;
};

}  // namespace packagetest
