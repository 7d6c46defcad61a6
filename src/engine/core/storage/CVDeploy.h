// The deploy-file unpacker: makes a database file from a deploy file (a zlib-compressed, optionally
// AES-256-CBC encrypted image of an unencrypted database file).
//
// The image is written to a new owner-only file under a unique name beside the target, flushed, and only
// then renamed to the target, which must not exist; a failed unpack leaves neither a target nor the
// temporary file. The copy gets a fresh UUID and, with a password, its own key (so copies of one deploy
// file share neither salt nor IV base); its header CRC and both header copies are rewritten.
//
// Errors are posted into the current request: -760 bad password text, -602 file errors (path, system
// text), -1625 not a deploy file, -984 cipher set-up, -840 wrong password or an image that is encrypted,
// -851 "data not aligned" / "invalid padding", -960 corrupt compressed data, -1004 not a database image,
// -1006 an image whose page size is outside the format, -78 memory. Engine mutex held.
#pragma once

#include <string>

constexpr char kCVDeployMagic[16] = {'C', 'o', 'r', 'v', 'a', 'l', 'd', 'e', 'n', 'D', 'e', 'p', 'l', 'o', 'y', 0x1A};
extern const char kCVDeployCheckText[17];  // the 16-byte check text, encrypted in an encrypted deploy file
constexpr int kCVDeployIterations = 5000;
constexpr unsigned kCVDeployEncrypted = 2;

// The password that reads deploy files made without one: a setting, "plorvex" unless configured.
// Set it before engine work starts (any thread, not concurrently with an unpack).
void cvDeploySetDefaultPassword(const std::string& password);
const std::string& cvDeployDefaultPassword();

// password: the database key of the new database (null: none; the default deploy password then reads an
// encrypted deploy file). True when the target was written completely.
[[nodiscard]] bool cvDeployUnpack(const char* targetPath, const char* password, const char* deployPath);
