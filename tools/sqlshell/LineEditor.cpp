#include "LineEditor.h"

#include <fcntl.h>
#include <histedit.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <csignal>
#include <cstring>
#include <cwchar>

#include "engine/api/CVApi.h"
#include "platform/text/Redaction.h"

namespace {

volatile std::sig_atomic_t gInterrupted = 0;
// The interrupt handle of the engine connection whose running statement Ctrl-C stops (-1: none).
std::atomic<int> gEngineInterrupt{-1};

void onInterrupt(int) {
    gInterrupted = 1;
    // A statement that produces no row for a long time (a count, a sort, an UPDATE) sees the request at its
    // next row; between rows the shell looks at the flag itself.
    cvApiRequestInterrupt(gEngineInterrupt.load(std::memory_order_relaxed));
}

// Lines the history keeps.
constexpr int kHistorySize = 1000;

// libedit asks for the prompt through a function without user data.
const char* gPrompt = "";
const char* promptText(EditLine*) {
    return gPrompt;
}

// How long a wait for a key lasts before the interrupt flag is looked at again.
constexpr int kKeyWaitMs = 50;

}  // namespace

struct LineEditor::Editline {
    EditLine* el = nullptr;
    History* history = nullptr;
    HistEvent event{};
    std::string file;
    int fd = -1;                // the terminal the keys come from
    std::mbstate_t keyState{};  // a character whose bytes have not all come yet

    // libedit's own reader blocks in read(2), so a Ctrl-C that lands after a key's echo is written and before
    // the read starts only sets the flag, and the prompt waits for the next key. This reader waits in short
    // slices and looks at the flag before each, so an interrupt always ends the line.
    static int readKey(EditLine* el, wchar_t* key) {
        void* data = nullptr;
        el_get(el, EL_CLIENTDATA, &data);
        auto* self = static_cast<Editline*>(data);
        for (;;) {
            if (gInterrupted != 0) {
                errno = EINTR;
                return -1;
            }
            pollfd wait{self->fd, POLLIN, 0};
            const int ready = ::poll(&wait, 1, kKeyWaitMs);
            if (ready < 0 && errno != EINTR)
                return -1;
            if (ready <= 0)
                continue;
            char byte = 0;
            const ssize_t n = ::read(self->fd, &byte, 1);
            if (n == 0)
                return 0;
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return -1;
            }
            wchar_t decoded = 0;
            const size_t used = std::mbrtowc(&decoded, &byte, 1, &self->keyState);
            if (used == static_cast<size_t>(-2))
                continue;  // more bytes of this character to come
            if (used == static_cast<size_t>(-1)) {
                self->keyState = std::mbstate_t{};  // not a character here: pass the byte on as it is
                decoded = static_cast<unsigned char>(byte);
            }
            *key = decoded;
            return 1;
        }
    }

    ~Editline() {
        if (el != nullptr)
            el_end(el);
        if (history != nullptr)
            history_end(history);
    }
    void save() {
        if (file.empty())
            return;
        // The history may hold passwords typed in statements: keep it readable by the owner only.
        int fd = ::open(file.c_str(), O_WRONLY | O_CREAT, 0600);
        if (fd >= 0) {
            ::fchmod(fd, 0600);
            ::close(fd);
        }
        ::history(history, &event, H_SAVE, file.c_str());
    }
};

LineEditor::LineEditor(FILE* in, FILE* out, bool terminal, const std::string& historyFile) : in_(in), out_(out) {
    if (!terminal)
        return;
    auto e = std::make_unique<Editline>();
    e->history = history_init();
    e->el = el_init("kolvaet-sql", in, out, stderr);
    if (e->history == nullptr || e->el == nullptr)
        return;  // no editing: plain reads
    ::history(e->history, &e->event, H_SETSIZE, kHistorySize);
    ::history(e->history, &e->event, H_SETUNIQUE, 1);
    e->file = historyFile;
    if (!historyFile.empty())
        ::history(e->history, &e->event, H_LOAD, historyFile.c_str());
    e->fd = fileno(in);
    el_set(e->el, EL_CLIENTDATA, e.get());
    el_set(e->el, EL_GETCFN, &Editline::readKey);
    el_set(e->el, EL_EDITOR, "emacs");
    el_set(e->el, EL_HIST, history, e->history);
    el_set(e->el, EL_PROMPT, promptText);
    el_source(e->el, nullptr);  // the user's ~/.editrc, when there is one
    editline_ = std::move(e);
}

LineEditor::~LineEditor() = default;

LineEditor::Result LineEditor::read(const char* prompt, std::string* line) {
    line->clear();
    if (editline_ != nullptr) {
        gPrompt = prompt;
        int count = 0;
        const char* text = el_gets(editline_->el, &count);
        if (text == nullptr) {
            if (count < 0 && (errno == EINTR || gInterrupted != 0)) {
                clearInterrupt();
                std::fputc('\n', out_);
                std::fflush(out_);
                return Result::interrupted;
            }
            return Result::end;
        }
        line->assign(text, static_cast<size_t>(count));
        if (!line->empty() && line->back() == '\n')
            line->pop_back();
        return Result::line;
    }
    // getline keeps every byte of the line, NULs included, so that the caller can refuse such a line.
    char* buffer = nullptr;
    size_t capacity = 0;
    const ssize_t length = ::getline(&buffer, &capacity, in_);
    std::unique_ptr<char, decltype(&std::free)> owned(buffer, &std::free);
    if (length < 0) {
        if (std::ferror(in_) && errno == EINTR && gInterrupted != 0) {
            std::clearerr(in_);
            return Result::interrupted;
        }
        return Result::end;
    }
    line->assign(buffer, static_cast<size_t>(length));
    if (!line->empty() && line->back() == '\n')
        line->pop_back();
    if (!line->empty() && line->back() == '\r')
        line->pop_back();
    return Result::line;
}

void LineEditor::remember(const std::string& entry) {
    if (editline_ == nullptr || entry.empty())
        return;
    // The history file outlives the session: a password or key typed into a statement is kept masked.
    const std::string kept = platform::redactUtf8(entry);
    ::history(editline_->history, &editline_->event, H_ENTER, kept.c_str());
    editline_->save();
}

void LineEditor::catchInterrupts() {
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a read in progress returns, so the prompt can start afresh
    sigaction(SIGINT, &action, nullptr);
}

void LineEditor::interruptStatementsOf(int interruptHandle) {
    gEngineInterrupt.store(interruptHandle, std::memory_order_relaxed);
}

bool LineEditor::interrupted() {
    return gInterrupted != 0;
}

void LineEditor::clearInterrupt() {
    gInterrupted = 0;
}
