// The de-duplication of points of sale. A long press in the list opens PVControllerMultiSelect in the detail pane;
// each point of sale then selected in the list joins it as a header card (five at most). "Deduplicar" sends the
// keys to the back end (DeduplicacionOp), which answers with the master and the keys to drop; those are deleted on
// the device (their head row removed locally, their load-control rows deleted and submitted) and the outcome is
// told by notification.
//
// Safety: only keys that were sent are ever deleted; an answer naming any other point of sale deletes none of them
// and says so in the log and to the user. The request goes over https to the back end's own address, on the
// shared URL session with its single-sign-on cookies.
//
// Threads: the screen on the main thread; the answer is read on the session's thread; the deletions run one after
// another on a thread of their own, and the outcome's notification is posted on the main queue once they are done.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/pdv/PVHeaderController.h"
#include "platform/notify/NotificationCenter.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Table.h"

namespace app {

class PVRootView;

namespace dedup {
inline constexpr char16_t kOk[] = u"notification_deduplicacion_ok";
inline constexpr char16_t kError[] = u"notification_deduplicacion_error";
inline constexpr char16_t kServerError[] = u"Error del servidor. Por favor, inténtelo en otro momento.";
inline constexpr char16_t kMasterLine[] = u"\nLos datos de cabecera del PdV maestro serán actualizados mañana";
inline constexpr char16_t kPath[] = u"/kolvaetweb/proxy/ActionServletPdv?action=deduplicar";
inline constexpr int kMaxSelected = 5;
inline constexpr std::int64_t kOverlayTag = 707000;

// What the answer means.
struct Outcome {
    bool success = false;
    std::u16string message;
    std::vector<std::u16string> toDelete;  // sent keys the answer names, in its order
    std::vector<std::u16string> refused;   // keys the answer names that were not sent
};
// Reads the service's answer (status, body, or a transport failure with its description) for the keys sent.
Outcome readAnswer(int status, bool responded, const std::string& body, const std::u16string& transportError,
                   const std::vector<std::u16string>& sent);
// The request body: {"pdvs": [keys]}, compact.
std::string requestBody(const std::vector<std::u16string>& keys);
// The service's address on the back end; empty without a server name.
std::string serviceUrl();
}  // namespace dedup

// What the deletion of one merged point of sale does on the device.
class PdvDedupStore {
  public:
    virtual ~PdvDedupStore() = default;
    // The head row deleted on the device, not submitted (the back end drops the merged points of sale itself);
    // false without one.
    virtual bool deleteHead(const std::u16string& key) = 0;
    // PDV_LDCRTL_DEL_CDB and PDV_HEAD_LDCTRL_DEL_CDB on the synchronisation user's load-control rows of the key,
    // each submitted; a missing row is skipped.
    virtual void deleteLoadControls(const std::u16string& key) = 0;
};
std::shared_ptr<PdvDedupStore> makeKolvaDedupStore();
std::shared_ptr<PdvDedupStore>& installedDedupStore();

// The request and its answer.
class DeduplicacionOp : public std::enable_shared_from_this<DeduplicacionOp> {
  public:
    explicit DeduplicacionOp(std::shared_ptr<PdvDedupStore> store = nullptr);
    void setListaCodigosPdV(std::vector<std::u16string> keys) { keys_ = std::move(keys); }
    // Sends the request; the outcome arrives as "notification_deduplicacion_ok" or "_error" on the main queue.
    void start();
    // Deletes the merged point of sale on the device (any thread); a failure is logged.
    void deletePdv(const std::u16string& key);

  private:
    void finish(const dedup::Outcome& outcome);
    std::vector<std::u16string> keys_;
    std::shared_ptr<PdvDedupStore> store_;
};

// What the selection screen asks of the list.
class PVControllerMultiSelectDelegate {
  public:
    virtual ~PVControllerMultiSelectDelegate() = default;
    virtual void exitEditMode() = 0;
    virtual void completeReloadTableView() = 0;
    virtual void resetDetailView() = 0;
};

class PVControllerMultiSelect : public ui::Screen, public ui::TableSource {
  public:
    static constexpr char16_t kClassName[] = u"PVControllerMultiSelect";
    static constexpr double kRowHeight = 270;

    // initConfigWithPdV:
    explicit PVControllerMultiSelect(std::u16string firstKey, std::shared_ptr<PdvDedupStore> store = nullptr);
    static void registerClass();
    std::u16string className() const override { return kClassName; }
    std::u16string title() const override;
    const ui::TableSource* tableSource() const override { return this; }
    void setDelegate(PVControllerMultiSelectDelegate* d) { delegate_ = d; }
    // A delegate the screen keeps for its whole life.
    void adoptDelegate(std::unique_ptr<PVControllerMultiSelectDelegate> d) {
        owned_ = std::move(d);
        delegate_ = owned_.get();
    }

    void viewWillAppear() override;
    void viewDidDisappear() override;

    const std::vector<std::shared_ptr<PVHeaderController>>& listaDeHeaders() const { return headers_; }
    std::vector<std::u16string> keys() const;
    // The waiting overlay's text while a request is in flight.
    const std::optional<std::u16string>& waitingText() const { return waiting_; }

    // Intents.
    void btnVolverPressed();
    void btnDeduplicarPressed();

    int numberOfRows(int) const override { return static_cast<int>(headers_.size()); }
    ui::CellModel cell(ui::IndexPath path) const override;
    std::optional<double> rowHeight(ui::IndexPath) const override { return kRowHeight; }

  private:
    void addingPdV(const platform::Notification& n);
    void removingPdV(const platform::Notification& n);
    void onDeduplicacion(const platform::Notification& n, bool success);
    std::shared_ptr<PVHeaderController> makeHeader(const std::u16string& key) const;

    std::u16string firstKey_;
    std::shared_ptr<PdvDedupStore> store_;
    std::unique_ptr<PVControllerMultiSelectDelegate> owned_;
    PVControllerMultiSelectDelegate* delegate_ = nullptr;  // the list (or owned_)
    std::vector<std::shared_ptr<PVHeaderController>> headers_;
    std::vector<platform::ScopedObserver> observers_;
    std::optional<std::u16string> waiting_;
};

// Registers the selection screen with the list's long press.
void registerDeduplication();

}  // namespace app
