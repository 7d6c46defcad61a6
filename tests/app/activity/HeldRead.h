// A gate for a test's store: a read made on a background thread waits at it until the test opens it (at the
// latest when the gate goes, so that no read is left waiting).
#pragma once

#include <future>

namespace app::testing {

class HeldRead {
  public:
    HeldRead() : opened_(promise_.get_future().share()) {}
    ~HeldRead() { open(); }
    HeldRead(const HeldRead&) = delete;
    HeldRead& operator=(const HeldRead&) = delete;

    // What the store's read waits on.
    std::shared_future<void> gate() const { return opened_; }
    void open() {
        if (!open_) {
            open_ = true;
            promise_.set_value();
        }
    }

  private:
    std::promise<void> promise_;
    std::shared_future<void> opened_;
    bool open_ = false;
};

}  // namespace app::testing
