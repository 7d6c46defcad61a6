// A package's real link with every call passed on, for a test that watches or steers one or two of them and
// overrides only those.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/PackageLink.h"

namespace app::testing {

// Holds a reference to another link and sends each call straight to the function of the same name
// there, with the arguments unchanged and the result handed back as it came. It keeps no state of
// its own, so what a caller sees is the real link's state at that moment. A subclass replaces
// single functions and can still reach the real behaviour by calling the ForwardingLink version.
// An override catches only calls made through this object: when the real link calls one of its own
// functions, that call does not come back here.
class ForwardingLink : public PackageLink {
  public:
    explicit ForwardingLink(PackageLink& real) : real_(real) {}

    PackageId id() const override { return real_.id(); }
    bool databaseExists() override { return real_.databaseExists(); }
    void createDatabase() override { real_.createDatabase(); }
    void deleteDatabase() override { real_.deleteDatabase(); }
    void configureConnection() override { real_.configureConnection(); }
    void configureSynchronization(const SyncProfileValues& values) override { real_.configureSynchronization(values); }
    void setAsyncReplay(bool on) override { real_.setAsyncReplay(on); }
    void subscribe() override { real_.subscribe(); }
    void synchronize(const std::optional<std::u16string>& groups) override { real_.synchronize(groups); }
    void savePersonalizationUser(const std::u16string& user) override { real_.savePersonalizationUser(user); }
    void enableServerSync(const std::u16string& group, int interval) override {
        real_.enableServerSync(group, interval);
    }
    bool setSyncUser(const std::u16string& className, const std::u16string& user) override {
        return real_.setSyncUser(className, user);
    }
    std::vector<std::u16string> recordResetOperations(const std::u16string& user, ResetRecording recording) override {
        return real_.recordResetOperations(user, recording);
    }
    void registerCallbackHandler(const std::shared_ptr<objectlayer::ZYRCallbackHandler>& handler) override {
        real_.registerCallbackHandler(handler);
    }
    bool hasPendingOperations() override { return real_.hasPendingOperations(); }
    void allowSynchronizations(bool on) override { real_.allowSynchronizations(on); }
    void closeConnections() override { real_.closeConnections(); }
    std::optional<KeptFailure> readProblem() override { return real_.readProblem(); }

  private:
    // Not owned: the real link must outlive this object, since every call goes through the
    // reference.
    PackageLink& real_;
};

}  // namespace app::testing
