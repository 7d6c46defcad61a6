// msgserver: the loopback messaging server, to run a messaging client against by hand. See usage().
#include <cstdio>
#include <cstring>
#include <iostream>
#include <mutex>
#include <string>

#include "support/msgserver/MsgServer.h"

namespace {

constexpr int kUsageStatus = 2;

void usage(FILE* to) {
    std::fputs(
        "usage: msgserver [--version TEXT]\n"
        "Runs the loopback messaging server on 127.0.0.1 (plain HTTP, any free port, printed at start) until\n"
        "standard input ends. Every remote call is printed as it is decoded and answered with an empty result;\n"
        "\"Echo\" on the internal object is answered, and version queries get TEXT (lines key=value, \\n for a\n"
        "line break; default: ServerVersionString=2.1.0.0 and QDProtocolVersion=12).\n",
        to);
}

std::string unescape(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    std::string version;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0 && i + 1 < argc) {
            version = unescape(argv[++i]);
        } else if (std::strcmp(argv[i], "--help") == 0) {
            usage(stdout);
            return 0;
        } else {
            usage(stderr);
            return kUsageStatus;
        }
    }
    std::mutex printMutex;
    testsupport::MsgServer server([&](const testsupport::RmiRequest& r) {
        std::lock_guard<std::mutex> lock(printMutex);
        std::printf("call %s.%s command %u, %zu parameters\n", r.objectName.c_str(), r.methodName.c_str(),
                    static_cast<unsigned>(r.command), r.params.size());
        for (const testsupport::RmiParam& p : r.params)
            std::printf("  %s type %u pass %u\n", p.name.c_str(), static_cast<unsigned>(p.dataType),
                        static_cast<unsigned>(p.passType));
        std::fflush(stdout);
        return testsupport::RmiResponse{};
    });
    if (!version.empty())
        server.setVersionText(version);
    std::printf("msgserver listening on 127.0.0.1:%u\n", static_cast<unsigned>(server.port()));
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    for (const std::string& failure : server.failures())
        std::printf("refused: %s\n", failure.c_str());
    return 0;
}
