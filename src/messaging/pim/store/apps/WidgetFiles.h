// An application version's files (widgetfiles), the caches and local persistence it owns (rmicache,
// workflowstorage, mediacache) and the resume position of its file download (widgets.FileStreamIndex).
//
// Results: 0 success, -1 failure, -3 no matching row, -500 no memory; otherwise the failing code of the store's
// open, of a binding (-1) or of the engine. Every operation takes the store lock itself (CopyWidgetFile runs
// inside its caller's). Records and arrays handed out belong to the caller.
//
// File names come from the server and name files inside the application's folder once written out, so a name
// that could leave that folder (absolute, or with a ".." part) is refused when a file is stored or renamed.
#pragma once

#include "messaging/common/MessagingTypes.h"
#include "messaging/pim/store/StoreSqlite.h"

struct WidgetFileItem {
    I32 ModuleId = 0;
    I32 ModuleVersion = 0;
    char* FileName = nullptr;  // malloc'd; "" for a NULL column
    UI8* FileData = nullptr;   // malloc'd; null when the column holds no bytes
    I32 FileDataLength = 0;    // bytes at FileData
};

// Whether a file name stays inside the application's folder: not empty, not absolute, no ".." part ("/" and "\"
// both count as separators, as a name may have been made on either kind of system).
bool IsSafeWidgetFileName(const char* fileName);

// Stores one file (a second file of the same name adds a second row). -1 for an unsafe name.
int InsertWidgetFileToDB(const WidgetFileItem* item);
// Renames every file of the version with the current name; *changed = rows renamed. -1 for an unsafe new name.
int UpdateWidgetFileNameInDB(I32 moduleId, I32 moduleVersion, const char* currentName, const char* newName,
                             I32* changed);
// A new record from the current row of "SELECT * FROM widgetfiles". 0, or -500 (*item null).
[[nodiscard]] int CopyWidgetFile(sqlite3_stmt* statement, WidgetFileItem** item);
// Frees the record, and with freeContents its name and data too.
void FreeWidgetFile(WidgetFileItem* item, int freeContents);
// 0 with the first file of that name; -3 with *item null when there is none.
[[nodiscard]] int ReadWidgetFileFromDb(WidgetFileItem** item, I32 moduleId, I32 moduleVersion, const char* fileName);
// 0 with the version's file names (free with FreeStringArray) and their count; with none, the count 0 and *names
// untouched.
[[nodiscard]] int ReadWidgetFileNamesFromDb(char*** names, I32* count, I32 moduleId, I32 moduleVersion);
int DeleteFileForWidget(I32 moduleId, I32 moduleVersion, const char* fileName);
int DeleteAllFilesForWidget(I32 moduleId, I32 moduleVersion);
// Deletes the files of every version except the one given (0 and 0: every file).
int DeleteAllWidgetFiles(I32 keepModuleId, I32 keepModuleVersion);

int RemoveAllRMICacheForWorkflow(I32 moduleId, I32 moduleVersion);
int ClearLocalPersistenceItems(I32 moduleId, I32 moduleVersion);
int DeleteMediaCacheInfo(I32 moduleId, I32 moduleVersion);

// The byte position in the version's file-set stream up to which its files are stored. Setting it for a version
// without a row changes nothing and succeeds; getting it answers -3 (position untouched).
int SetAppFileStreamIndex(I32 moduleId, I32 moduleVersion, I32 fileStreamIndex);
[[nodiscard]] int GetAppFileStreamIndex(I32 moduleId, I32 moduleVersion, I32* fileStreamIndex);
