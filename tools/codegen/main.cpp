// kolvaet-codegen: turns a package's JSON model files into its C++ classes.
//
//   kolvaet-codegen --package <package.json> --out <folder> --include-prefix <prefix> <family.json>...
//
// Reads and checks the whole model first; what it cannot check yet (a text or copy that names an entity of a family
// not yet generated) it prints as a note; on a finding it prints every finding (file, entity, attribute) and
// exits with 1 without writing. Otherwise it writes one header and one source per family and the package's pair
// into the folder, each only when its text changed, so that an unchanged model rebuilds nothing.
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "codegen/Emit.h"
#include "codegen/ModelCheck.h"
#include "codegen/ModelReader.h"

namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw codegen::ModelError{path + ": cannot be read"};
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeIfChanged(const std::filesystem::path& path, const std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (in) {
        std::ostringstream old;
        old << in.rdbuf();
        if (old.str() == text)
            return;
    }
    const std::filesystem::path temporary = path.string() + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out)
            throw codegen::ModelError{temporary.string() + ": cannot be written"};
    }
    std::filesystem::rename(temporary, path);
}

// The prefix goes into #include lines as it stands: a relative folder of plain characters, so that no quote,
// backslash or parent folder can change what the generated files include.
bool validIncludePrefix(const std::string& prefix) {
    if (prefix.empty() || prefix.front() == '/' || prefix.back() == '/')
        return false;
    for (char c : prefix)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-' && c != '.' && c != '/')
            return false;
    std::size_t from = 0;
    for (;;) {
        const std::size_t slash = prefix.find('/', from);
        const std::string part = prefix.substr(from, slash == std::string::npos ? std::string::npos : slash - from);
        if (part.empty() || part == "." || part == "..")
            return false;
        if (slash == std::string::npos)
            return true;
        from = slash + 1;
    }
}

constexpr const char* kUsage =
    "usage: kolvaet-codegen --package <package.json> --out <folder> --include-prefix <prefix> <family.json>...\n";

// A mistaken call gets a sentence saying what was wrong, then the usage, on standard error and status 2; --help
// asks for the usage and gets it on standard output with status 0.
int usage(const std::string& mistake) {
    std::cerr << "kolvaet-codegen: " << mistake << "\n" << kUsage;
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string packageFile;
    std::string out;
    std::string prefix;
    std::vector<std::string> families;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage
                      << "Generates a data package's classes from its model: package.json and one file per family.\n"
                         "  --package FILE         the package's package.json\n"
                         "  --out FOLDER           where the generated files go (a file is rewritten only when it "
                         "changes)\n"
                         "  --include-prefix PATH  the folder the generated files include each other by\n"
                         "  --help, --version\n";
            return 0;
        }
        if (arg == "--version") {
            std::cout << "kolvaet-codegen 1.0\n";
            return 0;
        }
        const bool valued = arg == "--package" || arg == "--out" || arg == "--include-prefix";
        if (valued && i + 1 < argc) {
            (arg == "--package" ? packageFile : arg == "--out" ? out : prefix) = argv[++i];
        } else if (valued) {
            return usage(arg + " needs a value");
        } else if (!arg.empty() && arg[0] == '-') {
            return usage("unknown option " + arg);
        } else {
            families.push_back(arg);
        }
    }
    if (packageFile.empty())
        return usage("--package is missing");
    if (out.empty())
        return usage("--out is missing");
    if (prefix.empty())
        return usage("--include-prefix is missing");
    if (!validIncludePrefix(prefix)) {
        std::cerr << "kolvaet-codegen: --include-prefix \"" << prefix
                  << "\" is not a relative folder of letters, digits, '_', '-', '.' and '/' without \"..\"\n";
        return 2;
    }
    try {
        codegen::Package package = codegen::readPackage(readFile(packageFile), packageFile);
        for (const std::string& family : families)
            codegen::readFamily(package, readFile(family), family);
        codegen::check(package);
        // What waits for another family is said, so that it is not taken for checked.
        for (const std::string& notice : codegen::notices(package))
            std::cerr << "note: " << notice << "\n";
        std::vector<codegen::GeneratedFile> files = codegen::emitPackage(package, prefix);
        for (const codegen::Family& family : package.families) {
            if (!family.emitted)
                continue;
            auto more = codegen::emitFamily(package, family, prefix);
            files.insert(files.end(), more.begin(), more.end());
        }
        std::filesystem::create_directories(out);
        for (const codegen::GeneratedFile& file : files)
            writeIfChanged(std::filesystem::path(out) / file.name, file.text);
    } catch (const codegen::ModelError& error) {
        std::cerr << error.message << "\n";
        return 1;
    } catch (const std::exception& error) {
        std::cerr << "kolvaet-codegen: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
