// The built-in crypto provider: AES-256 (or 128/192) in CBC mode without padding over the platform's AES,
// behind a small object interface with pluggable memory functions, plus the provider parameter lists and
// the deploy-file cipher object.
//
// Operations return codes and post nothing: 0 success, 2 out of memory, 3 bad argument, 18 unsupported
// mode. Objects belong to one thread at a time (the engine calls them under its mutex).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/crypto/Aes.h"

class CVParmList;

enum CVCryptoCode : int { kCVCryptoOk = 0, kCVCryptoNoMemory = 2, kCVCryptoBadArgument = 3, kCVCryptoBadMode = 18 };

struct CVMemFuncs {
    void* (*allocate)(uintptr_t context, size_t size) = nullptr;
    void* (*reallocate)(uintptr_t context, void* block, size_t size) = nullptr;
    void (*free)(uintptr_t context, void* block) = nullptr;
    uintptr_t (*fourth)(uintptr_t value) = nullptr;  // identity by default
    uintptr_t context = 0;
};
// Fills a table; missing functions become the system allocator's (and the identity).
void cvMemFuncsInit(CVMemFuncs* table, void* (*allocate)(uintptr_t, size_t),
                    void* (*reallocate)(uintptr_t, void*, size_t), void (*free)(uintptr_t, void*),
                    uintptr_t (*fourth)(uintptr_t), uintptr_t context);
void cvMemFuncsCopy(CVMemFuncs* table, const CVMemFuncs* source);

struct CVCryptoContext {
    CVMemFuncs funcs;
};
// Allocates a context through its own allocate function (defaults for a null table). Owned by the caller:
// release it with cvCryptoContextDestroy, which clears the slot.
[[nodiscard]] int cvCryptoContextCreate(CVCryptoContext** out, const CVMemFuncs* funcs);
void cvCryptoContextDestroy(CVCryptoContext** slot);
template <typename T>
T* cvCryptoHandleOf(T* object) {
    return object;
}

struct CVAesKey {
    CVCryptoContext* context = nullptr;
    uint8_t bytes[32] = {};
    size_t length = 0;
};
// mode must be 0 and the length 16, 24 or 32, else 3. The key is wiped when destroyed.
[[nodiscard]] int cvAesKeyCreate(CVCryptoContext* context, int mode, const uint8_t* key, size_t length, CVAesKey** out);
void cvAesKeyDestroy(CVAesKey** slot);

struct CVAesCipher {
    CVCryptoContext* context = nullptr;
    uint8_t direction = 1;  // of the last IV: 1 encrypt, 0 decrypt
    std::optional<platform::crypto::AesCipher> encrypt;
    std::optional<platform::crypto::AesCipher> decrypt;
};
[[nodiscard]] int cvAesCipherCreate(const CVAesKey* key, CVAesCipher** out);
// mode must be 1 (CBC), else 18; iv 16 bytes, else 3. Restarts the chain of that direction.
[[nodiscard]] int cvAesCipherSetIV(CVAesCipher* cipher, int direction, int mode, const uint8_t* iv, size_t length);
// length a non-zero multiple of 16, else 3; in place, with the cipher of the last direction.
[[nodiscard]] int cvAesCipherUpdate(CVAesCipher* cipher, uint8_t* data, size_t length);
void cvAesCipherDestroy(CVAesCipher** slot);

// Provider parameter list: name/value texts in order.
struct CVVrciParameter {
    char* name = nullptr;
    char* value = nullptr;
    CVVrciParameter* next = nullptr;
};
// Copies every pair of list into a new provider list (0), or 1 when an allocation fails (nothing is kept).
[[nodiscard]] int cvVrciCopyParameters(CVParmList* list, CVVrciParameter** out, const CVMemFuncs* funcs);
// Appends one pair (used for "IterationCount" and "DatabaseUUID"); 1 on allocation failure.
[[nodiscard]] int cvVrciAddParameter(CVVrciParameter** list, const char* name, const char* value, const CVMemFuncs* funcs);
const char* cvVrciFindParameter(const CVVrciParameter* list, const char* name);
// Frees the nodes (their texts wiped) and clears the slot.
void cvVrciFreeParameters(CVVrciParameter** slot, const CVMemFuncs* funcs);

// The cipher of the deploy-file unpacker: AES-256-CBC without padding, one platform cipher per direction.
class CVDeployCipher {
  public:
    // Creates the direction's cipher from a 32-byte key (replacing an existing one).
    [[nodiscard]] bool Create(int direction, const uint8_t key[32]);
    [[nodiscard]] bool Reset(int direction, const uint8_t iv[16]);
    // In place; length a multiple of 16.
    [[nodiscard]] bool Process(int direction, uint8_t* data, size_t length);
    void Release();

  private:
    std::optional<platform::crypto::AesCipher> ciphers_[2];  // 0 decrypt, 1 encrypt
};
