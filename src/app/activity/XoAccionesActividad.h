// XoAccionesActividad: the actions popover of a planned activity in the agenda. It names the partner, shows the
// account and the type, offers the actions the activity allows (its partner, its detail or online page,
// cancelling its planning or deleting a device-made activity, changing its duration) and sizes itself for them.
// It acts through its delegate, the agenda; only a new duration changes the activity, and that change is
// recorded by the delegate.
//
// Threads: main thread only.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/core/Date.h"
#include "platform/time/TimeZone.h"

namespace app {

// What the popover needs to know of its activity.
struct PopoverActivity {
    std::u16string id;
    std::u16string type;
    std::u16string category;  // ACTVT_CAT
    std::u16string bpNumber;
    std::u16string bpRole;
    std::u16string bpName;                   // the item's "BP_NAME"; empty when it has none
    std::optional<std::u16string> typeText;  // the type row's description
    bool closed = false;                     // a closed activity rather than an open one
    bool hasPartnerDetail = false;
    bool hasOnlineDetail = false;
    bool mayModify = false;
    bool partnerDeleted = false;  // the point of sale's header awaits its deletion
    bool created = false;         // its last recorded operation is its creation on the device
    std::optional<platform::Date> dateIni, dateFin, timeIni, timeFin;
};

class XoAccionesActividadDelegado {
  public:
    virtual ~XoAccionesActividadDelegado() = default;
    virtual void navigateToActivity(const PopoverActivity& a, bool fromActivities) = 0;
    virtual void deletePlanification(const PopoverActivity& a) = 0;
    virtual void navigateToPDV(const PopoverActivity& a) = 0;
    virtual void navigateToDIST(const PopoverActivity& a) = 0;
    // The online detail page of the activity's type.
    virtual void openOnlineDetail(const PopoverActivity& a) = 0;
    virtual void changeSizeToSelectedView(double height) = 0;
    // The new end chosen in the picker, to be recorded.
    virtual void changeEnd(const PopoverActivity& a, platform::Date newEnd) = 0;
};

class XoAccionesActividad {
  public:
    enum class Button { information, onlineDetail, activity, deleteActivity, cancelPlanning, changeDuration };
    struct Row {
        std::u16string title;  // "Cuenta" or "Tipo"
        std::u16string value;
    };

    static constexpr double kWidth = 320;
    static constexpr double kPickerHeight = 250;
    static constexpr double kMinimumDurationSeconds = 1200;

    XoAccionesActividad(PopoverActivity activity, const platform::TimeZone& zone);

    void setDelegate(XoAccionesActividadDelegado* d) { delegate_ = d; }
    const PopoverActivity& activity() const { return activity_; }

    std::u16string headerTitle() const;  // the partner's name, or "Acciones"
    const std::vector<Row>& rows() const { return rows_; }
    const std::vector<Button>& buttons() const { return buttons_; }
    static std::u16string buttonTitle(Button b);
    // Content height: 45 per button, 40 per row and 55 for the header; the picker adds its own height.
    double contentHeight() const;
    bool pickerShown() const { return pickerShown_; }
    // The picker's earliest end: the start plus twenty minutes.
    std::optional<platform::Date> pickerMinimum() const;

    // An "Error" alert to show instead of acting (its message and button), cleared by the next tap.
    struct Alert {
        std::u16string message;
        std::u16string button;
    };
    const std::optional<Alert>& alert() const { return alert_; }

    // A button tapped. "Eliminar Actividad" asks first (questionPending()); the rest act at once.
    void tap(Button b);
    // The question before deleting a device-made activity; answerDelete() gives its answer.
    bool questionPending() const { return questionPending_; }
    void answerDelete(bool accept);
    // A new end picked (bounded below by pickerMinimum()).
    void pickEnd(platform::Date end);

    // A block's height for the times of day of an activity: 7 points per 5 minutes, over midnight when the end is
    // earlier.
    static double heightFor(platform::Date timeIni, platform::Date timeFin);

  private:
    PopoverActivity activity_;
    platform::TimeZone zone_;
    XoAccionesActividadDelegado* delegate_ = nullptr;
    std::vector<Row> rows_;
    std::vector<Button> buttons_;
    bool pickerShown_ = false;
    bool questionPending_ = false;
    std::optional<Alert> alert_;
};

}  // namespace app
