/*
 * Turns a loaded model and data set into one run of bytes and back, and keeps those bytes in a
 * file so that a later load can skip the source folders. loadKeptInputs drives it: it builds a key
 * from the folders, the day, the scale and the running program, tries the kept file, then takes a
 * lock and tries again before it loads and keeps. InputsWriter and InputsReader mirror each other
 * call for call, and InputsCodec fixes the order of the fields, so a change on one side needs the
 * same change on the other. RowStore uses the same encoding in memory, packing its rows into
 * compressed blocks that go into the file as they are. The start keys lie beside that file and go
 * through the same whole-file write.
 */
#include "support/demobackend/DemoInputs.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "support/httpserver/TempDir.h"

#include <zlib.h>

namespace demobackend {

namespace fs = std::filesystem;
using testsupport::SyncColumnSchema;
using testsupport::SyncDate;
using testsupport::SyncDecimal;
using testsupport::SyncPoint;
using testsupport::SyncRow;
using testsupport::SyncTableSchema;
using testsupport::SyncTime;
using testsupport::SyncTimestamp;
using testsupport::SyncValue;

namespace {

// The first line of a kept file; a change of the layout below, or of the rows the loader makes of the same files
// (4: the keys of the rows numbered after the daily figures), changes it.
constexpr std::string_view kInputsMagic = "kolvaet demo inputs 4\n";

// Numbers as base-128 digits, low first (signed ones zig-zagged), texts as their length and bytes, doubles as the
// bytes of their bit pattern.
class InputsWriter {
  public:
    explicit InputsWriter(std::string& out) : out_(out) {}
    // The top bit of a byte says that another digit follows. 300 becomes 0xAC 0x02: its low seven
    // bits are 0x2C, marked with 0x80, and 300 >> 7 leaves 2. Zero still takes one byte.
    void count(uint64_t n) {
        while (n >= 0x80) {
            out_.push_back(static_cast<char>((n & 0x7F) | 0x80));
            n >>= 7;
        }
        out_.push_back(static_cast<char>(n));
    }
    // Zig-zagging keeps small negative numbers short: 0, -1, 1, -2 become 0, 1, 2, 3. The shift is
    // done on the unsigned value, where the top bit may fall out without undefined behaviour.
    void integer(int64_t n) { count((static_cast<uint64_t>(n) << 1) ^ (n < 0 ? ~uint64_t{0} : uint64_t{0})); }
    // The bits are copied rather than the number printed, so a negative zero or a NaN comes back
    // exactly. Shifting them out low byte first makes the result independent of the machine's byte
    // order.
    void real(double d) {
        uint64_t bits = 0;
        std::memcpy(&bits, &d, sizeof bits);
        for (int i = 0; i < 8; ++i)
            out_.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
    }
    void text(const std::string& s) {
        count(s.size());
        out_ += s;
    }
    void texts(const std::vector<std::string>& list) {
        count(list.size());
        for (const std::string& s : list)
            text(s);
    }
    void textMap(const std::map<std::string, std::string>& map) {
        count(map.size());
        for (const auto& [k, v] : map) {
            text(k);
            text(v);
        }
    }
    // The variant's index is the tag in front of the value, so the order of SyncValue's
    // alternatives is part of the format. InputsReader::value has to give each tag the same
    // meaning.
    void value(const SyncValue& v) {
        count(v.index());
        switch (v.index()) {
            case 0:
                break;
            case 1:
                integer(std::get<int64_t>(v));
                break;
            case 2:
                text(std::get<std::string>(v));
                break;
            case 3: {
                const SyncPoint& p = std::get<SyncPoint>(v);
                integer(p.srid);
                real(p.x);
                real(p.y);
                count(p.wkbLength);
                break;
            }
            case 4:
                text(std::get<SyncDecimal>(v).text);
                break;
            case 5:
                date(std::get<SyncDate>(v));
                break;
            case 6:
                time(std::get<SyncTime>(v));
                break;
            case 7:
                date(std::get<SyncTimestamp>(v).date);
                time(std::get<SyncTimestamp>(v).time);
                break;
            default:
                real(std::get<double>(v));
                break;
        }
    }
    // The length of each row is written as well, so rows of one list may differ in length.
    void rows(const std::vector<SyncRow>& list) {
        count(list.size());
        for (const SyncRow& row : list) {
            count(row.size());
            for (const SyncValue& v : row)
                value(v);
        }
    }
    void rowsByName(const std::map<std::string, std::vector<SyncRow>>& map) {
        count(map.size());
        for (const auto& [name, list] : map) {
            text(name);
            rows(list);
        }
    }

