// Runs the shell program as a child: through files for standard input and output, or on a pseudo-terminal
// that the test types into.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

struct ShellRun {
    std::string out, err;
    int status = -1;
};

// Runs program with args, input as standard input; waits for it to end.
ShellRun runProgram(const std::string& program, const std::vector<std::string>& args, const std::string& input,
                    const std::vector<std::string>& environment = {});

// A child on a pseudo-terminal.
class PtyProcess {
  public:
    PtyProcess(const std::string& program, const std::vector<std::string>& args,
               const std::vector<std::string>& environment);
    ~PtyProcess();
    PtyProcess(const PtyProcess&) = delete;
    PtyProcess& operator=(const PtyProcess&) = delete;

    void type(const std::string& keys);
    // Reads until the output seen since the last expect holds text; false after timeoutMs without it.
    bool expect(const std::string& text, int timeoutMs = 10000);
    const std::string& seen() const { return seen_; }
    // Everything the child wrote so far.
    const std::string& transcript() const { return all_; }
    void interrupt();  // Ctrl-C, as the terminal sends it
    // Waits for the child to end; its exit status, or -1.
    int wait(int timeoutMs = 10000);

  private:
    pid_t pid_ = -1;
    int fd_ = -1;
    std::string seen_;
    std::string all_;
};

// A folder for one test, emptied first.
std::filesystem::path freshFolder(const std::string& name);
