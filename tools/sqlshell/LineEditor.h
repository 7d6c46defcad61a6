// Reading the shell's input lines: from a terminal through libedit (editing keys, history kept in a file),
// from anything else line by line. Ctrl-C is caught here so that it never ends the shell: at the prompt it
// clears the line, during a statement it sets the interrupt flag that the row loop checks.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

class LineEditor {
  public:
    enum class Result { line, end, interrupted };

    // in must stay open for the editor's life. history: the history file ("" keeps no history); used only on
    // a terminal.
    LineEditor(FILE* in, FILE* out, bool terminal, const std::string& historyFile);
    ~LineEditor();
    LineEditor(const LineEditor&) = delete;
    LineEditor& operator=(const LineEditor&) = delete;

    // Reads one line without its line break, showing prompt on a terminal.
    [[nodiscard]] Result read(const char* prompt, std::string* line);
    // Adds a finished statement or command to the history (and its file).
    void remember(const std::string& entry);

    // Installs the Ctrl-C handler (once per process). Until then Ctrl-C has its default effect.
    static void catchInterrupts();
    // True once Ctrl-C was pressed since the last clearInterrupt().
    static bool interrupted();
    static void clearInterrupt();
    // Ctrl-C also asks the engine to stop the statement of the connection with this interrupt handle
    // (cvApiInterruptHandle; -1: none).
    static void interruptStatementsOf(int interruptHandle);

  private:
    struct Editline;
    FILE* in_ = nullptr;
    FILE* out_ = nullptr;
    std::unique_ptr<Editline> editline_;
};
