/*
 * Stores server personalization values in the table personalization_key_values and reads them
 * back. A row's create(), update() and delete_() go through traced(), which opens a trace record
 * and hands the row to its delegate; the delegate's write() then runs one statement inside
 * personalisation_rows::writeRow() and resets the row's flags. A row is identified by four columns
 * together: key name, user, package and domain. Write failures reach the caller, while
 * findAllValues() logs a persistence failure of its query and returns normally. One callback
 * handler for the whole process is also kept here, under a mutex.
 */
#include "objectlayer/query/personalisation/ZYRServerPersonalization.h"

#include <mutex>

#include "objectlayer/db/ZYRCallbackHandler.h"
#include "objectlayer/db/ZYRConnectionProfile.h"
#include "objectlayer/db/ZYRDatabaseDelegate.h"
#include "objectlayer/db/ZYRResultSetWrapper.h"
#include "objectlayer/db/ZYRStatementWrapper.h"
#include "objectlayer/query/personalisation/ZYRPersonalizationRows.h"
#include "objectlayer/trace/ZYRCFSCTrace.h"
#include "platform/core/Exception.h"
#include "platform/core/Format.h"

namespace objectlayer {

namespace {

std::mutex handlerMutex;
// Hands out a reference to the shared pointer itself, so the caller must hold handlerMutex for as
// long as it uses the reference.
std::shared_ptr<ZYRCallbackHandler>& handlerSlot() {
    static std::shared_ptr<ZYRCallbackHandler> handler;  // guarded by handlerMutex
    return handler;
}

// The strong pointer keeps the package alive while the caller uses it. A row delegate that is null
// and a package that is gone raise the same exception.
std::shared_ptr<ZYRDatabaseDelegate> ownerOf(const ZYRServerPersonalizationDelegate* delegate) {
    const auto owner = delegate ? delegate->dbDelegate() : nullptr;
    if (!owner)
        throw ZYRPersistenceException(0, std::u16string(u"the server personalization row has no package"));
    return owner;
}

// Binds the four key columns from position first on, in the order in which the statements of
// write() name them. With first 4, as for insert and update, they take positions 4, 5, 6 and 7;
// the delete has nothing before them and starts at 1.
void bindKey(ZYRStatementWrapper& statement, int32_t first, const ZYRServerPersonalization& row) {
    statement.setString(first, u"key_name", row.key_name());
    statement.setString(first + 1, u"user_name", row.user_name());
    statement.setString(first + 2, u"package_name", row.package_name());
    statement.setString(first + 3, u"domain_name", row.domain_name());
}

}  // namespace

ZYRServerPersonalization::ZYRServerPersonalization() = default;
ZYRServerPersonalization::~ZYRServerPersonalization() = default;

std::shared_ptr<ZYRServerPersonalization> ZYRServerPersonalization::initWithDelegate(
    std::shared_ptr<ZYRServerPersonalizationDelegate> delegate) {
    auto row = std::make_shared<ZYRServerPersonalization>();
    row->delegate_ = std::move(delegate);
    return row;
}

std::shared_ptr<ZYRCallbackHandler> ZYRServerPersonalization::callbackHandler() {
    std::lock_guard<std::mutex> lock(handlerMutex);
    // The shared pointer is returned by value, so the handler stays alive for the caller even if
    // another one is registered right after the lock is released.
    return handlerSlot();
}

void ZYRServerPersonalization::registerCallbackHandler(std::shared_ptr<ZYRCallbackHandler> handler) {
    std::lock_guard<std::mutex> lock(handlerMutex);
    handlerSlot() = std::move(handler);
}

// Makes a new key object on each call from the fields as they are now, the same four that
// bindKey() puts into the where clause.
std::shared_ptr<ZYRKeyPackageName> ZYRServerPersonalization::i_pk() const {
    auto key = std::make_shared<ZYRKeyPackageName>();
    key->setKey_name(keyName_);
    key->setUser_name(userName_);
    key->setPackage_name(packageName_);
    key->setDomain_name(domainName_);
    return key;
}

std::u16string ZYRServerPersonalization::rowKey() const {
    return i_pk()->description();
}

void ZYRServerPersonalization::copyAll(const ZYRServerPersonalization& other) {
    ZYRServerPersonalizationDelegate::copyAll(other, *this);
}

void ZYRServerPersonalization::bind(ZYRResultSetWrapper& resultSet) {
    // Without a delegate the row is left as it was, flags included, and no error is raised.
    if (delegate_)
        delegate_->bind(resultSet, this);
}

void ZYRServerPersonalization::save() {
    // Unlike the save() of the client rows, this does not fill in the user: the row is written
    // with the user name it already holds. A row that is neither new nor dirty causes no statement
    // and no trace record.
    if (isNew())
        create();
    else if (isDirty())
        update();
}

void ZYRServerPersonalization::create() {
    traced(Operation::Create);
}

void ZYRServerPersonalization::update() {
    traced(Operation::Update);
}

void ZYRServerPersonalization::delete_() {
    traced(Operation::Delete);
}

void ZYRServerPersonalization::traced(Operation operation) {
    const char16_t* name =
        operation == Operation::Create ? u"create" : operation == Operation::Update ? u"update" : u"delete";
    const auto record = allocInitialTraceRequest(name);
    try {
        // Checked inside the try, so that a missing delegate is logged too and its trace record is
        // finished.
        if (!delegate_)
            throw ZYRPersistenceException(0, std::u16string(u"the server personalization row has no delegate"));
        if (operation == Operation::Create)
            delegate_->create(*this);
        else if (operation == Operation::Update)
            delegate_->update(*this);
        else
            delegate_->delete_(*this);
    } catch (...) {
        // Any failure: the cleanup here runs, and the failure goes on as it came.
        const auto [exceptionName, reason] = platform::describeCurrentException();
        // For an update the text starts with "fail in ZYRServerPersonalization--update:", followed
        // by the exception's name and reason. It comes in addition to what writeRow() logs for a
        // ZYRPersistenceException.
        const std::u16string status =
            platform::format(u"fail in ZYRServerPersonalization--%@: %@:%@", name, exceptionName, reason);
        ZYRCFSCTrace::logError(status);
        finishRowTrace(record, status);
        throw;
    }
    finishRowTrace(record, u"success");
}

// ---- the delegate

std::shared_ptr<ZYRServerPersonalizationDelegate> ZYRServerPersonalizationDelegate::initWithDbDelegate(
    const std::shared_ptr<ZYRDatabaseDelegate>& dbDelegate) {
    auto delegate = std::make_shared<ZYRServerPersonalizationDelegate>();
    delegate->setDbDelegate(dbDelegate);
    return delegate;
}

void ZYRServerPersonalizationDelegate::bind(ZYRResultSetWrapper& resultSet, ZYRServerPersonalization* row) const {
    if (!row)
        return;
    // The positions follow the select list of findAllValues(), where the value comes first and the
    // key columns last; the two must change together.
    row->setValue(resultSet.getString(1, u"value"));
    row->setUser_defined(resultSet.getBoolean(2, u"user_defined"));
    row->setPackage_script_version(resultSet.getString(3, u"package_script_version"));
    row->setKey_name(resultSet.getString(4, u"key_name"));
    row->setUser_name(resultSet.getString(5, u"user_name"));
    row->setPackage_name(resultSet.getString(6, u"package_name"));
    row->setDomain_name(resultSet.getString(7, u"domain_name"));
    // The flags come after the setters, so that a row just read does not count as changed.
    row->setIsNew(false);
    row->setIsDirty(false);
}

// The delegate is not copied, so the target keeps writing through its own. All four key fields are
// copied, so both rows then name the same key.
void ZYRServerPersonalizationDelegate::copyAll(const ZYRServerPersonalization& from, ZYRServerPersonalization& to) {
    to.setIsNew(from.isNew());
    to.setValue(from.value());
    to.setUser_defined(from.user_defined());
    to.setPackage_script_version(from.package_script_version());
    to.setKey_name(from.key_name());
    to.setUser_name(from.user_name());
    to.setPackage_name(from.package_name());
    to.setDomain_name(from.domain_name());
}

void ZYRServerPersonalizationDelegate::create(ZYRServerPersonalization& row) {
    write(row, Operation::Create);
}

void ZYRServerPersonalizationDelegate::update(ZYRServerPersonalization& row) {
    write(row, Operation::Update);
}

void ZYRServerPersonalizationDelegate::delete_(ZYRServerPersonalization& row) {
    write(row, Operation::Delete);
}

void ZYRServerPersonalizationDelegate::write(ZYRServerPersonalization& row, Operation operation) {
    const char16_t* name =
        operation == Operation::Create ? u"create" : operation == Operation::Update ? u"update" : u"delete";
    const auto database = ownerOf(this)->database();
    personalisation_rows::writeRow(*database, name, [&](persistence_frames::WriteFrame& frame) {
        if (operation == Operation::Delete) {
            auto& statement = frame.prepare(
                u"delete personalization_key_values where \"key_name\"=? and \"user_name\"=? and "
                u"\"package_name\"=? and \"domain_name\"=?");
            bindKey(statement, 1, row);
            statement.executeDelete(false);
            row.setIsNew(false);
            row.setIsDeleted(true);
            return;
        }
        // The update uses the key columns only to find the row and does not set them. If a key
        // field was changed after the row was read, the update therefore looks for the new key,
        // not for the one it was read under.
        auto& statement = frame.prepare(
            operation == Operation::Create
                ? std::u16string(u"insert personalization_key_values (\"value\",\"user_defined\","
                                 u"\"package_script_version\",\"key_name\",\"user_name\",\"package_name\","
                                 u"\"domain_name\") values (?,?,?,?,?,?,?)")
                : std::u16string(u"update personalization_key_values set \"value\"=?,\"user_defined\"=?,"
                                 u"\"package_script_version\"=? where \"key_name\"=? and \"user_name\"=? and "
                                 u"\"package_name\"=? and \"domain_name\"=?"));
        // Both statements name value, flag and script version first and the key columns after
        // them, so the same bindings fit the insert and the update.
        statement.setString(1, u"value", row.value());
        statement.setBoolean(2, u"user_defined", row.user_defined());
        statement.setString(3, u"package_script_version", row.package_script_version());
        bindKey(statement, 4, row);
        if (operation == Operation::Create)
            statement.executeInsert();
        else
            statement.executeUpdate(false);
        row.setIsNew(false);
        row.setIsDirty(false);
        row.setIsDeleted(false);
    });
}

ZYRServerPersonalizationDelegate::Rows ZYRServerPersonalizationDelegate::findAllValues(
    const std::optional<std::u16string>& user, const std::u16string& package, const std::u16string& domain,
    int32_t skip, int32_t take) {
    // Declared outside the try, so rows added before a failure are still returned.
    Rows rows;
    const auto database = ownerOf(this)->database();
    // The frame and the package are taken outside the try, so a failure there is raised; only
    // persistence failures of the query and the row loop end in the catch below.
    persistence_frames::ReadFrame frame(*database);
    try {
        frame.setStatement(frame.connection().prepareQuery(
            u"select x.\"value\",x.\"user_defined\",x.\"package_script_version\",x.\"key_name\",x.\"user_name\","
            u"x.\"package_name\",x.\"domain_name\" from \"personalization_key_values\" x where x.\"package_name\"= ? "
            u"and x.\"user_name\"= ? and x.\"domain_name\" = ?",
            skip, take, true));
        // The order is that of the statement, package, user, domain, and not that of the
        // parameters, which start with the user.
        frame.statement().setString(1, u"package_name", package);
        frame.statement().setString(2, u"user_name", user);
        frame.statement().setString(3, u"domain_name", domain);
        auto& resultSet = frame.execute();
        const auto self = std::static_pointer_cast<ZYRServerPersonalizationDelegate>(shared_from_this());
        while (resultSet.next()) {
            auto row = ZYRServerPersonalization::initWithDelegate(self);
            bind(resultSet, row.get());
            rows.push_back(std::move(row));
        }
    } catch (const ZYRPersistenceException&) {
        // The keys of a failed read are simply not there; the parameters go on with the others.
        personalisation_rows::logPersistenceFailure(*database, u"findAllValues");
    }
    return rows;
}

ZYRServerPersonalizationDelegate::Rows ZYRServerPersonalizationDelegate::findAllValues(
    const std::optional<std::u16string>& user, const std::u16string& package, const std::u16string& domain) {
    return findAllValues(user, package, domain, 0, kAllRows);
}

ZYRServerPersonalizationDelegate::Rows ZYRServerPersonalizationDelegate::findAll() {
    const auto owner = ownerOf(this);
    const auto profile = owner->getSynchronizationProfile();
    // The package is searched for by packageVersionedPrefix(), so rows stored under a different
    // prefix are not found.
    return findAllValues(profile->getUser(), owner->database()->packageVersionedPrefix(), profile->getDomainName());
}

}  // namespace objectlayer
