// A temporary home for the shell's controllers: its own user defaults, settings file and keychain, a fake
// navigator and alert presenter, installed as the process's AppContext for the test.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "app/shell/AppContext.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/files/ApplicationHome.h"
#include "platform/files/FileSystem.h"
#include "platform/text/Utf.h"
#include "platform/ui/fake/FakeAlertPresenter.h"
#include "platform/ui/fake/FakeNavigator.h"

namespace app::testing {

namespace fs = std::filesystem;

class ShellTest : public ::testing::Test {
  protected:
    void SetUp() override { install(BuildVariant::ofThisBuild()); }
    void TearDown() override {
        scope_.reset();
        defaults_.reset();
        fs::remove_all(dir_);
        ::unsetenv("KOLVAET_HOME");
        platform::ApplicationHome::reset();
    }

    // (Re)installs a context for the variant over a fresh home, unless `keepHome`.
    void install(BuildVariant variant, bool keepHome = false) {
        scope_.reset();
        defaults_.reset();
        if (!keepHome) {
            const char* base = std::getenv("KOLVAET_TEST_TMP");
            fs::path root = base != nullptr && *base != '\0' ? fs::path(base) : fs::temp_directory_path();
            const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
            std::string name = std::string(info->test_suite_name()) + "-" + info->name();
            for (auto& c : name) {
                if (c == '/')
                    c = '_';
            }
            dir_ = root / ("shell-" + name + "-" + std::to_string(::getpid()));
            fs::remove_all(dir_);
            fs::create_directories(dir_);
            // The platform's own stores (the data vault's keychain) live in this home too.
            ::setenv("KOLVAET_HOME", (dir_ / "home").c_str(), 1);
            platform::ApplicationHome::reset();
        }
        defaults_ = std::make_unique<platform::UserDefaults>(dir_ / "defaults.json", dir_ / "settings.json",
                                                             files_ != nullptr ? *files_ : platform::FileSystem::real());
        AppContext c;
        c.variant = std::move(variant);
        c.defaults = defaults_.get();
        c.navigator = &navigator_;
        c.alerts = &alerts_;
        c.settingsFile = dir_ / "settings.json";
        c.keychainFile = dir_ / "keychain.kc";
        c.bundleJson = bundle_;
        c.bundleMissing = bundleMissing_;
        scope_ = std::make_unique<ScopedAppContext>(std::move(c));
    }

    void writeFile(const fs::path& path, const std::string& text) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
    }
    std::string readFile(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Writes the user's settings file and lets the defaults read it.
    void writeSettings(const std::string& json) {
        writeFile(dir_ / "settings.json", json);
        (void)defaults_->reloadSettings();
    }
    platform::UserDefaults& defaults() { return *defaults_; }

    static void pump(double seconds) { platform::MainQueue::runFor(platform::Interval(seconds)); }

    fs::path dir_;
    std::string bundle_;
    bool bundleMissing_ = false;
    // The file system the user defaults write through (the real one when null); set before SetUp.
    platform::FileSystem* files_ = nullptr;
    std::unique_ptr<platform::UserDefaults> defaults_;
    ui::fake::FakeNavigator navigator_;
    ui::fake::FakeAlertPresenter alerts_;
    std::unique_ptr<ScopedAppContext> scope_;
};

inline BuildVariant variantWith(std::u16string mode, std::u16string environment = u"DEBUG",
                                std::u16string model = u"UI") {
    BuildVariant v = BuildVariant::ofThisBuild();
    v.companyMode = std::move(mode);
    v.environment = std::move(environment);
    v.model = std::move(model);
    return v;
}

}  // namespace app::testing
