// The table "attachments" (one row per attachment the server announced for an e-mail item) and the attachment
// files that hold the content once it arrives.
//
// Attachment file: <Caches>/Attachments/<DSType>/<Id>.att, folders made on demand (0770), the file 0600. Its bytes
// are the content enciphered with the messaging stream cipher (AES-128 in 128-bit cipher feedback, key from the
// store's database key) started from the row's FileIv, 16 random bytes drawn anew for every file written; the file
// has exactly the content's length (no header, no padding). A row without FileIv (a file written before the
// column existed) was enciphered from a zero feedback block. The key is the messaging data vault's "DbKey" or,
// without that vault, the default key vault's key; it is fetched for each file and wiped after use.
//
// AttachmentStatus: NULL announced, 1 wanted by the user, 2 asked of the server, 3 content in the file, 4 not
// stored for lack of memory, 0 storing failed otherwise.
//
// Results: 0, -1 failure, -100 key not available, -500 out of memory. Texts are NUL-terminated UTF-8.
#pragma once

#include <cstddef>
#include <vector>

#include "messaging/common/MessagingTypes.h"

inline constexpr ETINT32 kAttachmentAnnounced = 0;  // what a NULL status reads as in a list
inline constexpr ETINT32 kAttachmentStoreFailed = 0;
inline constexpr ETINT32 kAttachmentWanted = 1;
inline constexpr ETINT32 kAttachmentRequested = 2;
inline constexpr ETINT32 kAttachmentStored = 3;
inline constexpr ETINT32 kAttachmentNoMemory = 4;

inline constexpr size_t kAttachmentFileIvBytes = 16;  // the stream cipher's feedback block

// One listed attachment; the display name is malloc'd and owned by the record.
struct AttachmentInformation {
    ETINT32 lAttachmentId = 0;
    ETINT32 lStatus = 0;
    ETINT32 lSize = 0;
    char* pcDisplayName = nullptr;
};

// Stores the content of the file `fileName` for the announced attachment (itemRowId, dsType, displayName) and sets
// its status to 3; *attachmentId is its id. 0 and *attachmentId 0 when no such row exists (nothing stored). The
// source file is left in place.
[[nodiscard]] ETINT32 InsertAttachmentIntoDb(ETINT32 itemRowId, ETINT32 dsType, const char* fileName,
                                             const char* displayName, ETINT32* attachmentId);
// *attachmentId = the matching row's id, or 0.
[[nodiscard]] ETINT32 FindAttachmentByName(ETINT32 dsType, ETINT32 itemRowId, const char* displayName,
                                           ETINT32* attachmentId);
[[nodiscard]] ETINT32 SetAttachmentStatus(ETINT32 attachmentId, ETINT32 status);
// Adds an announced row (status NULL); every argument must be positive / non-empty.
[[nodiscard]] ETINT32 InsertFilteredAttachmentIntoDb(ETINT32 emailRowId, ETINT32 dsType, const char* displayName,
                                                     ETINT32 size);
// The item's attachments in status 1 or 2, by Id; null and 0 when none. Free with FreeAttachmentInformation.
[[nodiscard]] ETINT32 GetRequestedAttachmentsFromDb(ETINT32 itemRowId, ETINT32 dsType,
                                                    AttachmentInformation** attachments, int* count);
void FreeAttachmentInformation(AttachmentInformation* attachments, int count);
// The attachment file's path (its folders made) in a malloc'd string the caller frees.
[[nodiscard]] ETINT32 GetAttachmentFileName(ETINT32 dsType, ETINT32 attachmentId, const char* extension, char** path);
// Deciphers a stored attachment (status 3) into `content`. -3 when it has no stored content.
[[nodiscard]] ETINT32 ReadAttachmentContent(ETINT32 attachmentId, std::vector<UI8>& content);

// The deletions below run with the store lock held by the caller and the store open.
// The files of the item's stored attachments, then all its rows.
ETINT32 DeleteAttachments(ETINT32 itemRowId);
// The rows and the file folder of one mail folder ("Inbox", "Outbox", "Sent Mail").
ETINT32 CleanAttachements(const char* folder);
// Every row and the whole "Attachments" folder (removed even when the rows cannot be deleted).
ETINT32 CleanAllAttachments();
// Removes the "Attachments" folder with everything in it.
void WipeAttachments();

void FinalizeAttachmentStatements();
