// What a back end's start reads of the package model and the data set, kept in a file for the next process of the
// same test program: a program whose tests each run in a process of their own would otherwise read and check both
// folders (most of a start's time) in every one of them.
//
// The file holds a key (what the start read: the folders' files with their sizes and times of change, the day, the
// scale, and the program itself, so that a rebuilt program never meets an old file), the checksum of what follows,
// and the model and data set as bytes. A file of another key, of another format or cut short is not taken; the
// start then reads the folders. So is one whose bytes fail their checksum (a byte flipped on the disk), with a
// warning that it was damaged and is made again.
// Beside it, the keys of the CA and the server that each start of a process made (below).
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "support/demobackend/DemoData.h"
#include "support/demobackend/DemoModel.h"

namespace demobackend {

// What Model::load(packagesDir) and DataSet::load(model, dataDir, today, scale) read: the files of both folders
// with their sizes and times of change, the day and the scale (the same text while none of them changes).
std::string inputsKey(const std::filesystem::path& packagesDir, const std::filesystem::path& dataDir,
                      const testsupport::SyncDate& today, int scale);
// The model and the data set those calls give: from the file that an earlier process of this program kept in
// `cache` for the same inputs, or loaded (and then kept there). An empty `cache`: loaded. Throws as the calls do.
// A kept file of these inputs that is damaged is said through `warn` (when given), and made again.
void loadKeptInputs(const std::filesystem::path& packagesDir, const std::filesystem::path& dataDir,
                    const testsupport::SyncDate& today, int scale, const std::filesystem::path& cache, Model& model,
                    DataSet& data, const std::function<void(const std::string&)>& warn = {});

// The private keys (PEM) of the CA and the server of a process's start number `start` (0 for its first): those an
// earlier process kept in `cache` for its start of that number, or none. Generating them is most of a start's
// time after the inputs; each start of a process takes its own pair, so that a back end started again in the
// same process has other keys, as a device that registered with the first one must notice.
std::vector<std::string> keptStartKeys(const std::filesystem::path& cache, int start);
// Keeps the keys of that start (owner-only files, each written whole); a file that cannot be written is left out.
void keepStartKeys(const std::filesystem::path& cache, int start, const std::string& caKeyPem,
                   const std::string& serverKeyPem);

// An exclusive lock on the file `path`.lock, held from construction to destruction (released by the system when
// the process ends in between). The processes of one test program start together: the first that finds nothing
// kept makes it while the others wait, instead of each of them making it at once, which took the memory and the
// cores of a loaded machine for minutes. A lock file that cannot be opened locks nothing.
class KeptFileLock {
  public:
    explicit KeptFileLock(const std::filesystem::path& path);
    ~KeptFileLock();
    KeptFileLock(const KeptFileLock&) = delete;
    KeptFileLock& operator=(const KeptFileLock&) = delete;

  private:
    int fd_ = -1;
};
// The file that keeps the CA's key of start `start`: what KeptFileLock locks while a start's keys are made.
std::filesystem::path startKeysFile(const std::filesystem::path& cache, int start);

// The model and the data set as bytes that readInputsBytes reads back as the same.
std::string inputsBytes(const Model& model, const DataSet& data);
// false when the bytes are not whole bytes of inputsBytes (the outputs are then unspecified).
bool readInputsBytes(std::string_view bytes, Model& model, DataSet& data);

// The file in `folder` that keeps the inputs of `key` (the folder is created).
std::filesystem::path keptInputsFile(const std::filesystem::path& folder, const std::string& key);
// Writes the file whole: another process that reads it meets the old file, none, or the new one, never a part.
// A file that cannot be written is left out (the next start reads the folders).
void keepInputs(const std::filesystem::path& file, const std::string& key, const Model& model, const DataSet& data);
// false when there is no such file, or it keeps another key, or is not whole; `damage` (when given) then says why
// a file of this key was not taken (its checksum, its bytes), and stays empty for a file of another key or none.
bool readKeptInputs(const std::filesystem::path& file, const std::string& key, Model& model, DataSet& data,
                    std::string* damage = nullptr);

}  // namespace demobackend