  private:
    void date(const SyncDate& d) {
        integer(d.year);
        integer(d.month);
        integer(d.day);
    }
    void time(const SyncTime& t) {
        integer(t.hour);
        integer(t.minute);
        integer(t.second);
        integer(t.microsecond);
    }
    std::string& out_;
};

// Reads what InputsWriter wrote; the first fault stops it (ok() false) and every later read gives zeros.
class InputsReader {
  public:
    // Only a view is held: the bytes must outlive the reader. The texts it returns are copies and
    // may outlive both.
    explicit InputsReader(std::string_view in) : in_(in) {}
    bool ok() const { return ok_; }
    bool atEnd() const { return at_ == in_.size(); }
    uint64_t count() {
        uint64_t n = 0;
        for (int shift = 0; ok_; shift += 7) {
            // Ten digits, at shifts 0 to 63, cover 64 bits; an eleventh is a fault, as is running
            // out of bytes before a digit without the top bit. For 0xAC 0x02 the loop gives 0x2C +
            // (2 << 7) = 300.
            if (at_ >= in_.size() || shift > 63)
                return fail();
            const auto byte = static_cast<unsigned char>(in_[at_++]);
            n |= static_cast<uint64_t>(byte & 0x7F) << shift;
            if ((byte & 0x80) == 0)
                return n;
        }
        return 0;
    }
    // A number of elements that follow, each at least a byte: no more than the bytes left.
    size_t elements() {
        const uint64_t n = count();
        // Checked before a caller sizes a vector by it, so a damaged count cannot ask for billions
        // of elements. The subtraction cannot wrap, because at_ never passes the end.
        if (n > in_.size() - at_)
            return static_cast<size_t>(fail());
        return static_cast<size_t>(n);
    }
    int64_t integer() {
        const uint64_t z = count();
        // Undoes the zig-zag: the low bit chooses between xor with 0 and xor with -1. 3 gives 1 ^
        // -1 = -2, and 4 gives 2 ^ 0 = 2.
        return static_cast<int64_t>(z >> 1) ^ -static_cast<int64_t>(z & 1);
    }
    // For fields held as int: a number outside 32 bits counts as a fault instead of being cut down
    // to a wrong value.
    int small() {
        const int64_t n = integer();
        if (n < INT32_MIN || n > INT32_MAX)
            return static_cast<int>(fail());
        return static_cast<int>(n);
    }
    double real() {
        // This needs no look at ok_: a fault moves at_ to the end, so no bytes are left and the
        // read gives 0.
        if (in_.size() - at_ < 8)
            return static_cast<double>(fail());
        uint64_t bits = 0;
        for (int i = 0; i < 8; ++i)
            bits |= static_cast<uint64_t>(static_cast<unsigned char>(in_[at_++])) << (8 * i);
        double d = 0;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }
    std::string text() {
        const size_t n = elements();
        if (!ok_)
            return {};
        std::string s(in_.substr(at_, n));
        at_ += n;
        return s;
    }
    std::vector<std::string> texts() {
        // The list gets its full length first. If a fault comes midway, the remaining texts are
        // empty and the list keeps that length, so callers must ask ok() before they use it.
        std::vector<std::string> list(elements());
        for (std::string& s : list)
            s = text();
        return list;
    }
    std::map<std::string, std::string> textMap() {
        std::map<std::string, std::string> map;
        for (size_t n = elements(); n > 0 && ok_; --n) {
            // The key is read in a statement of its own because C++ does not fix the order in
            // which arguments are evaluated; two reads inside the emplace call could swap key and
            // value.
            std::string k = text();
            map.emplace(std::move(k), text());
        }
        return map;
    }
    SyncValue value() {
        switch (count()) {
            case 0:
                return std::monostate{};
            case 1:
                return integer();
            case 2:
                return text();
            case 3: {
                SyncPoint p;
                p.srid = small();
                p.x = real();
                p.y = real();
                p.wkbLength = static_cast<size_t>(count());
                return p;
            }
            case 4:
                return SyncDecimal{text()};
            case 5:
                return date();
            case 6:
                return time();
            case 7: {
                SyncTimestamp t;
                t.date = date();
                t.time = time();
                return t;
            }
            case 8:
                return real();
            // An unknown tag leaves no way to tell how long its value is, so nothing after it
            // could be read either.
            default:
                fail();
                return std::monostate{};
        }
    }
    std::vector<SyncRow> rows() {
        std::vector<SyncRow> list(elements());
        for (SyncRow& row : list) {
            row.resize(elements());
            for (SyncValue& v : row)
                v = value();
        }
        return list;
    }
    std::map<std::string, std::vector<SyncRow>> rowsByName() {
        std::map<std::string, std::vector<SyncRow>> map;
        for (size_t n = elements(); n > 0 && ok_; --n) {
            std::string name = text();
            map.emplace(std::move(name), rows());
        }
        return map;
    }

