// The device identifier's two copies (a file in the Documents folder and a keychain key item) and the message
// store's key item in the keychain. The identifier is opaque bytes, stored and read back byte for byte.
//
// Results: 0 success, -1 failure, -3 (GetDevIdFromKeyChain) no item. Every function writes its progress to the
// client debug line. No locks: callers serialise (the identifier's routine, and the store's opening under its lock).
#pragma once

#include <string>

#include "messaging/common/ECString.h"
#include "messaging/common/MessagingTypes.h"

inline constexpr const char* kDevIdFileName = "yvt_dev_id.txt";
inline constexpr const char* kDevIdKeychainTag = "yvt_dev_id";
inline constexpr const char* kDbKeyKeychainGeneric = "iota_key";
inline constexpr I32 kDbEncryptionKeyLength = 16;  // bytes of the store's keychain key item

// Documents folder + "/" + kDevIdFileName.
std::string GetDevIdFilePath();
void RemoveDevIdFromFile();
// Replaces the file atomically; a failed write is not reported.
void SetDevIdIntoFile(const ECString& identifier);
// -1 when the file is missing or empty (out untouched).
ETINT32 GetDevIdFromFile(ECString& out);
ETINT32 SetDevIdIntoKeyChain(const ECString& identifier);
// 0 also when there was no item.
ETINT32 RemoveDevIdFromKeyChain();
// 0, -1, or -3 when there is no item. An item kept with the when-unlocked class is stored again with the
// always-this-device-only class.
ETINT32 GetDevIdFromKeyChain(ECString& out);

// Makes 16 random bytes and stores their complement as the "iota_key" item. The result of storing.
ETINT32 GenerateDbEncryptionKey();
ETINT32 SetDbEncryptionKeyIntoKeyChain(const unsigned char* key, I32 length);
ETINT32 RemoveDbEncryptionKeyFromKeyChain();
void ComplementBytes(unsigned char* buffer, I32 length);
