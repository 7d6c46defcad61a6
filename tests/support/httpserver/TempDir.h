#pragma once
// A unique temporary folder under $KOLVAET_TEST_TMP (or the system temp dir), removed with its contents.

#include <filesystem>
#include <string>

namespace testsupport {

class TempDir {
  public:
    explicit TempDir(const std::string& tag);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};

void writeFile(const std::string& path, const std::string& bytes);
// Writes the file readable and writable by its owner only (0600) from its creation on, whatever the umask; an
// existing file is truncated and made 0600 first.
void writeOwnerOnlyFile(const std::string& path, const std::string& bytes);
std::string readFile(const std::string& path);

}  // namespace testsupport
