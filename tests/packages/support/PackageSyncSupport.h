// Test support for synchronising a package database against the loopback synchronisation server.
//
// describeTables() gives the server the tables of a package database exactly as its file holds them: it reads the
// engine's catalogue of the open file (the system tables systable, syscolumn, sysindex and sysixcol), not the
// package's generated metadata, so a table that the metadata makes wrongly is served as it really is and shows up
// in the metadata's own checks instead of in a misread upload.
//
// replayRecords() picks the operation-replay rows (the table of the package's OperationReplay entity, e.g.
// "kolva_1_0_operationreplay") out of what the server received, with the operation and its parsed parameters.
//
// Errors: std::invalid_argument for a table name the file lacks or a package without an OperationReplay entity;
// the object layer's exceptions for SQL that fails; ZYRJsonException for parameters that are not JSON.
// Threads: like the package database's connections (one call at a time per thread).
#pragma once

#include <string>
#include <vector>

#include "platform/core/Object.h"
#include "support/syncserver/SyncTestServer.h"

namespace objectlayer {
class ZYRAbstractDBRBS;
}

namespace packagetest {

// The tables of the package database's file, in the order of the catalogue, or only the named ones in the order
// given: columns in column-number order with their engine type, declared size (varchar and binary: the size;
// numeric: precision and scale) and nullability, the primary key's columns and the columns of the other indexes'
// keys (which decide the storage order of the row images).
std::vector<testsupport::SyncTableSchema> describeTables(objectlayer::ZYRAbstractDBRBS& db,
                                                         const std::vector<std::string>& names = {});

// One operation-replay row of an upload.
struct ReplayRecord {
    testsupport::SyncValue requestId;  // the key as uploaded: a SyncDecimal for a "decimal(20,0)" key
    std::string component;             // e.g. "KOLVA.Pdv_rs"
    std::string entityKey;
    std::string operation;             // e.g. "create"
    std::string parametersText;        // the parameter JSON as uploaded
    platform::ObjectPtr parameters;    // parametersText parsed (a ZYRJsonObject for an object); nullptr for NULL
    testsupport::SyncUploadedRow row;  // the whole row, values in column-number order
};

// The operation-replay rows among `upload` (e.g. SyncTestServer::committedUploads()), in upload order: inserts and
// the after images of updates, not deletes or before images.
std::vector<ReplayRecord> replayRecords(objectlayer::ZYRAbstractDBRBS& db,
                                        const std::vector<testsupport::SyncUploadedRow>& upload);

}  // namespace packagetest
