/*
 * Builds the trace document as a tree of transaction, steps and requests and writes it out as XML
 * from the top down. Creating a transaction stores a new root context in the shared settings and
 * resets the counters; a step created afterwards derives its name, id and flags from those
 * settings, so the order matters. Writing works on copies of the lists and attributes taken under
 * each object's mutex, so a parent's lock is not held while its children write. User-action times
 * live outside the steps, in one process-wide text.
 */
#include "objectlayer/trace/e2e/ZYRE2ETraceStep.h"

#include "objectlayer/trace/ZYRSystemLog.h"
#include "objectlayer/trace/e2e/ZYRE2ETraceSettings.h"
#include "platform/core/Format.h"

namespace objectlayer {

namespace {

// An absent text means no action since createStep last ran; otherwise it holds time stamps, each
// followed by a blank.
struct UserActions {
    platform::Mutex mutex;
    std::optional<std::u16string> times KOLVAET_GUARDED_BY(mutex);
};

UserActions& userActions() {
    static UserActions actions;
    return actions;
}

// Changes ASCII letters alone and does not depend on the locale; here it turns the flags "0a89"
// into "0A89".
std::u16string upper(std::u16string text) {
    for (char16_t& c : text) {
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - u'a' + u'A');
    }
    return text;
}

// Without a root context the result is empty, and a step numbered 1 then gets the id "-1".
std::u16string rootContextHex() {
    auto root = ZYRE2ETraceSettings::sharedManager().RootContext();
    return root ? QOR_ExtendedPassport::hexString(*root) : std::u16string();
}

}  // namespace

// Reads the step count but does not advance it: whoever creates steps must call incrementStep
// first, or two steps get the same name and id. The flags are fixed here, so a later change of
// level does not alter an existing step.
ZYRE2ETraceStep::ZYRE2ETraceStep() {
    auto& settings = ZYRE2ETraceSettings::sharedManager();
    uint32_t number = settings.StepCount();
    platform::MutexLock lock(mutex_);
    attributes_.set(u"name", platform::format(u"Step-%lu", number));
    attributes_.set(u"id", platform::format(u"%@-%lu", rootContextHex(), number));
    attributes_.set(u"time", ZYRE2ETimestamp::stringTimestamp());
    attributes_.set(u"traceflags", upper(settings.TraceFlagsAsString()));
}

std::shared_ptr<ZYRE2ETraceStep> ZYRE2ETraceStep::createStep() {
    auto step = std::make_shared<ZYRE2ETraceStep>();
    auto& actions = userActions();
    platform::MutexLock lock(actions.mutex);
    // Drops actions recorded before this step. Constructing a step directly, without createStep,
    // does not clear them.
    actions.times.reset();
    return step;
}

std::u16string ZYRE2ETraceStep::getXML() {
    auto requests = Messages();
    // Returning here also leaves out the user-action times, since they are written inside the
    // step's element.
    if (requests.empty()) {
        ZYRSystemLog::write(u"Transaction Step does not contain any requests");
        return {};
    }
    std::u16string start = u"<TransactionStep" + StepAttributes().xml() + u" reqType=\"http\">\r\n";
    // The system log receives the opening and closing tags from here, not the requests or the
    // click times in between.
    ZYRSystemLog::write(start);
    std::u16string out = start;
    for (const auto& request : requests)
        out += request->getXML();
    // The times are read when the XML is written, not when the step was created, so creating
    // another step first would clear them.
    if (auto times = userActionTimes())
        out += u"<click_leftButton_timestamps>" + e2exml::escapeText(*times) + u"</click_leftButton_timestamps>\r\n";
    std::u16string end = u"</TransactionStep>\r\n";
    ZYRSystemLog::write(end);
    return out + end;
}

void ZYRE2ETraceStep::addUIAction() {
    // The stamp is taken before the lock, which keeps the locked part down to the append.
    std::u16string time = ZYRE2ETimestamp::stringTimestamp() + u" ";
    auto& actions = userActions();
    platform::MutexLock lock(actions.mutex);
    if (actions.times)
        *actions.times += time;
    else
        actions.times = time;
}

std::optional<std::u16string> ZYRE2ETraceStep::userActionTimes() {
    auto& actions = userActions();
    platform::MutexLock lock(actions.mutex);
    return actions.times;
}

// Hands out a copy; changes to it take effect once they are given back through setStepAttributes.
ZYRE2EAttributes ZYRE2ETraceStep::StepAttributes() const {
    platform::MutexLock lock(mutex_);
    return attributes_;
}
void ZYRE2ETraceStep::setStepAttributes(ZYRE2EAttributes attributes) {
    platform::MutexLock lock(mutex_);
    attributes_ = std::move(attributes);
}
std::vector<std::shared_ptr<ZYRE2ETraceRequest>> ZYRE2ETraceStep::Messages() const {
    platform::MutexLock lock(mutex_);
    return messages_;
}
void ZYRE2ETraceStep::addMessage(std::shared_ptr<ZYRE2ETraceRequest> request) {
    platform::MutexLock lock(mutex_);
    messages_.push_back(std::move(request));
}
std::shared_ptr<PerformanceCounter> ZYRE2ETraceStep::perfCounter() const {
    platform::MutexLock lock(mutex_);
    return counter_;
}
void ZYRE2ETraceStep::setPerfCounter(std::shared_ptr<PerformanceCounter> counter) {
    platform::MutexLock lock(mutex_);
    counter_ = std::move(counter);
}
// The check and the creation share one lock, so two threads asking at once get the same counter.
// perfCounter, in contrast, gives null until one exists.
std::shared_ptr<PerformanceCounter> ZYRE2ETraceStep::perfmCounter() {
    platform::MutexLock lock(mutex_);
    if (!counter_)
        counter_ = PerformanceCounter::create();
    return counter_;
}

