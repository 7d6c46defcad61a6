// Makes deploy files for the tests: the image of a database file, compressed by zlib and, with a password,
// encrypted in AES-256-CBC blocks with n pad bytes of value n. Options spoil one part of it.
#pragma once

#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/storage/CVCipher.h"
#include "engine/core/storage/CVDbFormat.h"
#include "engine/core/storage/CVDeploy.h"
#include "platform/crypto/Aes.h"

struct DeployOptions {
    const char* password = nullptr;  // null: not encrypted
    bool badMagic = false;
    int lastPad = 0;     // non-zero: the last block ends in this byte instead of proper padding
    size_t cutBody = 0;  // bytes removed from the end of the (encrypted) body
};

inline std::vector<uint8_t> packDeploy(const std::vector<uint8_t>& image, const DeployOptions& options) {
    namespace crypto = platform::crypto;
    std::vector<uint8_t> out(64, 0);
    std::memcpy(out.data(), kCVDeployMagic, 16);
    if (options.badMagic) {
        out[15] = 0x1B;
    }
    uLongf size = compressBound(static_cast<uLong>(image.size()));
    std::vector<uint8_t> body(size);
    compress2(body.data(), &size, image.data(), static_cast<uLong>(image.size()), 6);
    body.resize(size);
    if (options.password) {
        cvPut32(&out[16], kCVDeployEncrypted);
        for (int i = 0; i < 16; ++i) {
            out[32 + i] = static_cast<uint8_t>(0xA0 + i);
        }
        uint8_t key[32];
        if (!cvDeriveKey(options.password, std::strlen(options.password), &out[32], 16, kCVDeployIterations, key)) {
            return {};  // no key: an empty file, which every unpack refuses
        }
        const uint8_t zero[16] = {};
        auto check =
            crypto::aesEncrypt(crypto::AesMode::Cbc, key, zero,
                               std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(kCVDeployCheckText), 16));
        std::memcpy(&out[48], check->data(), 16);
        if (options.lastPad) {
            const size_t pad = 16 - body.size() % 16;
            body.insert(body.end(), pad, static_cast<uint8_t>(pad));
            body.back() = static_cast<uint8_t>(options.lastPad);
            // When the proper padding happens to be as long as the byte says, spoil the byte before it too.
            if (options.lastPad >= 2 && options.lastPad <= 16) {
                body[body.size() - 2] = static_cast<uint8_t>(options.lastPad + 1);
            }
            body = *crypto::aesEncrypt(crypto::AesMode::Cbc, key, zero, body);
        } else {
            body = *crypto::aesEncrypt(crypto::AesMode::Cbc, key, zero, body, crypto::AesPadding::Pkcs7);
        }
    }
    body.resize(body.size() - options.cutBody);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}
