// The shell's sentences for the engine's error codes: the engine reports a code and parameters only, and a
// person at the shell wants a sentence. One table, filled with the codes a user meets at the prompt.
#pragma once

#include <string>

#include "engine/api/CVApi.h"

// The sentence for the block: the table's text with %1, %2, %3 replaced by the block's parameters, followed by
// the parameters it does not name; a code not in the table gives a general sentence with the parameters. The
// engine's raw form (code, name, %N:value) never reaches the reader. wholeFirst, when not empty, stands for
// parameter 1: the whole text of which the area kept only the beginning (a synchronisation server's message).
std::string shellErrorSentence(const CVError& error, const std::string& wholeFirst = {});
