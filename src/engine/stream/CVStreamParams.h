#pragma once
// The parameter list a stream stack is opened with: a view over the engine's parsed parameter list (CVParmList,
// from the stream-parameter text of the synchronisation), or a list of its own. Names compare ignoring ASCII case;
// the effective entry of a name is the last one (a name qualified for this platform beats an unqualified one);
// repeatable names keep every entry; lookups mark entries used so that unknown parameters can be reported. The
// stack adds defaults to the list while it is built.
//
// Values that are not text (credentials held in the database, ready identities) never travel inside the list:
// they ride beside it in CVStreamCredentials, and entries of the internal names that once carried them are ignored.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class CVParmList;

namespace platform {
class ClientIdentity;
}

struct CVStreamCredentials {
    std::vector<uint8_t> trustedCertificates;  // PEM blocks or one DER certificate
    std::vector<uint8_t> identity;             // PKCS#12 data
    std::string identityPassword;
    std::shared_ptr<platform::ClientIdentity> readyIdentity;  // an identity already imported
};

class CVStreamParams {
  public:
    // A list of its own, empty or with the given entries.
    CVStreamParams();
    CVStreamParams(std::initializer_list<std::pair<std::string, std::string>> entries);
    // A view over the caller's list, which must outlive this object; defaults are added to it.
    explicit CVStreamParams(CVParmList& list);
    CVStreamParams(const CVStreamParams& other);  // copies the entries into a list of its own
    CVStreamParams& operator=(const CVStreamParams&) = delete;
    ~CVStreamParams();

    CVParmList& List() { return *list_; }

    // Appends an entry.
    void Add(std::string name, std::string value);
    // Adds the entry only when no entry of that name exists.
    void AddDefault(const std::string& name, std::string value);
    // Removes every entry of that name.
    void Remove(std::string_view name);

    bool Has(std::string_view name) const;
    // The effective (last) value of the name, marking the name's entries used; nullopt when absent.
    std::optional<std::string> Get(std::string_view name);
    // Every value of a repeatable name, in order, marking them used.
    std::vector<std::string> GetAll(std::string_view name);

    // Every entry's name and value in order.
    std::vector<std::pair<std::string, std::string>> Entries() const;
    // Names of the entries that no layer asked for.
    std::vector<std::string> Unused() const;

    // Data handed over by the session beside the text; may be null.
    const CVStreamCredentials* credentials = nullptr;

  private:
    std::unique_ptr<CVParmList> owned_;
    CVParmList* list_;
};

bool cvNamesEqual(std::string_view a, std::string_view b);
