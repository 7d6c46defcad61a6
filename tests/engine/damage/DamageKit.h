// Damage made on purpose: a database file opened at the store (no database started, nothing recovered), its
// pages changed through the page cache and checkpointed, so the file is damaged the way a bad write leaves
// it but every checksum agrees. Used by the damaged-file tests; one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/storage/CVStore.h"

// Where an index leaf holds its neighbours: the previous leaf (3 bytes), then the next leaf.
inline constexpr size_t kDamageLeafPrevious = 20;
inline constexpr size_t kDamageLeafNext = 23;
// The SQLCODE with which a read of a damaged page fails.
inline constexpr int32_t kDamageStorageError = -305;

// A leaf of an index as the file holds it.
struct DamageLeaf {
    uint32_t page = 0;
    uint32_t previous = 0;
    uint32_t next = 0;
};

// Opens path (key may be empty) at the store, finds the longest chain of index leaves (the user table's
// index in a file with one table of many rows) and calls damage with the store and the chain in order.
// Then checkpoints and closes. False when the file could not be opened or changed.
bool damageLeafChain(const std::string& path, const std::string& key,
                     const std::function<void(CVStore*, const std::vector<DamageLeaf>&)>& damage);

// Opens path at the store and hands change every record of every record page, pinned for writing; change
// returns true when it changed the record. Then checkpoints and closes. False when the file could not be
// opened or changed.
bool damageRecords(const std::string& path, const std::string& key,
                   const std::function<bool(uint32_t recordId, uint8_t* data, uint16_t length)>& change);

// Opens path at the store and calls damage with the store and every row-directory leaf page of the file (all
// tables'), in page order. Then checkpoints and closes. False when the file could not be opened or changed.
bool damageDirectoryLeaves(const std::string& path, const std::string& key,
                           const std::function<void(CVStore*, const std::vector<uint32_t>&)>& damage);

// Pins page for writing and hands its bytes to change; false when the page cannot be pinned.
bool damagePage(CVStore* store, uint32_t page, const std::function<void(uint8_t*)>& change);

// The database check of the file: its SQLCODE (0 when sound) and the error text.
int32_t damageCheck(const std::string& path, const std::string& key, std::string* text = nullptr);
