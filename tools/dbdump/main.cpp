// dbdump [--help] [--version] DATABASE-FILE [KEY]: the file header, the page map of the main file and the
// database check. The key is read from the environment variable DBDUMP_KEY when not given, so that it need
// not appear in the process list; it is never printed.
#include <getopt.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ShellErrors.h"
#include "engine/core/CVErrorPost.h"
#include "engine/core/CVMemory.h"
#include "engine/core/db/CVCheck.h"
#include "engine/core/db/CVConnection.h"
#include "engine/core/storage/CVStore.h"

namespace {

void printHeader(const uint8_t* h) {
    std::printf("header\n");
    std::printf("  format version   %u.%u\n", cvGet16(h + kCVHdrVersion), cvGet16(h + kCVHdrMinor));
    std::printf("  page size        %u (log2 %u)\n", cvGet16(h + kCVHdrPageSize), h[kCVHdrLog2]);
    std::printf("  checksum level   %u\n", h[kCVHdrChecksumLevel]);
    std::printf("  database flags   0x%x\n", cvGet32(h + kCVHdrFlags));
    std::printf("  state            %u\n", h[kCVHdrState]);
    std::printf("  open flag        %u\n", h[kCVHdrOpenFlag]);
    std::printf("  checkpoints      %u\n", cvGet32(h + kCVHdrCheckpoints));
    std::printf("  root record      0x%08x\n", cvGet32(h + kCVHdrRootRecord));
    std::printf("  records          %u\n", cvGet32(h + kCVHdrRecordCount));
    std::printf("  map copy         %u\n", h[kCVHdrMapCopy]);
    std::printf("  logical pages    %u (in use %u)\n", cvGet32(h + kCVHdrLogicalHigh), cvGet32(h + kCVHdrLogicalInUse));
    std::printf("  physical pages   %u\n", cvGet32(h + kCVHdrPhysicalPages));
    std::printf("  opens / closes   %u / %u\n", cvGet32(h + kCVHdrOpens), cvGet32(h + kCVHdrCleanCloses));
    std::printf("  encrypted        %s\n", cvKeyCheckIsPlain(h + kCVHdrKeyCheck) ? "no" : "yes");
    std::printf("  uuid             ");
    for (int i = 0; i < 16; ++i) {
        std::printf("%02x", h[kCVHdrUuid + i]);
    }
    std::printf("\n");
}

void printMap(CVStore* store) {
    CVPageMap* map = store->maps[kCVMainFile].get();
    std::printf("page map (logical -> physical, tag)\n");
    uint32_t tag = 0;
    unsigned shown = 0;
    for (uint32_t p = cvPageMapNextInUse(map, 0, &tag); p != kCVNoPage; p = cvPageMapNextInUse(map, p + 1, &tag)) {
        std::printf("  %6u -> %6u  0x%08x\n", p, map->Entry(p) & kCVMapPhysMask, tag);
        ++shown;
    }
    std::printf("  %u pages in use, %llu pending\n", shown,
                static_cast<unsigned long long>(map->pending));
}

// "0 (OK)" for a sound file (a warning in the engine's form), else the shell's sentence with the code. The
// error block keeps 70 bytes of parameters, so a long path comes back cut: the sentence names the whole `path`.
std::string outcome(const CVError& block, const std::string& path) {
    if (block.sqlcode >= 0) {
        char text[256];
        cvErrorGetString(&block, text, sizeof text);
        return text;
    }
    std::string sentence = shellErrorSentence(block);
    char parameter[kCVParmAreaSize + 1] = {};
    if (cvErrorGetParameterCount(&block) >= 1)
        cvErrorGetParameter(&block, 1, parameter, sizeof parameter);
    const std::string cut = parameter;
    if (!cut.empty() && cut.size() < path.size() && path.compare(0, cut.size(), cut) == 0) {
        const size_t at = sentence.find("'" + cut + "'");
        if (at != std::string::npos)
            sentence.replace(at + 1, cut.size(), path);
    }
    return sentence + " (SQLCODE " + std::to_string(block.sqlcode) + ")";
}

void usage(FILE* to) {
    std::fputs(
        "usage: dbdump [--help] [--version] DATABASE-FILE [KEY]\n"
        "Prints the file header, the page map of the main file and the result of the database check.\n"
        "The key may come from the environment variable DBDUMP_KEY instead of the command line.\n",
        to);
}

}  // namespace

int main(int argc, char** argv) {
    enum : int { kHelp = 1000, kVersion };
    static const option kOptions[] = {
        {"help", no_argument, nullptr, kHelp}, {"version", no_argument, nullptr, kVersion}, {nullptr, 0, nullptr, 0}};
    opterr = 0;
    for (int c; (c = getopt_long(argc, argv, "+", kOptions, nullptr)) != -1;) {
        if (c == kHelp) {
            usage(stdout);
            return 0;
        }
        if (c == kVersion) {
            std::puts("dbdump 1.0");
            return 0;
        }
        std::fprintf(stderr, "dbdump: unknown option %s\n", argv[optind - 1]);
        usage(stderr);
        return 2;
    }
    argv += optind - 1;
    argc -= optind - 1;
    if (argc < 2 || argc > 3) {
        usage(stderr);
        return 2;
    }
    const char* key = argc > 2 ? argv[2] : std::getenv("DBDUMP_KEY");
    CVContext ctx;
    if (!cvRegisterContext(&ctx)) {
        std::fprintf(stderr, "dbdump: the engine could not start\n");
        return 1;
    }
    cvEngineEnter(&ctx);
    CVDbState state;
    cvCurrent().database = &state;
    CVStoreParams p;
    p.path = argv[1];
    p.key = key;
    p.database = &state;
    p.flushToStorage = false;
    uint8_t reported = 0;
    if (auto store = cvStoreOpen(p, &reported)) {
        printHeader(cvStoreHeader(store.get()));
        printMap(store.get());
        cvStoreClose(std::move(store), false);
    }
    cvCurrent().database = nullptr;
    CVError block;
    block.CopyFromContext(&ctx);
    const std::string opened = outcome(block, argv[1]);
    cvEngineLeave();
    if (block.sqlcode < 0) {
        std::printf("open: %s\n", opened.c_str());
    }
    std::string parameters = std::string("DBF=") + argv[1];
    if (key) {
        // Quoted, so that a key holding ";" or blanks stays one value.
        const char quote = std::strchr(key, '"') ? '\'' : '"';
        parameters += std::string(";DBKEY=") + quote + key + quote;
    }
    const int32_t code = cvCheckDatabase(&ctx, parameters.c_str());
    block.CopyFromContext(&ctx);
    std::printf("cvCheckDatabase: %s\n", outcome(block, argv[1]).c_str());
    cvWipe(parameters.data(), parameters.size());
    cvShutdownEngine(&ctx);
    return code < 0 ? 1 : 0;
}
