// What the open of the previous release (format 13, minor 0 only, no commit proofs) takes of a file's header
// area, beside what this build's open takes, so that a test can show that no file this build leaves is read
// wrongly by the older one: it either refuses the file as a newer format or takes the checkpoint this build
// takes (or refuses it for a first copy torn beyond reading, whose code it reports).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/CVError.h"
#include "engine/core/storage/CVDbFile.h"
#include "engine/core/storage/CVDbFormat.h"

struct HeaderReading {
    int32_t code = 0;          // 0, or the code the open refuses the file with
    uint32_t checkpoints = 0;  // of the header taken
};

// The previous release: copy 0 when it passes the header checks (minor 0 among them) and its check word is the
// plain one or 0, else copy 1 when it passes them with the plain check word, else the first copy's code.
inline HeaderReading previousReleaseReads(const std::vector<uint8_t>& file) {
    const auto judge = [&](size_t at, bool requireCheck) -> int32_t {
        if (file.size() < at + kCVHeaderSlotSize) {
            return at == 0 ? kCVErrNotDatabaseFile : kCVErrHeaderDamaged;
        }
        const uint8_t* copy = file.data() + at;
        uint8_t header[kCVHeaderSize];
        std::memcpy(header, copy, kCVHeaderSize);
        const uint16_t minor = cvGet16(header + kCVHdrMinor);
        if (std::memcmp(header, kCVFileMagic, sizeof kCVFileMagic) != 0) {
            return kCVErrNotDatabaseFile;
        }
        if (cvGet16(header + kCVHdrVersion) != kCVFormatVersion) {
            return kCVErrFormatVersion;
        }
        if (minor != 0) {
            return kCVErrNewerFormat;
        }
        const int32_t code = cvHeaderCheck(header, kCVHeaderSize);
        if (code != 0) {
            return code;
        }
        const uint32_t check = cvGet32(copy + kCVHeaderCheckOffset);
        if (check == 0) {
            return requireCheck ? kCVErrHeaderDamaged : 0;
        }
        return check == cvHeaderCopyCheck(header) ? 0 : kCVErrHeaderDamaged;
    };
    HeaderReading reading;
    const int32_t first = judge(0, false);
    const int32_t second = judge(kCVHeaderCopyOffset, true);
    if (first == 0 || second == 0) {
        reading.checkpoints = cvGet32(file.data() + (first == 0 ? 0 : kCVHeaderCopyOffset) + kCVHdrCheckpoints);
    } else {
        reading.code = first;
    }
    return reading;
}

// This build's open of the same bytes (the copy it takes, proofs read back from them).
inline HeaderReading thisBuildReads(const std::vector<uint8_t>& file) {
    const size_t area = std::min<size_t>(file.size(), 2 * kCVHeaderSectorSize);
    const CVProofPageReader read = [&](uint32_t physical, uint32_t pageSize, uint8_t* buffer) {
        const uint64_t offset = cvPhysicalOffset(physical, pageSize);
        if (offset + pageSize > file.size()) {
            return false;
        }
        std::memcpy(buffer, file.data() + offset, pageSize);
        return true;
    };
    HeaderReading reading;
    uint8_t header[kCVHeaderSize] = {};
    bool repair = false;
    reading.code = cvHeaderAreaSelect(file.data(), area, file.size(), read, header, &repair);
    reading.checkpoints = cvGet32(header + kCVHdrCheckpoints);
    return reading;
}

// The two copies' checkpoints, minor versions and check words (plain, proof, other), for a failure's message.
inline std::string describeCopies(const std::vector<uint8_t>& file) {
    std::string text;
    for (size_t at : {size_t{0}, kCVHeaderCopyOffset}) {
        if (file.size() < at + kCVHeaderSectorSize) {
            break;
        }
        const uint8_t* copy = file.data() + at;
        const uint32_t check = cvGet32(copy + kCVHeaderCheckOffset);
        const char* kind = check == cvHeaderCheckWord(copy, nullptr)                                 ? "plain"
                           : check == cvHeaderCheckWord(copy, copy + kCVHeaderProofOffset) ? "proof"
                                                                                           : "other";
        text += "; copy at " + std::to_string(at) + ": checkpoint " + std::to_string(cvGet32(copy + kCVHdrCheckpoints)) +
                ", minor " + std::to_string(cvGet16(copy + kCVHdrMinor)) + ", " + kind + ", header check " +
                std::to_string(cvHeaderCheck(copy, kCVHeaderSize));
    }
    return text;
}

// Empty when the previous release takes the checkpoint this build takes, or refuses the file: as a newer format,
// or for a first copy that is itself torn (whose failure it reports). Else what it would do instead: take another
// checkpoint, or call a sound file damaged.
inline std::string previousReleaseMisreads(const std::vector<uint8_t>& file) {
    const HeaderReading before = previousReleaseReads(file);
    const HeaderReading now = thisBuildReads(file);
    if (before.code == 0) {
        if (now.code == 0 && before.checkpoints == now.checkpoints) {
            return std::string();
        }
        return "the previous release takes checkpoint " + std::to_string(before.checkpoints) + ", this build " +
               (now.code == 0 ? "checkpoint " + std::to_string(now.checkpoints) : "refuses it") + describeCopies(file);
    }
    bool firstSound = file.size() >= kCVHeaderSectorSize && cvHeaderCheck(file.data(), kCVHeaderSize) == 0;
    if (firstSound) {
        const uint32_t check = cvGet32(file.data() + kCVHeaderCheckOffset);
        firstSound = check == cvHeaderCheckWord(file.data(), nullptr) ||
                     (cvGet16(file.data() + kCVHdrMinor) != 0 &&
                      check == cvHeaderCheckWord(file.data(), file.data() + kCVHeaderProofOffset));
    }
    if (before.code == kCVErrNewerFormat || now.code != 0 || !firstSound) {
        return std::string();
    }
    return "the previous release refuses it with " + std::to_string(before.code) + ", this build opens checkpoint " +
           std::to_string(now.checkpoints) + describeCopies(file);
}
