// A device whose disk fills while the application runs: the first start runs with room, then the package
// databases' page writes fail as on a full file system (ENOSPC, through the engine's file hook). The manual
// synchronisation that fails then says, by its status line, that the device has no room left (not "Se ha producido
// un error al sincronizar").
#include <gtest/gtest.h>

#include <QtCore/QTimer>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "app/e2e/DemoAppFixture.h"
#include "app/main/AppMain.h"
#include "app/shell/NoRoom.h"
#include "app/shell/XoSincronizacion.h"
#include "app/shell/qt/SupportViews.h"
#include "engine/core/db/CVDatabase.h"
#include "engine/core/storage/CVDbFile.h"
#include "engine/core/storage/CVDbFormat.h"
#include "platform/text/Utf.h"
#include "platform/ui/qt/QtAlertPresenter.h"
#include "platform/ui/qt/QtTestApp.h"

namespace app {
// A namespace of its own: the screens' end-to-end tests share one program.
namespace full_disk_end_to_end {
namespace {

using ui::qt::testing::processUntil;

constexpr testsupport::SyncDate kDay{2026, 7, 15};

// Whether the device's disk is full now.
std::atomic<bool> gDiskFull{false};

// A database file on a disk that is full: every write of a page and every growth fails with ENOSPC (the files keep
// free pages that a real file system would let small changes reuse: failing every write makes the want of room
// certain), while reads and the header go on.
class FillingDiskFile final : public CVForwardingDbFile {
  public:
    using CVForwardingDbFile::CVForwardingDbFile;
    bool WritePage(uint32_t physical, const uint8_t* buffer) override {
        const uint64_t offset = cvPhysicalOffset(physical, PageSize());
        return needsRoom(offset, PageSize()) ? full(offset, PageSize()) : inner()->WritePage(physical, buffer);
    }
    bool WritePages(uint32_t first, const uint8_t* const* buffers, uint32_t count) override {
        const uint64_t offset = cvPhysicalOffset(first, PageSize());
        const uint64_t length = static_cast<uint64_t>(count) * PageSize();
        return needsRoom(offset, length) ? full(offset, length) : inner()->WritePages(first, buffers, count);
    }
    bool Extend(uint32_t pages) override {
        const uint64_t to = static_cast<uint64_t>(pages) * PageSize();
        return to > inner()->Size() && gDiskFull ? full(inner()->Size(), to - inner()->Size()) : inner()->Extend(pages);
    }

  private:
    static bool needsRoom(uint64_t, uint64_t) { return gDiskFull; }
    static bool full(uint64_t offset, uint64_t length) {
        cvReportFileError(20, ENOSPC, offset, length);
        return false;
    }
};

class FullDiskEndToEnd : public testing::DemoAppTest {
  protected:
    void SetUp() override {
        useDemoHome("full-disk");
        gDiskFull = false;
        cvDbSetTestFileWrapper(
            [](std::unique_ptr<CVDbFile> file) { return std::make_unique<FillingDiskFile>(std::move(file)); });
    }
    void TearDown() override {
        testing::DemoAppTest::TearDown();
        cvDbSetTestFileWrapper(nullptr);
        gDiskFull = false;
    }
    static void fillTheDisk() { gDiskFull = true; }
    static void freeTheDisk() { gDiskFull = false; }
};

TEST_F(FullDiskEndToEnd, TheSynchronisationSaysTheDeviceHasNoRoom) {
    auto backend = startBackend(kDay);
    ASSERT_EQ(importBackendSettings(*backend), "");
    AppOptions options;
    options.today = AppOptions::Day{kDay.year, kDay.month, kDay.day};
    KolvaetApp app(options);
    app.start();
    ASSERT_TRUE(reachesSplitView(app)) << "the first start did not reach the split view";
    testing::settle();

    // The disk full: the manual synchronisation, by its taps, says on its status line that the device has no room.
    fillTheDisk();
    std::vector<QString> statuses;
    std::shared_ptr<XoSincronizacion> sync;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (const auto& modal : app.window().navigator().modals())
            if (auto* sheet = dynamic_cast<shellqt::ManualSyncWidget*>(app.window().navigator().viewFor(modal))) {
                sync = std::dynamic_pointer_cast<XoSincronizacion>(modal);
                if (statuses.empty() || statuses.back() != sheet->statusLabel()->text())
                    statuses.push_back(sheet->statusLabel()->text());
            }
    });
    watch.start(10);
    synchronize(app);
    watch.stop();
    ASSERT_TRUE(sync) << "no synchronisation sheet";
    // What the sheet said last (its last change may come after the run's end).
    const auto last = [&] { return sync->statusText(); };
    EXPECT_TRUE(processUntil(
        [&] {
            return last() == kNoRoomToSync || last() == manual_sync::kErrorSincronizar ||
                   last() == manual_sync::kCompletada;
        },
        10));
    EXPECT_EQ(platform::u8(last()), platform::u8(kNoRoomToSync))
        << "the sheet said: " << QStringList(statuses.begin(), statuses.end()).join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(std::find(statuses.begin(), statuses.end(),
                        QString::fromStdU16String(manual_sync::kErrorSincronizar)),
              statuses.end());
}

}  // namespace
}  // namespace full_disk_end_to_end
}  // namespace app
