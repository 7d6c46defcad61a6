/*
 * Wraps the platform's AES-CBC ciphers in heap objects whose memory comes from a caller-supplied
 * function table, and keeps linked name/value lists built the same way. A context holds the table,
 * a key borrows the context, and a cipher is made from a key; SetIV then picks the direction that
 * Update works in. Keys and ciphers free themselves through the context, so it must be destroyed
 * last. CVDeployCipher stands apart: it holds its two ciphers directly and takes the direction
 * with each call.
 */
#include "engine/core/storage/CVAesProvider.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/core/CVParmList.h"
#include "platform/crypto/CryptoError.h"

namespace crypto = platform::crypto;

namespace {

void* defaultAllocate(uintptr_t, size_t size) {
    return std::malloc(size);
}
void* defaultReallocate(uintptr_t, void* block, size_t size) {
    return std::realloc(block, size);
}
void defaultFree(uintptr_t, void* block) {
    std::free(block);
}
uintptr_t identity(uintptr_t value) {
    return value;
}

// The ciphers are created before a message's IV is known; this one applies until cvAesCipherSetIV
// or Reset supplies another.
const uint8_t kZeroIv[16] = {};

template <typename T>
T* construct(const CVMemFuncs& funcs) {
    void* block = funcs.allocate(funcs.context, sizeof(T));
    return block ? new (block) T() : nullptr;
}

// Placement new has no matching delete, so the destructor is run by hand before the block goes
// back. The table must match the one that allocated it.
template <typename T>
void destroy(const CVMemFuncs& funcs, T* object) {
    object->~T();
    funcs.free(funcs.context, object);
}

char* copyText(const CVMemFuncs& funcs, const char* text) {
    const size_t n = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(funcs.allocate(funcs.context, n));
    if (copy) {
        std::memcpy(copy, text, n);
    }
    return copy;
}

// Wipes before freeing, since the length is found from the text itself. Null is accepted, which
// lets a half-built node be cleaned up.
void freeText(const CVMemFuncs& funcs, char* text) {
    if (text) {
        crypto::secureWipe(text, std::strlen(text));
        funcs.free(funcs.context, text);
    }
}

CVMemFuncs resolved(const CVMemFuncs* funcs) {
    CVMemFuncs table;
    cvMemFuncsCopy(&table, funcs);
    return table;
}

}  // namespace

// Each missing function is replaced on its own, so a caller that supplies allocate must also
// supply the matching free; otherwise its blocks would reach std::free.
void cvMemFuncsInit(CVMemFuncs* table, void* (*allocate)(uintptr_t, size_t),
                    void* (*reallocate)(uintptr_t, void*, size_t), void (*free)(uintptr_t, void*),
                    uintptr_t (*fourth)(uintptr_t), uintptr_t context) {
    table->allocate = allocate ? allocate : defaultAllocate;
    table->reallocate = reallocate ? reallocate : defaultReallocate;
    table->free = free ? free : defaultFree;
    table->fourth = fourth ? fourth : identity;
    table->context = context;
}

void cvMemFuncsCopy(CVMemFuncs* table, const CVMemFuncs* source) {
    if (!source) {
        cvMemFuncsInit(table, nullptr, nullptr, nullptr, nullptr, 0);
        return;
    }
    cvMemFuncsInit(table, source->allocate, source->reallocate, source->free, source->fourth, source->context);
}

int cvCryptoContextCreate(CVCryptoContext** out, const CVMemFuncs* funcs) {
    if (!out) {
        return kCVCryptoBadArgument;
    }
    const CVMemFuncs table = resolved(funcs);
    CVCryptoContext* context = construct<CVCryptoContext>(table);
    if (!context) {
        *out = nullptr;
        return kCVCryptoNoMemory;
    }
    // The table is stored by value, so the caller's own need not outlive this call.
    context->funcs = table;
    *out = context;
    return kCVCryptoOk;
}

void cvCryptoContextDestroy(CVCryptoContext** slot) {
    if (slot && *slot) {
        // Copied out first because the table lives inside the block about to be freed.
        const CVMemFuncs table = (*slot)->funcs;
        destroy(table, *slot);
        *slot = nullptr;
    }
}

int cvAesKeyCreate(CVCryptoContext* context, int mode, const uint8_t* key, size_t length, CVAesKey** out) {
    // The length test also keeps the copy below within the 32 bytes of the key object. On failure
    // *out is left as it was.
    if (!context || !key || !out || mode != 0 || (length != 16 && length != 24 && length != 32)) {
        return kCVCryptoBadArgument;
    }
    CVAesKey* object = construct<CVAesKey>(context->funcs);
    if (!object) {
        return kCVCryptoNoMemory;
    }
    object->context = context;
    std::memcpy(object->bytes, key, length);
    object->length = length;
    *out = object;
    return kCVCryptoOk;
}

void cvAesKeyDestroy(CVAesKey** slot) {
    if (slot && *slot) {
        CVAesKey* key = *slot;
        crypto::secureWipe(key->bytes, sizeof key->bytes);
        destroy(key->context->funcs, key);
        *slot = nullptr;
    }
}

