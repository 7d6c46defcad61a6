// TaskCloseFollowUp: what becomes of a task's close after its sheet has gone. The close travels with the next
// synchronisation and the back end may refuse it then (the package puts the task back as it was, open). At the end
// of each synchronisation ("kFIN_SINCRONIZACION") the follow-up looks at the closes sent and at the tasks whose
// survey responses are held (tasks::followUpCloses): a close taken sends the task's held answers; a refused one
// keeps them and has the task list read again ("TASK_RECEIVE"), so the task is back in it with its state.
//
// Threads: main thread (the notification is delivered there).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/actions/TaskNoticeData.h"
#include "platform/notify/NotificationCenter.h"

namespace app {

class TaskCloseFollowUp {
  public:
    static constexpr char16_t kSynchronisationEnded[] = u"kFIN_SINCRONIZACION";

    // Reads and records through `data` (the installed one when null, looked up at each follow-up).
    explicit TaskCloseFollowUp(std::shared_ptr<TaskNoticeData> data = nullptr);

    // Follows up at the end of each synchronisation posted on the centre (one centre at a time).
    void observe(platform::NotificationCenter& center);
    // A close went out from a sheet.
    void closeSent(const std::u16string& taskId);
    // The follow-up itself; a failure to read or record is logged and tried again at the next end.
    void synchronisationEnded();
    // The closes sent whose outcome has not come yet.
    const std::vector<std::u16string>& waiting() const { return sent_; }

  private:
    std::shared_ptr<TaskNoticeData> data_;
    std::vector<std::u16string> sent_;
    platform::NotificationCenter* center_ = nullptr;
    platform::ScopedObserver ended_;
};

}  // namespace app
