// The execute step of the data-definition statements: the catalog is checked again from the statement as
// parsed, then the change is made through the schema operations of the database core.
#include <cstring>

#include "engine/core/CVErrorPost.h"
#include "engine/core/CVText.h"
#include "engine/core/db/CVCatalog.h"
#include "engine/core/db/CVDatabase.h"
#include "engine/core/schema/CVSchemaChange.h"
#include "engine/core/schema/CVSchemaLayout.h"
#include "engine/core/schema/CVSchemaLoad.h"
#include "engine/core/script/CVScriptReader.h"
#include "engine/core/sync/CVSyncProfileStore.h"
#include "engine/sql/CVCompileError.h"
#include "engine/sql/CVDdl.h"
#include "engine/sql/CVExprNode.h"
#include "engine/sql/CVStackDepth.h"
#include "engine/sql/CVStatement.h"

namespace {

CVDdlScriptStatementFn gScriptRunner = nullptr;

bool failed() {
    return cvCurrentSqlCode() < 0;
}

std::string constantText(const CVConstant* c) {
    if (c == nullptr || c->value == nullptr)
        return {};
    uint16_t n;
    std::memcpy(&n, c->value, 2);
    return std::string(reinterpret_cast<const char*>(c->value) + 2, n);
}

CVTableDescriptor* tableByObjectId(CVDatabase* db, uint16_t objectId) {
    for (const auto& t : db->userTables) {
        if (t->objectId == objectId)
            return t.get();
    }
    return nullptr;
}

// Ends a change that touched only catalog rows (publications): committed and the publications reloaded, or
// on error rolled back with the publications reloaded from what stays.
void endCatalogChange(CVDatabase* db) {
    cvDbEndSchemaChange(db);
}

// A "nosync" table may not be published (-1328 with the table and the publication).
bool publishable(CVDatabase* db, uint16_t objectId, const std::string& publication) {
    CVTableDescriptor* t = tableByObjectId(db, objectId);
    if (t == nullptr) {
        cvSetErrorText(kCVErrUnknownTable, publication.c_str());
        return false;
    }
    if ((t->flags & kCVTableStoredFlags) == kCVTableNoSync) {
        cvSetErrorText2(kCVErrNoSyncTablePublished, t->name.c_str(), publication.c_str());
        return false;
    }
    return true;
}

// The script as read from a file.
class CVScriptFileInput : public CVScriptInput {
  public:
    explicit CVScriptFileInput(CVInputFile* file) : file_(file) {}
    size_t Read(char* buffer, size_t size) override {
        bool more = false;
        return file_->Read(buffer, size, &more);
    }

  private:
    CVInputFile* file_;
};

bool addIndexes(CVDatabase* db, const CVDdlWork& work) {
    for (const auto& x : work.indexes) {
        if (!cvDbAddIndex(db, work.table, x))
            return false;
    }
    return true;
}

}  // namespace

void cvDdlSetScriptRunner(CVDdlScriptStatementFn runner) {
    gScriptRunner = runner;
}

// ---- Publications --------------------------------------------------------------------------------------

bool cvExecuteCreatePublication(CVStatement*, CVDdlWork* work) {
    CVDatabase* db = work->db;
    if (!cvDbBeginDdl(db, kCVAllTables))
        return false;
    if (db->publications.size() >= kCVMaxPublications) {
        cvSetErrorText(kCVErrOnePublicationWanted, work->newName.c_str());
    } else {
        bool ok = true;
        for (const auto& a : work->articles)
            ok = ok && publishable(db, a.first, work->newName);
        if (ok) {
            CVPublication p = cvPublicationAssignId(db, work->newName);
            p.articles = work->articles;
            cvDbStorePublication(db, p);
        }
    }
    endCatalogChange(db);
    return !failed();
}

bool cvExecuteDropPublication(CVStatement*, CVDdlWork* work) {
    CVDatabase* db = work->db;
    if (!cvDbBeginDdl(db, kCVAllTables))
        return false;
    for (int p : work->publications) {
        if (failed())
            break;
        cvCatalogRemoveEntry(db, "pub", std::to_string(db->publications[p].id));
    }
    endCatalogChange(db);
    return !failed();
}