  private:
    // Jumping to the end makes the later size checks fail by themselves, and the returned 0 lets
    // callers fail and return in one expression. It also makes atEnd() true, so the end alone does
    // not prove a good read: ok() must be asked too.
    uint64_t fail() {
        ok_ = false;
        at_ = in_.size();
        return 0;
    }
    SyncDate date() {
        SyncDate d;
        d.year = small();
        d.month = small();
        d.day = small();
        return d;
    }
    SyncTime time() {
        SyncTime t;
        t.hour = small();
        t.minute = small();
        t.second = small();
        t.microsecond = small();
        return t;
    }
    std::string_view in_;
    size_t at_ = 0;
    bool ok_ = true;
};

// The files a load reads from a folder, each with its size and time of last change: a folder whose stamp is
// unchanged holds what it held.
std::string folderStamp(const fs::path& dir, bool packageModels) {
    std::vector<fs::path> files;
    std::error_code ec;
    // With the error code, a folder that cannot be opened gives no entries instead of an
    // exception, and the stamp is then just the folder's path.
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        if (!packageModels) {
            if (entry.path().extension() == ".json")
                files.push_back(entry.path());
            continue;
        }
        // An entry without a "model" folder adds no files. Its error has a variable of its own,
        // apart from that of the outer walk.
        std::error_code inner;
        for (const auto& file : fs::directory_iterator(entry.path() / "model", inner))
            files.push_back(file.path());
    }
    // A directory walk has no fixed order. Without the sort, two processes could build different
    // stamps for the same files and miss each other's kept file.
    std::sort(files.begin(), files.end());
    std::string stamp = dir.string();
    for (const fs::path& file : files) {
        std::error_code fileEc;
        const auto size = fs::file_size(file, fileEc);
        const auto changed = fs::last_write_time(file, fileEc).time_since_epoch().count();
        stamp += '\n' + file.string() + ' ' + std::to_string(size) + ' ' + std::to_string(changed);
    }
    return stamp;
}

// The program that runs: a rebuilt one may read the same files differently.
std::string programStamp() {
    std::error_code ec;
    // On Linux this is a link to the running executable. The size and the time are those of the
    // file it points to, and read_symlink adds its path, so two programs sharing a cache folder
    // have different stamps.
    const fs::path program("/proc/self/exe");
    const auto size = fs::file_size(program, ec);
    const auto changed = fs::last_write_time(program, ec).time_since_epoch().count();
    return fs::read_symlink(program, ec).string() + " " + std::to_string(size) + " " + std::to_string(changed);
}

// Writes the file whole and owner-only: a reader meets the old file, none, or the new one. false: not written.
bool writeWhole(const fs::path& file, const std::string& bytes) {
    // The name lies in the target's own folder, so the rename stays within one file system and can
    // replace the target in one step. The process id keeps processes that write at the same time
    // out of each other's partial file.
    const fs::path partial = file.string() + "." + std::to_string(::getpid()) + ".part";
    std::error_code ec;
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        // Narrowed while the file is still empty: private keys are written through here too, and
        // their bytes must not lie under the wider default permissions even for a moment.
        fs::permissions(partial, fs::perms::owner_read | fs::perms::owner_write, ec);
        if (ec || !(out << bytes) || !out.flush()) {
            out.close();
            fs::remove(partial, ec);
            return false;
        }
    }
    fs::rename(partial, file, ec);
    if (ec)
        fs::remove(partial, ec);
    return !ec;
}

