/*
 * Reads and writes the client personalization rows of a table whose name is set at run time. A row
 * does its own writes: save() picks create() or update(), and these and delete_() end in write(),
 * which runs one statement inside personalisation_rows::writeRow(). The delegate does the reads,
 * and the rows it makes point back to it for the table name and the package. The delegate holds
 * the package only weakly, so reads and writes first take it with ownerOf() and raise when it is
 * gone.
 */
#include "objectlayer/query/personalisation/ZYRClientPersonalization.h"

#include "objectlayer/db/ZYRConnectionProfile.h"
#include "objectlayer/db/ZYRDatabaseDelegate.h"
#include "objectlayer/db/ZYRResultSetWrapper.h"
#include "objectlayer/db/ZYRStatementWrapper.h"
#include "objectlayer/query/personalisation/ZYRPersonalizationRows.h"
#include "objectlayer/util/ZYRStringUtil.h"
#include "platform/core/Exception.h"
#include "platform/core/Format.h"

namespace objectlayer {

namespace {

constexpr int32_t kAllRows = 2147483647;

// Turns the weak package pointer into a strong one, so the package stays alive while the caller
// keeps the result. A null delegate and an expired package raise the same exception, so callers
// need no null check.
std::shared_ptr<ZYRDatabaseDelegate> ownerOf(const ZYRClientPersonalizationDelegate* delegate) {
    const auto owner = delegate ? delegate->dbDelegate() : nullptr;
    if (!owner)
        throw ZYRPersistenceException(0, std::u16string(u"the client personalization row has no package"));
    return owner;
}

}  // namespace

ZYRClientPersonalization::ZYRClientPersonalization() = default;
ZYRClientPersonalization::~ZYRClientPersonalization() = default;

std::shared_ptr<ZYRClientPersonalization> ZYRClientPersonalization::initWithDelegate(
    std::shared_ptr<ZYRClientPersonalizationDelegate> delegate) {
    auto row = std::make_shared<ZYRClientPersonalization>();
    row->delegate_ = std::move(delegate);
    return row;
}

int64_t ZYRClientPersonalization::_pk() {
    // Zero means no id yet. The new id is stored in the row, so a later call returns the same one
    // and create() does not generate another: if generateId() gives 57, the insert writes 57.
    if (id_value_ == 0)
        setId_(ownerOf(delegate_.get())->generateId());
    return id_value_;
}

// Unlike _pk() this does not allocate an id, so all rows that still have id 0 give the same key.
std::u16string ZYRClientPersonalization::keyToString() const {
    return ZYRStringUtil::toString_long(id_value_);
}

// The id is copied too, so both rows then carry the same id into their where clauses. The delegate
// is not copied: this row keeps its own table and package.
void ZYRClientPersonalization::copyAll(const ZYRClientPersonalization& other) {
    setIsNew(other.isNew());
    setKey_name(other.key_name());
    setUser(other.user());
    setValue(other.value());
    setUser_defined(other.user_defined());
    setDescription_(other.description_());
    setId_(other.id_());
}

void ZYRClientPersonalization::bind(ZYRResultSetWrapper& resultSet) {
    setKey_name(resultSet.getString(1, u"key_name"));
    setUser(resultSet.getString(2, u"user"));
    setValue(resultSet.getString(3, u"value"));
    setUser_defined(resultSet.getBoolean(4, u"user_defined"));
    setDescription_(resultSet.getString(5, u"description"));
    setId_(resultSet.getLong(6, u"id"));
    // The flags are cleared after the setters, so that none of them can leave a freshly read row
    // marked as changed.
    setIsNew(false);
    setIsDirty(false);
}

void ZYRClientPersonalization::save() {
    // Set before the flags are looked at, because create() and update() write whatever user the
    // row holds; called directly, they do not fill it in.
    setUser(ownerOf(delegate_.get())->getSyncUsername());
    if (isNew())
        create();
    else if (isDirty())
        update();
}

void ZYRClientPersonalization::create() {
    write(Operation::Create);
}

void ZYRClientPersonalization::update() {
    write(Operation::Update);
}

void ZYRClientPersonalization::delete_() {
    write(Operation::Delete);
}

void ZYRClientPersonalization::write(Operation operation) {
    const char16_t* name =
        operation == Operation::Create ? u"create" : operation == Operation::Update ? u"update" : u"delete";
    const auto owner = ownerOf(delegate_.get());
    const auto database = owner->database();
    // The package and the table name are checked before the trace record is opened, so a failure
    // of either leaves no unfinished record behind.
    const std::u16string table = delegate_->checkedTable();
    const auto record = allocInitialTraceRequest(name);
    try {
        personalisation_rows::writeRow(*database, name, [&](persistence_frames::WriteFrame& frame) {
            // The id must be there before the values are bound. It stays on the row if the insert
            // fails, so a second create() uses the same id.
            if (operation == Operation::Create && id_value_ == 0)
                setId_(owner->generateLocalId());
            if (operation == Operation::Delete) {
                auto& statement = frame.prepare(platform::format(u"delete %@ where \"id\"=?", table));
                statement.setLong(1, u"id", id_value_);
                statement.executeDelete(false);
                setIsNew(false);
                setIsDeleted(true);
                return;
            }
            // Both statements take the same six values in the same order. The id is last because
            // in the update it belongs to the where clause, so one run of bindings serves both; a
            // column added to one statement must go into the other at the same position.
            auto& statement = frame.prepare(
                operation == Operation::Create
                    ? platform::format(u"insert %@ (\"key_name\",\"user\",\"value\",\"user_defined\",\"description\","
                                       u"\"id\") values (?,?,?,?,?,?)",
                                       table)
                    : platform::format(u"update %@ set \"key_name\"=?,\"user\"=?,\"value\"=?,\"user_defined\"=?,"
                                       u"\"description\"=? where \"id\"=?",
                                       table));
            statement.setString(1, u"key_name", keyName_);
            statement.setString(2, u"user", user_);
            statement.setString(3, u"value", value_);
            statement.setBoolean(4, u"user_defined", userDefined_);
            statement.setString(5, u"description", description_value_);
            statement.setLong(6, u"id", id_value_);
            if (operation == Operation::Create)
                statement.executeInsert();
            else
                statement.executeUpdate(false);
            setIsNew(false);
            setIsDirty(false);
            setIsDeleted(false);
        });
    } catch (...) {
        // Any failure: the cleanup here runs, and the failure goes on as it came.
        finishRowTrace(record, u"rollback");
        throw;
    }
    finishRowTrace(record, u"success");
}

// ---- the delegate

std::shared_ptr<ZYRClientPersonalizationDelegate> ZYRClientPersonalizationDelegate::initWithDbDelegate(
    const std::shared_ptr<ZYRDatabaseDelegate>& dbDelegate) {
    auto delegate = std::make_shared<ZYRClientPersonalizationDelegate>();
    delegate->setDbDelegate(dbDelegate);
    return delegate;
}

// Runs at each use and not in setTableName(), which takes a name as it is.
std::u16string ZYRClientPersonalizationDelegate::checkedTable() const {
    // The check raises for a name that could change the statement; the name goes in unquoted where the statement
    // has it so.
    ZYRDatabaseDelegate::quotedStringFor(tableName_.value_or(u""));
    return tableName_.value_or(u"");
}

ZYRClientPersonalizationDelegate::Rows ZYRClientPersonalizationDelegate::findByUser(const std::u16string& user,
                                                                                  int32_t skip, int32_t take) {
    Rows rows;
    const auto owner = ownerOf(this);
    const auto database = owner->database();
    const std::u16string table = checkedTable();
    persistence_frames::ReadFrame frame(*database);
    try {
        frame.setStatement(frame.connection().prepareQuery(
            platform::format(u"SELECT p.\"key_name\",p.\"user\",p.\"value\",p.\"user_defined\",p.\"description\","
                             u"p.\"id\" from \"%@\" p where p.\"user\" = ?",
                             table),
            skip, take, true));
        frame.statement().setString(1, u"user", user);
        auto& resultSet = frame.execute();
        // Each row shares ownership of this delegate, which therefore lives as long as any of its
        // rows. shared_from_this() needs a delegate already held by a shared_ptr, as
        // initWithDbDelegate() makes it.
        const auto self = std::static_pointer_cast<ZYRClientPersonalizationDelegate>(shared_from_this());
        while (resultSet.next()) {
            auto row = ZYRClientPersonalization::initWithDelegate(self);
            row->bind(resultSet);
            rows.push_back(std::move(row));
        }
    } catch (const ZYRPersistenceException&) {
        personalisation_rows::logPersistenceFailure(*database, u"find");
        throw;
    }
    return rows;
}

ZYRClientPersonalizationDelegate::Rows ZYRClientPersonalizationDelegate::findByUser(const std::u16string& user) {
    return findByUser(user, 0, kAllRows);
}

ZYRClientPersonalizationDelegate::Rows ZYRClientPersonalizationDelegate::findAll() {
    return findByUser(ownerOf(this)->getSyncUsername().value_or(u""));
}

}  // namespace objectlayer