bool cvExecuteAlterPublication(CVStatement*, CVDdlWork* work) {
    CVDatabase* db = work->db;
    if (!cvDbBeginDdl(db, kCVAllTables))
        return false;
    CVPublication p = db->publications[work->publication];
    const uint16_t objectId = work->target != nullptr ? work->target->objectId : 0;
    auto article = [&p, objectId]() {
        for (auto it = p.articles.begin(); it != p.articles.end(); ++it) {
            if (it->first == objectId)
                return it;
        }
        return p.articles.end();
    };
    bool ok = true;
    switch (work->kind) {
        case kCVStmtRenamePublication:
            p.name = work->newName;
            break;
        case kCVStmtPublicationAdd:
            ok = publishable(db, objectId, p.name);
            if (ok)
                p.articles.push_back(work->articles.front());
            break;
        case kCVStmtPublicationAlter:
            article()->second = work->articles.front().second;
            break;
        default:  // DELETE / DROP TABLE
            p.articles.erase(article());
            break;
    }
    if (ok)
        cvDbStorePublication(db, p);
    endCatalogChange(db);
    return !failed();
}

// ---- Profiles and SYNCHRONIZE --------------------------------------------------------------------------

bool cvExecuteSyncProfile(CVStatement*, CVDdlWork* work) {
    CVSyncProfileStore store(work->db);
    switch (work->kind) {
        case kCVStmtCreateSyncProfile:
            store.Create(work->profile, work->options);
            break;
        case kCVStmtDropSyncProfile:
            store.Drop(work->profile);
            break;
        case kCVStmtAlterSyncProfileMerge:
            store.Merge(work->profile, work->options);
            break;
        default:  // ALTER ... REPLACE
            store.Update(work->profile, work->options);
            break;
    }
    if (!failed()) {
        cvEndStatement();
        cvCommit();
    }
    if (failed())
        cvRollback();  // the profile store stays as it was; the error stays
    return !failed();
}

bool cvExecuteSynchronize(CVStatement*, CVDdlWork* work) {
    CVRunSyncProfileFn run = cvEngineGlobals().runSyncProfile;
    if (run == nullptr) {
        cvSetError(kCVErrSyncNotEnabled);
        return false;
    }
    run(cvCurrent().context, work->profile.empty() ? nullptr : work->profile.c_str(), work->options.c_str(),
        static_cast<uint32_t>(work->options.size()), nullptr, nullptr);
    return !failed();
}

// ---- ALTER DATABASE SCHEMA FROM FILE and LOAD TABLE ----------------------------------------------------

bool cvAlterDatabaseSchemaFromFile(CVStatement* st, CVDdlWork* work) {
    const std::string path = constantText(st->operands.schemaFile);
    // The path is the statement's own, but bounded: a longer or embedded-NUL path is refused unopened.
    // The file error's system code as the file layer reports it (hexadecimal errno).
    const char* refused = path.empty()                           ? "2"   // ENOENT
                          : path.size() > kCVMaxSchemaPath       ? "24"  // ENAMETOOLONG
                          : path.find('\0') != std::string::npos ? "16"  // EINVAL
                                                                 : nullptr;
    if (refused != nullptr) {
        cvSetErrorText2(kCVErrFileRead, path.substr(0, 40).c_str(), refused);
        return false;
    }
    if (gScriptRunner == nullptr) {
        cvSetErrorText(kCVErrNotSupported, "ALTER DATABASE SCHEMA");
        return false;
    }
    CVInputFile file;
    if (!file.Open(path.c_str()))
        return false;
    CVScriptFileInput input(&file);
    CVScriptReader reader(&input);
    CVDatabase* db = work->db;
    if (!cvDbBeginSchemaLoad(db)) {
        file.Close();
        return false;
    }
    void* connection = st->connection != nullptr ? st->connection : cvCurrent().context;
    // The first statement that fails (or a query, which stops with warning 111) rolls the whole script back.
    bool stopped = false;
    while (!stopped) {
        const char* text = reader.NextStatement();
        if (text == nullptr)
            break;  // the end, or the reader's error
        stopped = !gScriptRunner(connection, text) || failed();
    }
    if (!stopped && !failed())
        (void)cvDbApplyLoadedSchema(db);  // a failure is posted
    else
        cvDbDiscardLoadedSchema(db);
    file.Close();
    return !stopped && !failed();
}

