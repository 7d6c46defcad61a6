#pragma once
// The engine's interface to a pluggable TLS crypto provider. No provider ships with this system; the interface
// exists so that one can be added (tests use a small fake).
//
// A provider is found through a descriptor: its version function (must report 1.10) and a lookup of its entry
// functions by name ("VRCIGetEnvIface", "VRCIGetStreamIface", "VRCIGetStreamConnIface", "VRCIGetErrorIface"),
// each returning the interface table below.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/stream/CVStreamError.h"

struct CVVrciError {
    uint16_t code = 0;
    uint32_t systemCode = 0;
    std::string text;
};

// I/O results of the callbacks handed to a provider.
enum : int { kCVVrciIoOk = 0, kCVVrciIoError = 1, kCVVrciIoAgain = 2, kCVVrciIoNothing = 3 };

struct CVVrciCallbacks {
    void* (*alloc)(void* context, size_t size);
    void (*free)(void* context, void* block);
    int (*zero)(void* context);
    // Over the layer below the provider TLS layer.
    int (*read)(void* context, void* buffer, size_t n, size_t* count);
    int (*write)(void* context, const void* data, size_t n, size_t* count);
    void* context;
};

struct CVVrciOption {
    std::string name;
    std::string value;
    bool used = false;  // set by the provider for options it took
};

struct CVVrciEnvIface {
    // 0 on success.
    int (*create)(const CVStreamAllocator* allocator, const char* description, void** environment, CVVrciError* error);
    void (*destroy)(void* environment);
};

struct CVVrciStreamIface {
    int (*create)(void* environment, const CVVrciCallbacks* callbacks, void* layer, int flags, CVVrciError* error,
                  void** stream);
    int (*setOptions)(void* stream, int flags, std::vector<CVVrciOption>* options);
    void (*close)(void* stream);
    void (*getError)(void* stream, CVVrciError* error);
    void (*destroy)(void* stream);
};

struct CVVrciConnIface {
    int (*create)(void* stream, const CVVrciCallbacks* callbacks, void* layer, int flags, CVVrciError* error,
                  void** connection);
    // 0 with count, kCVVrciIoAgain to be called again, anything else an error.
    int (*read)(void* connection, void* buffer, size_t n, size_t* count);
    int (*write)(void* connection, const void* data, size_t n, size_t* count);
    int (*flush)(void* connection);
    void (*getError)(void* connection, CVVrciError* error);
    void (*destroy)(void* connection);
};

struct CVVrciErrorIface {
    void (*clear)(void* environment, CVVrciError* error);
};

struct CVVrciProviderInterfaces {
    const CVVrciEnvIface* env = nullptr;
    const CVVrciStreamIface* stream = nullptr;
    const CVVrciConnIface* connection = nullptr;
    const CVVrciErrorIface* error = nullptr;
};

struct CVVrciProviderDescriptor {
    void (*version)(int* major, int* minor);
    const void* (*lookup)(const char* name);
};