// The CRC-32 of a kept file's inputs.
uint64_t checksumOf(std::string_view bytes) {
    uLong crc = crc32(0L, Z_NULL, 0);
    for (size_t at = 0; at < bytes.size();) {
        // zlib takes the length as a 32-bit uInt, so longer input goes in pieces of at most 1 GiB.
        // The running value is passed from piece to piece, which gives the same sum as one pass:
        // 2.5 GiB takes three calls.
        const size_t n = std::min<size_t>(bytes.size() - at, 1u << 30);
        crc = crc32(crc, reinterpret_cast<const Bytef*>(bytes.data() + at), static_cast<uInt>(n));
        at += n;
    }
    return crc;
}

// Start 0 with "ca" gives start-0-ca.key. The reading and the keeping of keys both build their
// names here, so the two agree.
fs::path startKeyFile(const fs::path& cache, int start, const char* whose) {
    return cache / ("start-" + std::to_string(start) + "-" + whose + ".key");
}

// A block's rows: about this many bytes of encoded values before it is compressed.
constexpr size_t kStoreBlock = 64 * 1024;

}  // namespace

// The row is encoded onto the end of open_, and the size is looked at only after the whole row, so
// no row is split between blocks. With 65,500 bytes open, a row of 100 makes 65,600, which passes
// 65,536 and seals the block.
void RowStore::add(const SyncRow& row) {
    InputsWriter w(open_);
    w.count(row.size());
    for (const SyncValue& v : row)
        w.value(v);
    ++rows_;
    if (open_.size() >= kStoreBlock)
        seal();
}

void RowStore::seal() {
    // compressBound gives the largest size the packed bytes can take, so the buffer cannot be too
    // small. compress2 then sets length to the size really used, to which the string is cut.
    uLongf length = compressBound(static_cast<uLong>(open_.size()));
    std::string packed(length, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &length, reinterpret_cast<const Bytef*>(open_.data()),
                  static_cast<uLong>(open_.size()), 1) != Z_OK)
        throw std::runtime_error("the demo data set's rows cannot be packed");
    packed.resize(length);
    packed.shrink_to_fit();
    blocks_.push_back(std::move(packed));
    // The unpacked size is kept because uncompress has to be given a buffer that is large enough.
    // blocks_ and sizes_ grow together: the same index means the same block.
    sizes_.push_back(open_.size());
    open_.clear();
}

// Rows come in the order they were added: the sealed blocks first, then the open rows. One block
// is unpacked at a time, and a single row object is reused, so a callback must copy what it wants
// to keep, as all() does.
void RowStore::forEach(const std::function<void(const SyncRow&)>& each) const {
    SyncRow row;
    const auto decode = [&](std::string_view bytes) {
        InputsReader r(bytes);
        while (!r.atEnd() && r.ok()) {
            row.resize(r.elements());
            for (SyncValue& v : row)
                v = r.value();
            if (!r.ok())
                throw std::runtime_error("the demo data set's packed rows do not read");
            each(row);
        }
    };
    std::string raw;
    for (size_t b = 0; b < blocks_.size(); ++b) {
        raw.resize(sizes_[b]);
        uLongf length = static_cast<uLongf>(raw.size());
        // Unpacking to fewer bytes than were recorded is a fault as well; otherwise the unused
        // tail of raw would be decoded as rows.
        if (uncompress(reinterpret_cast<Bytef*>(raw.data()), &length, reinterpret_cast<const Bytef*>(blocks_[b].data()),
                       static_cast<uLong>(blocks_[b].size())) != Z_OK ||
            length != raw.size())
            throw std::runtime_error("the demo data set's packed rows do not read");
        decode(raw);
    }
    // Rows added since the last seal are not compressed and are read straight from open_.
    decode(open_);
}

std::vector<SyncRow> RowStore::all() const {
    std::vector<SyncRow> out;
    out.reserve(rows_);
    forEach([&](const SyncRow& row) { out.push_back(row); });
    return out;
}

