/*
 * Reads a secret from an environment variable or, failing that, from the terminal with echo
 * switched off. The secret never appears on screen or in the process arguments. ReadSecret chooses
 * the source. The platform helpers only test whether standard input is a terminal and read one
 * line, up to Enter or end of input.
 */
#include "SecretInput.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#ifdef _WIN32
#include <conio.h>
#include <io.h>
#else
#include <termios.h>
#include <unistd.h>
#endif

namespace {

#ifdef _WIN32
bool IsTerminal() { return _isatty(0) != 0; }

std::string ReadLineWithoutEcho()
{
    std::string line;
    for (int c = _getch(); c != '\r' && c != '\n' && c != EOF; c = _getch()) line += static_cast<char>(c);
    return line;
}
#else
bool IsTerminal() { return isatty(STDIN_FILENO) != 0; }

// Echo is switched back on however the read ends.
class EchoOff {
public:
    // When tcgetattr fails, ok_ stays false, and neither the constructor nor the destructor
    // touches the terminal settings.
    EchoOff() : ok_(tcgetattr(STDIN_FILENO, &saved_) == 0)
    {
        if (!ok_) return;
        termios quiet = saved_;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        // TCSAFLUSH also discards input typed before the prompt, so earlier keystrokes do not end
        // up in the secret.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    ~EchoOff()
    {
        if (ok_) tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_);
    }

private:
    termios saved_{};
    bool ok_;
};

std::string ReadLineWithoutEcho()
{
    EchoOff quiet;
    std::string line;
    for (int c = std::getchar(); c != '\n' && c != EOF; c = std::getchar()) line += static_cast<char>(c);
    return line;
}
#endif

}  // namespace

wxString ReadSecret(const char* variable, const char* prompt)
{
    if (const char* value = std::getenv(variable)) return wxString::FromUTF8(value);
    if (!IsTerminal()) return wxString();
    std::fputs(prompt, stderr);
    std::fflush(stderr);
    const std::string line = ReadLineWithoutEcho();
    std::fputs("\n", stderr);
    return wxString::FromUTF8(line.c_str());
}
