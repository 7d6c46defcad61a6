// Copies between files and large-attribute handles, in pieces of kPieceSize bytes (binary) or of the characters
// that kPieceSize bytes of UTF-8 hold (string), so a copy of any size needs memory for one piece only.
//
// copyFromFile: an empty file stores null. A string file must be UTF-8: it is checked whole before anything is
// written, so a file that is not UTF-8 raises 3220 and leaves the stored value as it was (a character that a piece
// boundary cuts moves to the next piece). copyToFile: a null value writes nothing (no file is created); otherwise
// the file is replaced by the value (a string as UTF-8). A value that ends before its stored length raises 3220
// instead of leaving a short file behind silently.
// Every stream a copy opens is closed on every path, failures included, so the package lock goes back.
//
// Errors: ZYRObjectNotFoundException 3001 (the source cannot be opened), 3003 (the target cannot be written);
// ZYRStreamNotClosedException 3002 (the handle has an open stream); ZYRPersistenceException 3220 (above); the
// handle's own (22600 for a handle that is not bound to a saved owner).
// Threads: as the handle: one thread at a time.
#pragma once

#include <cstdint>
#include <string>

namespace objectlayer {

class ZYRBigBinary;
class ZYRBigString;

class ZYRBigDataFiles {
  public:
    static constexpr std::size_t kPieceSize = 64000;
    static constexpr int32_t kErrNoSource = 3001;
    static constexpr int32_t kErrStreamOpen = 3002;
    static constexpr int32_t kErrNoTarget = 3003;
    static constexpr int32_t kErrBadData = 3220;

    ZYRBigDataFiles() = delete;

    static void copyFromFile(ZYRBigBinary& handle, const std::string& path);
    static void copyFromFile(ZYRBigString& handle, const std::string& path);
    static void copyToFile(ZYRBigBinary& handle, const std::string& path);
    static void copyToFile(ZYRBigString& handle, const std::string& path);
};

}  // namespace objectlayer
