// XoMBOController: the device's pending changes of the main package as a whole: whether anything waits to be sent,
// the submission of every pending root object in the fixed family order (creating the activity load-control rows
// that the server needs on the way), and the comparison of two entity objects attribute by attribute that the
// pending counters (XoOperaciones) use to find pending rows equal to their downloaded state.
//
// Class operations only. They read the package databases on the calling thread, which should be a background
// thread: the check and the submission read every pending table.
//
// Threads: submitPendingOperationForKZ01 and the total count of XoOperaciones never run at the same time, nor two
// of either (one process-wide lock, pendingWorkLock()): two submissions side by side would both find an activity
// without its load-control row and create two, and a count purging a row that a submission is sending would
// cancel a change on its way to the server. A second caller waits for the first.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace objectlayer {
class ZYRAbstractStructure;
class ZYRClassMetaDataRBS;
}  // namespace objectlayer

namespace app {

class XoMBOController {
  public:
    static constexpr char16_t kNotSent[] = u"Existen operaciones pendientes y no se han podido enviar";

    // YES when one of the classes of the main package that the shell submits has a pending row (the point of sale
    // and its head are not among them; the distributors' comments join once their family is generated). Failures
    // of the package pass to the caller.
    static bool KZ01hasPendingOperations();

    // Collects the roots of the pending rows (leads, points of sale, activities, distributors, alerts, tasks,
    // notices) and, when the application is connected (103) and the network check passes, submits each root that
    // is found and not waiting for its replay, in that family order; an open activity that was not created on the
    // device and has no load-control row gets one first. Otherwise logs kNotSent and submits nothing. Only the
    // creation of a load-control row is guarded (logged, the activity still submitted); any other failure passes
    // to the caller, the rows not yet submitted staying pending for the next attempt.
    static void submitPendingOperationForKZ01();

    // YES when a and b agree on every compared attribute of a's class: the stored attributes the class declares
    // (its model's attributes, foreign keys, the operation-record lengths and the surrogate key), not the object
    // layer's pending-state columns, not relationship lists, parent references or large texts and binaries. With
    // `absentIsEqual` an absent value on either side counts as equal; without it an absent value equals only an
    // absent one. NO when a or b is absent or b cannot answer a's attributes.
    static bool compareTwoMBOs(const std::shared_ptr<objectlayer::ZYRAbstractStructure>& a,
                               const std::shared_ptr<objectlayer::ZYRAbstractStructure>& b, bool absentIsEqual = true);

    // Attribute name to data-type name ("string?", "long", "TASK_COMMENTS*") of the attributes the class itself
    // declares (every attribute of its metadata but the object layer's pending-state ones); nullopt for no class.
    using PropertyTypes = std::map<std::u16string, std::u16string>;
    static std::optional<PropertyTypes> classPropsFor(const std::shared_ptr<objectlayer::ZYRClassMetaDataRBS>& klass);

    // The lock under which a submission and a total count run (see the header comment).
    static std::mutex& pendingWorkLock();
};

}  // namespace app