bool cvExecuteLoadTable(CVStatement*, CVDdlWork*) {
    cvSetErrorText(kCVErrNotSupported, "LOAD TABLE");  // loading from files is not available
    return false;
}

// ---- Dispatch ------------------------------------------------------------------------------------------

bool cvExecuteDdl(CVStatement* st) {
    if (failed())
        return false;
    // The checks run again against the catalog as it is now; their error goes to the request.
    const CVError compileError = st->error;
    const uint16_t compilePosition = st->errorPosition;
    st->error = CVError{};
    CVDdlWork work;
    bool checked = true;
    try {
        CVCompileDepthScope depthScope(st);
        cvDdlCheck(st, &work);
    } catch (const CVCompileAbort&) {
        checked = false;
    }
    if (!checked) {
        if (st->error.sqlcode != 0)
            cvPostError(&st->error);
        else
            cvSetError(kCVErrOutOfMemory);
    }
    st->error = compileError;
    st->errorPosition = compilePosition;
    if (!checked)
        return false;
    CVDatabase* db = work.db;
    switch (work.kind) {
        case kCVStmtNothing:
            return true;
        case kCVStmtCreateTable:
            return cvDbCreateTable(db, std::move(work.newTable)) != kCVNoTable;
        case kCVStmtCreateIndex:
        case kCVStmtAddForeignKey:
        case kCVStmtAddUnique:
            return addIndexes(db, work);
        case kCVStmtDropTable:
            return cvDbDropTable(db, work.table);
        case kCVStmtDropIndex:
        case kCVStmtDropConstraint:
            return cvDbDropIndex(db, work.table, work.indexNumber);
        case kCVStmtAddColumn: {
            if (!cvDbAddColumn(db, work.table, work.column))
                return false;
            if (!addIndexes(db, work)) {
                // The column goes again with its constraint.
                cvErrorSave();
                const CVTableDescriptor* t = cvLookupTable(db, work.table);
                if (t != nullptr)
                    (void)cvDbDropColumn(db, work.table, static_cast<uint16_t>(t->ColumnCount() - 1));  // undo: the first error stays
                cvErrorRestore();
                return false;
            }
            return true;
        }
        case kCVStmtAlterColumn:
            return cvDbAlterColumn(db, work.table, work.columnNumber, work.column) && addIndexes(db, work);
        case kCVStmtDropColumn:
            return cvDbDropColumn(db, work.table, work.columnNumber);
        case kCVStmtRenameTable:
            return cvDbRenameTable(db, work.table, work.newName, work.syncKind);
        case kCVStmtRenameColumn:
            return cvDbRenameColumn(db, work.table, work.columnNumber, work.newName);
        case kCVStmtRenameConstraint:
            return cvDbRenameIndex(db, work.table, work.indexNumber, work.newName);
        case kCVStmtAlterSynchronize:
            return !work.syncKindChanges || cvDbSetTableSyncKind(db, work.table, work.syncKind);
        case kCVStmtCreatePublication:
            return cvExecuteCreatePublication(st, &work);
        case kCVStmtDropPublication:
            return cvExecuteDropPublication(st, &work);
        case kCVStmtRenamePublication:
        case kCVStmtPublicationAdd:
        case kCVStmtPublicationAlter:
        case kCVStmtPublicationDrop:
            return cvExecuteAlterPublication(st, &work);
        case kCVStmtCreateSyncProfile:
        case kCVStmtDropSyncProfile:
        case kCVStmtAlterSyncProfileMerge:
        case kCVStmtAlterSyncProfileReplace:
            return cvExecuteSyncProfile(st, &work);
        case kCVStmtSynchronize:
            return cvExecuteSynchronize(st, &work);
        case kCVStmtAlterDatabaseSchema:
            return cvAlterDatabaseSchemaFromFile(st, &work);
        case kCVStmtLoadTable:
            return cvExecuteLoadTable(st, &work);
        default:
            return false;
    }
}
