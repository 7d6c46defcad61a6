// platform_crypto: random bytes, digests, HMAC, PBKDF2, AES and UUIDs over OpenSSL (EVP interfaces only).
// Include this header or the one of the part you need.
#pragma once

#include "platform/crypto/Aes.h"
#include "platform/crypto/AesGcm.h"
#include "platform/crypto/CryptoError.h"
#include "platform/crypto/Digest.h"
#include "platform/crypto/Hmac.h"
#include "platform/crypto/Pbkdf2.h"
#include "platform/crypto/Random.h"
#include "platform/crypto/Uuid.h"