std::shared_ptr<ZYRE2ETraceTransaction> ZYRE2ETraceTransaction::createTransaction() {
    return createTransactionWithName(std::nullopt, std::nullopt);
}

std::shared_ptr<ZYRE2ETraceTransaction> ZYRE2ETraceTransaction::createTransactionWithName(
    const std::optional<std::u16string>& name, const std::optional<std::u16string>& clientHost) {
    auto& settings = ZYRE2ETraceSettings::sharedManager();
    auto root = QOR_ExtendedPassport::getuuidAsData();
    // The same bytes go into the settings here and, as hex, into the transaction's id below, which
    // is why the ids of its steps begin with the transaction's id.
    settings.setRootContext(root);
    // Numbering restarts for each transaction: with one increment before the first step, that step
    // is "Step-1".
    settings.resetRequest();
    settings.resetStep();

    auto transaction = std::make_shared<ZYRE2ETraceTransaction>();
    // An empty name or host is treated like an absent one and gets the default.
    std::u16string trName = name && !name->empty() ? *name : std::u16string(kDefaultName);
    std::u16string host = clientHost && !clientHost->empty() ? *clientHost : std::u16string(kDefaultClientHost);
    std::u16string id = QOR_ExtendedPassport::hexString(root);
    // No other thread can know this object yet; the lock keeps the rule that the guarded fields
    // are touched with the mutex held.
    platform::MutexLock lock(transaction->mutex_);
    transaction->id_ = id;
    transaction->name_ = trName;
    transaction->status_ = 1;
    transaction->attributes_.set(u"name", trName);
    transaction->attributes_.set(u"time", ZYRE2ETimestamp::stringTimestamp());
    transaction->attributes_.set(u"id", id);
    transaction->attributes_.set(u"clientHost", host);
    transaction->attributes_.set(u"xmlVersion", u"7.1.05");
    transaction->attributes_.set(u"clientType", u"Mobile");
    return transaction;
}

// Attributes and steps are copied under two separate locks, so a caller who needs a consistent
// document must keep others from changing the transaction meanwhile. After endTransaction the
// result is an element without attributes or steps.
std::u16string ZYRE2ETraceTransaction::getXML() const {
    std::u16string out =
        u"<?xml version=\"1.0\" encoding=\"utf-8\"?><BusinessTransaction" + TrAttributes().xml() + u">\r\n";
    for (const auto& step : TrSteps())
        out += step->getXML();
    out += u"</BusinessTransaction>\r\n";
    return out;
}

// Call it after getXML, as the content is gone afterwards. The status keeps its value, the root
// context in the settings stays, and a step still held elsewhere lives on.
bool ZYRE2ETraceTransaction::endTransaction() {
    platform::MutexLock lock(mutex_);
    id_.reset();
    name_.reset();
    steps_.clear();
    attributes_.clear();
    return true;
}

std::optional<std::u16string> ZYRE2ETraceTransaction::TrName() const {
    platform::MutexLock lock(mutex_);
    return name_;
}
// Does not touch the "name" attribute, which is what the XML shows; use setTrAttribute for that.
void ZYRE2ETraceTransaction::setTrName(std::optional<std::u16string> name) {
    platform::MutexLock lock(mutex_);
    name_ = std::move(name);
}
std::optional<std::u16string> ZYRE2ETraceTransaction::TrId() const {
    platform::MutexLock lock(mutex_);
    return id_;
}
// Likewise leaves the "id" attribute and the ids of existing steps as they are.
void ZYRE2ETraceTransaction::setTrId(std::optional<std::u16string> id) {
    platform::MutexLock lock(mutex_);
    id_ = std::move(id);
}
uint32_t ZYRE2ETraceTransaction::TrStatus() const {
    platform::MutexLock lock(mutex_);
    return status_;
}
void ZYRE2ETraceTransaction::setTrStatus(uint32_t status) {
    platform::MutexLock lock(mutex_);
    status_ = status;
}
ZYRE2EAttributes ZYRE2ETraceTransaction::TrAttributes() const {
    platform::MutexLock lock(mutex_);
    return attributes_;
}
void ZYRE2ETraceTransaction::setTrAttributes(ZYRE2EAttributes attributes) {
    platform::MutexLock lock(mutex_);
    attributes_ = std::move(attributes);
}
void ZYRE2ETraceTransaction::setTrAttribute(const std::u16string& name, const std::optional<std::u16string>& value) {
    platform::MutexLock lock(mutex_);
    attributes_.set(name, value);
}
std::vector<std::shared_ptr<ZYRE2ETraceStep>> ZYRE2ETraceTransaction::TrSteps() const {
    platform::MutexLock lock(mutex_);
    return steps_;
}
// Replaces the whole list, unlike addStep, which appends; the list order is the order of the steps
// in the XML.
void ZYRE2ETraceTransaction::setTrSteps(std::vector<std::shared_ptr<ZYRE2ETraceStep>> steps) {
    platform::MutexLock lock(mutex_);
    steps_ = std::move(steps);
}
void ZYRE2ETraceTransaction::addStep(std::shared_ptr<ZYRE2ETraceStep> step) {
    platform::MutexLock lock(mutex_);
    steps_.push_back(std::move(step));
}
// The empty check is needed because back() on an empty vector is undefined.
std::shared_ptr<ZYRE2ETraceStep> ZYRE2ETraceTransaction::lastStep() const {
    platform::MutexLock lock(mutex_);
    return steps_.empty() ? nullptr : steps_.back();
}

}  // namespace objectlayer