// The members of the model and the data set, in the order written.
struct InputsCodec {
    // Fields are written without names or tags, and read knows them only by their place. A field
    // added, dropped or moved here needs the same step in read.
    static void write(InputsWriter& w, const Model& model, const DataSet& data) {
        w.count(model.packages_.size());
        for (const ModelPackage& p : model.packages_) {
            w.text(p.name);
            w.text(p.versionedPrefix);
            w.text(p.version);
            w.integer(p.protocolVersion);
            w.count(p.publications.size());
            for (const auto& [name, members] : p.publications) {
                w.text(name);
                w.texts(members);
            }
        }
        w.count(model.entities_.size());
        for (const ModelEntity& e : model.entities_) {
            for (const std::string* s : {&e.package, &e.name, &e.kind, &e.table, &e.group})
                w.text(*s);
            w.count(e.allowPending ? 1 : 0);
            w.count(e.attributes.size());
            for (const ModelAttribute& a : e.attributes) {
                w.text(a.name);
                w.text(a.column);
                w.text(a.sqlType);
                w.integer(a.columnNumber);
                w.integer(a.length);
            }
            w.texts(e.keys);
            w.textMap(e.operations);
            w.textMap(e.defaults);
        }
        w.count(model.tables_.size());
        for (const SyncTableSchema& t : model.tables_) {
            w.text(t.name);
            w.count(t.columns.size());
            for (const SyncColumnSchema& c : t.columns) {
                w.text(c.name);
                w.count(c.type);
                w.count(c.nullable ? 1 : 0);
                w.count(c.precision);
                w.count(c.scale);
                w.count(c.size);
            }
            for (const std::vector<int>* list : {&t.key, &t.indexed}) {
                w.count(list->size());
                for (int k : *list)
                    w.integer(k);
            }
        }
        // The packed rows as they are kept.
        w.count(data.rows_.size());
        for (const auto& [name, store] : data.rows_) {
            w.text(name);
            w.count(store.rows_);
            // The blocks go out still compressed, so neither keeping nor reading the file has to
            // unpack the rows; that waits until forEach.
            w.texts(store.blocks_);
            w.count(store.sizes_.size());
            for (size_t size : store.sizes_)
                w.count(size);
            w.text(store.open_);
        }
        w.rowsByName(data.held_);
        w.count(data.searches_.size());
        for (const auto& [operation, answers] : data.searches_) {
            w.text(operation);
            w.text(answers.table);
            w.text(answers.parameter);
            w.text(answers.key);
            w.rowsByName(answers.rows);
        }
    }

    static bool read(InputsReader& r, Model& model, DataSet& data) {
        // Both outputs are emptied first, so nothing from an earlier, half-finished read mixes
        // with this one.
        model = Model{};
        data = DataSet{};
        model.packages_.resize(r.elements());
        for (ModelPackage& p : model.packages_) {
            p.name = r.text();
            p.versionedPrefix = r.text();
            p.version = r.text();
            p.protocolVersion = r.small();
            for (size_t n = r.elements(); n > 0 && r.ok(); --n) {
                std::string name = r.text();
                p.publications[std::move(name)] = r.texts();
            }
        }
        model.entities_.resize(r.elements());
        for (ModelEntity& e : model.entities_) {
            for (std::string* s : {&e.package, &e.name, &e.kind, &e.table, &e.group})
                *s = r.text();
            e.allowPending = r.count() != 0;
            e.attributes.resize(r.elements());
            for (ModelAttribute& a : e.attributes) {
                a.name = r.text();
                a.column = r.text();
                a.sqlType = r.text();
                a.columnNumber = r.small();
                a.length = r.small();
            }
            e.keys = r.texts();
            e.operations = r.textMap();
            e.defaults = r.textMap();
        }
        model.tables_.resize(r.elements());
        for (SyncTableSchema& t : model.tables_) {
            t.name = r.text();
            t.columns.resize(r.elements());
            for (SyncColumnSchema& c : t.columns) {
                c.name = r.text();
                c.type = static_cast<uint8_t>(r.count());
                c.nullable = r.count() != 0;
                c.precision = static_cast<uint8_t>(r.count());
                c.scale = static_cast<uint8_t>(r.count());
                c.size = static_cast<uint16_t>(r.count());
            }
            for (std::vector<int>* list : {&t.key, &t.indexed}) {
                list->resize(r.elements());
                for (int& k : *list)
                    k = r.small();
            }
        }
        // The index is not in the file, since it follows from the order of the tables: the second
        // table's name maps to 1. If a name came twice, emplace would keep the first.
        for (size_t i = 0; i < model.tables_.size(); ++i)
            model.tableIndex_.emplace(model.tables_[i].name, i);
        for (size_t n = r.elements(); n > 0 && r.ok(); --n) {
            std::string name = r.text();
            RowStore& store = data.rows_[std::move(name)];
            store.rows_ = static_cast<size_t>(r.count());
            store.blocks_ = r.texts();
            store.sizes_.resize(r.elements());
            for (size_t& size : store.sizes_)
                size = static_cast<size_t>(r.count());
            store.open_ = r.text();
            // forEach takes blocks_[b] and sizes_[b] as a pair, so lists of different length would
            // make it read past the end of one of them.
            if (store.sizes_.size() != store.blocks_.size())
                return false;
        }
        data.held_ = r.rowsByName();
        for (size_t n = r.elements(); n > 0 && r.ok(); --n) {
            std::string operation = r.text();
            SearchAnswers answers;
            answers.table = r.text();
            answers.parameter = r.text();
            answers.key = r.text();
            answers.rows = r.rowsByName();
            data.searches_.emplace(std::move(operation), std::move(answers));
        }
        // Bytes left over mean that writer and reader disagree about the layout, even when each
        // single read went well.
        return r.ok() && r.atEnd();
    }
};