int cvAesCipherCreate(const CVAesKey* key, CVAesCipher** out) {
    if (!key || !out) {
        return kCVCryptoBadArgument;
    }
    CVAesCipher* cipher = construct<CVAesCipher>(key->context->funcs);
    if (!cipher) {
        return kCVCryptoNoMemory;
    }
    cipher->context = key->context;
    std::span<const uint8_t> bytes(key->bytes, key->length);
    // One cipher per direction, so setting an IV for one leaves the other's chain alone. If either
    // is missing, the whole object is torn down and *out stays untouched.
    cipher->encrypt = crypto::AesCipher::create(crypto::AesMode::Cbc, crypto::CipherDirection::Encrypt, bytes, kZeroIv);
    cipher->decrypt = crypto::AesCipher::create(crypto::AesMode::Cbc, crypto::CipherDirection::Decrypt, bytes, kZeroIv);
    if (!cipher->encrypt || !cipher->decrypt) {
        cvAesCipherDestroy(&cipher);
        return kCVCryptoNoMemory;
    }
    *out = cipher;
    return kCVCryptoOk;
}

int cvAesCipherSetIV(CVAesCipher* cipher, int direction, int mode, const uint8_t* iv, size_t length) {
    if (!cipher) {
        return kCVCryptoBadArgument;
    }
    // The mode is tested before the IV, so a wrong mode with a null IV gives 18, not 3.
    if (mode != 1) {
        return kCVCryptoBadMode;
    }
    if (!iv || length != 16) {
        return kCVCryptoBadArgument;
    }
    auto& target = direction == 1 ? cipher->encrypt : cipher->decrypt;
    if (!target->resetIv(std::span<const uint8_t>(iv, 16))) {
        return kCVCryptoBadArgument;
    }
    // Recorded only after the reset succeeded: a failed call leaves Update on the previous
    // direction. Any value but 1 means decrypt.
    cipher->direction = direction == 1 ? 1 : 0;
    return kCVCryptoOk;
}

int cvAesCipherUpdate(CVAesCipher* cipher, uint8_t* data, size_t length) {
    // Without padding only whole 16-byte blocks can be processed: 48 passes, 20 and 0 are refused.
    if (!cipher || !data || length == 0 || length % 16 != 0) {
        return kCVCryptoBadArgument;
    }
    auto& active = cipher->direction == 1 ? cipher->encrypt : cipher->decrypt;
    return active->processInPlace(std::span<uint8_t>(data, length)) ? kCVCryptoOk : kCVCryptoBadArgument;
}

void cvAesCipherDestroy(CVAesCipher** slot) {
    if (slot && *slot) {
        CVAesCipher* cipher = *slot;
        destroy(cipher->context->funcs, cipher);
        *slot = nullptr;
    }
}

int cvVrciAddParameter(CVVrciParameter** list, const char* name, const char* value, const CVMemFuncs* funcs) {
    const CVMemFuncs table = resolved(funcs);
    CVVrciParameter* node = construct<CVVrciParameter>(table);
    if (!node) {
        return 1;
    }
    node->name = copyText(table, name);
    // A null value is stored as an empty text, so a lookup can tell it from a missing name, which
    // gives null.
    node->value = copyText(table, value ? value : "");
    if (!node->name || !node->value) {
        freeText(table, node->name);
        freeText(table, node->value);
        destroy(table, node);
        return 1;
    }
    // Walks the link slots rather than the nodes, so an empty list needs no special case. The node
    // is linked only once both texts exist.
    CVVrciParameter** tail = list;
    while (*tail) {
        tail = &(*tail)->next;
    }
    *tail = node;
    return 0;
}

int cvVrciCopyParameters(CVParmList* list, CVVrciParameter** out, const CVMemFuncs* funcs) {
    *out = nullptr;
    // A null list counts as empty and succeeds with *out null.
    for (size_t i = 0; list && i < list->count(); ++i) {
        const CVParm* entry = list->entry(i);
        if (cvVrciAddParameter(out, entry->name, entry->value, funcs) != 0) {
            cvVrciFreeParameters(out, funcs);
            return 1;
        }
    }
    return 0;
}

// Names compare case-sensitively and the first match wins, since duplicates may be added. The
// result still belongs to the list.
const char* cvVrciFindParameter(const CVVrciParameter* list, const char* name) {
    for (; list; list = list->next) {
        if (std::strcmp(list->name, name) == 0) {
            return list->value;
        }
    }
    return nullptr;
}

// Nodes do not remember their table, so funcs must be the one they were added with.
void cvVrciFreeParameters(CVVrciParameter** slot, const CVMemFuncs* funcs) {
    const CVMemFuncs table = resolved(funcs);
    CVVrciParameter* node = *slot;
    while (node) {
        CVVrciParameter* next = node->next;
        freeText(table, node->name);
        freeText(table, node->value);
        destroy(table, node);
        node = next;
    }
    *slot = nullptr;
}

bool CVDeployCipher::Create(int direction, const uint8_t key[32]) {
    const auto dir = direction == 1 ? crypto::CipherDirection::Encrypt : crypto::CipherDirection::Decrypt;
    // The comparison gives the index, 1 for encrypt and 0 for anything else. The other direction's
    // cipher is untouched.
    ciphers_[direction == 1] =
        crypto::AesCipher::create(crypto::AesMode::Cbc, dir, std::span<const uint8_t>(key, 32), kZeroIv);
    return ciphers_[direction == 1].has_value();
}

bool CVDeployCipher::Reset(int direction, const uint8_t iv[16]) {
    auto& cipher = ciphers_[direction == 1];
    return cipher && cipher->resetIv(std::span<const uint8_t>(iv, 16));
}

// Unlike cvAesCipherUpdate, a length of 0 succeeds, but only when that direction's cipher exists.
bool CVDeployCipher::Process(int direction, uint8_t* data, size_t length) {
    auto& cipher = ciphers_[direction == 1];
    return cipher && (length == 0 || cipher->processInPlace(std::span<uint8_t>(data, length)));
}

// Afterwards Reset and Process return false until Create is called again.
void CVDeployCipher::Release() {
    ciphers_[0].reset();
    ciphers_[1].reset();
}
