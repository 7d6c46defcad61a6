// dbdump [--help] [--version] DATABASE-FILE [KEY]: the file header, the page map of the main file and the
// database check. The key is read from the environment variable DBDUMP_KEY when not given, so that it need
// not appear in the process list; it is never printed.
#include <getopt.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "ShellErrors.h"
#include "engine/api/CVApi.h"

namespace {

void printHeader(const CVFileHeaderDescription& h) {
    std::printf("header\n");
    std::printf("  format version   %u.%u\n", h.formatVersion, h.formatMinor);
    std::printf("  page size        %u (log2 %u)\n", h.pageSize, h.pageSizeLog2);
    std::printf("  checksum level   %u\n", h.checksumLevel);
    std::printf("  database flags   0x%x\n", h.flags);
    std::printf("  state            %u\n", h.state);
    std::printf("  open flag        %u\n", h.openFlag);
    std::printf("  checkpoints      %u\n", h.checkpoints);
    std::printf("  root record      0x%08x\n", h.rootRecord);
    std::printf("  records          %u\n", h.records);
    std::printf("  map copy         %u\n", h.mapCopy);
    std::printf("  logical pages    %u (in use %u)\n", h.logicalHigh, h.logicalInUse);
    std::printf("  physical pages   %u\n", h.physicalPages);
    std::printf("  opens / closes   %u / %u\n", h.opens, h.cleanCloses);
    std::printf("  encrypted        %s\n", h.encrypted ? "yes" : "no");
    std::printf("  uuid             ");
    for (const uint8_t byte : h.uuid) {
        std::printf("%02x", byte);
    }
    std::printf("\n");
}

void printMap(const CVFileDescription& file) {
    std::printf("page map (logical -> physical, tag)\n");
    for (const CVPageMapEntryDescription& page : file.pages) {
        std::printf("  %6u -> %6u  0x%08x\n", page.logical, page.physical, page.tag);
    }
    std::printf("  %zu pages in use, %llu pending\n", file.pages.size(),
                static_cast<unsigned long long>(file.pendingPages));
}

// "0 (OK)" for a sound file (a warning in the engine's form), else the shell's sentence with the code. The
// error block keeps 70 bytes of parameters, so a long path comes back cut: the sentence names the whole `path`.
std::string outcome(const CVError& block, const std::string& path) {
    if (block.sqlcode >= 0) {
        char text[256];
        cvApiErrorText(&block, text, sizeof text);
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
        std::fprintf(stderr, "dbdump: expected a database file and at most a key, got %d argument%s\n", argc - 1,
                     argc == 2 ? "" : "s");
        usage(stderr);
        return 2;
    }
    const char* key = argc > 2 ? argv[2] : std::getenv("DBDUMP_KEY");
    CVFileDescription file;
    CVError block;
    if (cvApiDescribeFile(argv[1], key, &file, &block)) {
        printHeader(file.header);
        printMap(file);
    }
    if (block.sqlcode < 0) {
        std::printf("open: %s\n", outcome(block, argv[1]).c_str());
    }
    const int32_t code = cvApiCheckFile(argv[1], key, &block);
    std::printf("cvCheckDatabase: %s\n", outcome(block, argv[1]).c_str());
    return code < 0 ? 1 : 0;
}
