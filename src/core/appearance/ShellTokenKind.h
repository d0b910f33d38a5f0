#pragma once

namespace tavrine {

// What a word of a command line is, as its colour tells: the command, a flag, a path, a quoted
// string, a shell operator or a plain word.
enum class ShellTokenKind { command, flag, path, string, operatorToken, plain };

} // namespace tavrine