std::string inputsBytes(const Model& model, const DataSet& data) {
    std::string out;
    InputsWriter writer(out);
    InputsCodec::write(writer, model, data);
    return out;
}

bool readInputsBytes(std::string_view bytes, Model& model, DataSet& data) {
    InputsReader reader(bytes);
    return InputsCodec::read(reader, model, data);
}

// The blank line parts the two folders' stamps. The key is only compared as a whole and never
// taken apart again, so the day needs no zero padding.
std::string inputsKey(const fs::path& packagesDir, const fs::path& dataDir, const SyncDate& today, int scale) {
    return folderStamp(packagesDir, true) + "\n\n" + folderStamp(dataDir, false) + "\n" + std::to_string(today.year) +
           "-" + std::to_string(today.month) + "-" + std::to_string(today.day) + " " + std::to_string(scale);
}

void loadKeptInputs(const fs::path& packagesDir, const fs::path& dataDir, const SyncDate& today, int scale,
                    const fs::path& cache, Model& model, DataSet& data,
                    const std::function<void(const std::string&)>& warn) {
    if (!cache.empty()) {
        // The program's stamp is added here and not in inputsKey, whose text depends on the inputs
        // alone.
        const std::string key = inputsKey(packagesDir, dataDir, today, scale) + "\n" + programStamp();
        const fs::path file = keptInputsFile(cache, key);
        // The first look takes no lock, so when the file is already there, processes do not wait
        // for one another. It asks for no damage either: another process may be about to replace
        // the file.
        if (readKeptInputs(file, key, model, data))
            return;
        // Held until this function is left, also by an exception from the loads. A waiting process
        // therefore goes on only after keepInputs has finished, and its second look can find the
        // file.
        const KeptFileLock lock(file);
        std::string damage;
        if (readKeptInputs(file, key, model, data, &damage))
            return;  // kept by the process that held the lock before
        if (!damage.empty() && warn)
            warn("the kept inputs " + file.string() + " are damaged (" + damage +
                 "): the model and the data set are read again and kept anew");
        // The failed read may have left both outputs half filled; these assignments replace them.
        // The model comes first because DataSet::load works from it.
        model = Model::load(packagesDir);
        data = DataSet::load(model, dataDir, today, scale);
        keepInputs(file, key, model, data);
        return;
    }
    model = Model::load(packagesDir);
    data = DataSet::load(model, dataDir, today, scale);
}

fs::path keptInputsFile(const fs::path& folder, const std::string& key) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    // The hash only picks the name. Two keys with the same hash would share a file, and the full
    // key stored inside decides whether its content is taken.
    return folder / ("inputs-" + std::to_string(std::hash<std::string>{}(key)) + ".bin");
}

