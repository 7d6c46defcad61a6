// ZYRJsonRecordWriter: the writer of operation records, the JSON text that describes a submitted change and travels
// to the server in the "parameters" of an operation-replay row:
//
//     {"entity":ENTITY}
//
// ENTITY is the entity's JSON object (writeJson of the entity) written in three groups: first every plain member in
// member order (nested objects by this writer with the same old flag, other values as their JSON text), then the
// arrays (each element with an old flag of its own: ZYRAbstractEntityRBS::checkIsCreateOperation on the element),
// then the large values, streamed from the database in pieces of at most kPieceSize characters or bytes (a large
// binary as the Base64 text of the whole value; "cvpOperationLobs" always null). In the record of a delete
// ("pendingChange" "D") the large binaries are left out and of the large strings only "cvpOperation" is written.
// A JSON object with a member "entity" is written as that member's object. Member order within a group follows
// the JSON object and carries no meaning.
//
// The writer streams into any ZYRTextSink and never flushes it; a large value is never held whole in memory. Each
// large handle is opened and closed within the call that writes it, closed on every path.
//
// Errors: the handles' failures (not saved, not open, row missing) and the sink's pass unchanged; text written
// before a failure stays in the sink and the caller abandons the record.
// Threads: one writer per record, on the calling thread; no lock of its own (the submission holds the package's
// write lock around the record). The database delegate is the writer's own, so records of two packages written
// at the same time never judge their array elements with each other's delegate.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "objectlayer/persistence/ZYRTextSink.h"
#include "platform/core/Object.h"

namespace objectlayer {

class ZYRBigBinary;
class ZYRBigString;
class ZYRDatabaseDelegate;
class ZYRJsonObject;

class ZYRJsonRecordWriter {
  public:
    // Characters or bytes of a large value read and written at a time; a multiple of 3, so that only the last
    // Base64 piece of a binary can end in padding.
    static constexpr std::size_t kPieceSize = 30000;

    // The database delegate finds the class delegates of the array elements named by their "?" member.
    explicit ZYRJsonRecordWriter(std::shared_ptr<ZYRDatabaseDelegate> dbDelegate);

    // The replay record of the entity's JSON object: {"entity": ...} with the old flag for the entity.
    void writeRecord(ZYRTextSink& sink, const std::shared_ptr<ZYRJsonObject>& entity, bool old);
    // The value as JSON text (see the header comment); `old` is handed to the null test of large values.
    void write(ZYRTextSink& sink, const platform::ObjectPtr& value, bool old);

    // A double quote, the text through writeWithEscape(), a double quote.
    static void writeQuoted(ZYRTextSink& sink, std::u16string_view text);
    // The text with JSON escapes: \b \f \n \r \t, other code units below 32 and all above 127 as \uXXXX (lower
    // case), \\ and \", the rest (32 to 127) as it is.
    static void writeWithEscape(ZYRTextSink& sink, std::u16string_view text);
    static void writeUnicodeEscape(ZYRTextSink& sink, char16_t unit);

  private:
    void writeObject(ZYRTextSink& sink, const ZYRJsonObject& json, bool old);
    void writeBinary(ZYRTextSink& sink, ZYRBigBinary& handle, bool old);
    void writeString(ZYRTextSink& sink, ZYRBigString& handle, bool old);

    std::shared_ptr<ZYRDatabaseDelegate> dbDelegate_;
};

}  // namespace objectlayer