// The file's order is the magic line, the key with its length, the checksum, then the inputs. The
// checksum covers the inputs only, and it stands before them so that the reader can check them
// before decoding.
void keepInputs(const fs::path& file, const std::string& key, const Model& model, const DataSet& data) {
    std::string bytes(kInputsMagic);
    InputsWriter writer(bytes);
    writer.text(key);
    const std::string inputs = inputsBytes(model, data);
    writer.count(checksumOf(inputs));
    bytes += inputs;
    // Each process writes its own file; the rename puts one of them in place whole.
    writeWhole(file, bytes);
}

KeptFileLock::KeptFileLock(const fs::path& path) {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    // The lock needs a file of its own: the kept file is replaced by a rename, and a lock on it
    // would stay with the old one. O_CLOEXEC keeps a program started meanwhile from inheriting the
    // descriptor and, with it, the lock.
    fd_ = ::open((path.string() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0)
        return;
    // flock waits as long as another holder has the lock, and a signal may break the wait, which
    // is then taken up again. The lock belongs to this open descriptor, so a second KeptFileLock
    // on the same path waits even within one process; a thread that already holds one would hang.
    while (::flock(fd_, LOCK_EX) != 0) {
        if (errno != EINTR) {
            ::close(fd_);
            fd_ = -1;
            return;
        }
    }
}

KeptFileLock::~KeptFileLock() {
    if (fd_ >= 0)
        ::close(fd_);  // releases the lock
}

fs::path startKeysFile(const fs::path& cache, int start) {
    return startKeyFile(cache, start, "ca");
}

// Gives either two texts, the CA's key first and the server's second, or an empty list. If one of
// them is missing or unreadable, the other is dropped too, so callers never get half a pair.
std::vector<std::string> keptStartKeys(const fs::path& cache, int start) {
    std::vector<std::string> keys;
    for (const char* whose : {"ca", "server"}) {
        const fs::path file = startKeyFile(cache, start, whose);
        std::error_code ec;
        if (!fs::is_regular_file(file, ec))
            return {};
        try {
            keys.push_back(testsupport::readFile(file.string()));
        } catch (const std::exception&) {
            return {};
        }
    }
    return keys;
}

void keepStartKeys(const fs::path& cache, int start, const std::string& caKeyPem, const std::string& serverKeyPem) {
    std::error_code ec;
    fs::create_directories(cache, ec);
    // The server's key last: a start that finds it finds the CA's too.
    if (writeWhole(startKeyFile(cache, start, "ca"), caKeyPem))
        writeWhole(startKeyFile(cache, start, "server"), serverKeyPem);
}

bool readKeptInputs(const fs::path& file, const std::string& key, Model& model, DataSet& data, std::string* damage) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec))
        return false;
    std::string bytes;
    try {
        bytes = testsupport::readFile(file.string());
    } catch (const std::exception&) {
        return false;
    }
    std::string_view view(bytes);
    // substr stops at the end of a shorter file, so an empty or cut file simply compares unequal
    // here.
    if (view.substr(0, kInputsMagic.size()) != kInputsMagic)
        return false;
    view.remove_prefix(kInputsMagic.size());
    InputsReader keyReader(view);
    // The key is compared before any checksum, so a file that belongs to other inputs is passed
    // over without being called damaged.
    if (keyReader.text() != key || !keyReader.ok())
        return false;
    // The key's length and bytes come first, then the checksum: what follows is the model and the data set.
    std::string lengthBytes;
    // The reader does not tell how far it got, so the length is encoded again to learn how many
    // bytes it took. A key of 300 bytes has a length of two bytes, and 302 are dropped.
    InputsWriter(lengthBytes).count(key.size());
    view.remove_prefix(lengthBytes.size() + key.size());
    InputsReader sumReader(view);
    const uint64_t sum = sumReader.count();
    std::string sumBytes;
    InputsWriter(sumBytes).count(sum);
    // remove_prefix must not be given more than the view holds, so this check has to come before
    // it.
    if (!sumReader.ok() || sumBytes.size() > view.size()) {
        if (damage)
            *damage = "no checksum";
        return false;
    }
    view.remove_prefix(sumBytes.size());
    if (checksumOf(view) != sum) {
        if (damage)
            *damage = "its bytes fail their checksum";
        return false;
    }
    // The outputs are touched only from here on. When this fails, they may be partly filled, and
    // the caller has to load both anew.
    if (!readInputsBytes(view, model, data)) {
        if (damage)
            *damage = "its bytes do not read";
        return false;
    }
    return true;
}

}  // namespace demobackend
