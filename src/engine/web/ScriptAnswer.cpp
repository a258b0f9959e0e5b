/*
 * Turns raw helper-script answers into booleans, text and version numbers.
 */
#include "engine/web/ScriptAnswer.h"

#include "platform/LogEscaping.h"

#include "platform/TextBytes.h"

#include <cstdio>

bool IsTrueAnswer(const std::string& answer)
{
    if (answer == "1") return true;
    const wxString text = wxString::FromUTF8(answer.c_str());
    // The whole answer is compared, so "yes" followed by a newline is false.
    return text.IsSameAs("yes", false) || text.IsSameAs("on", false) || text.IsSameAs("true", false);
}

wxString AnswerText(const std::string& answer)
{
    return platform::TextFromBytes(answer);
}

bool ParseVersion(const std::string& text, int* major, int* minor, int* patch)
{
    int a = 0, b = 0, c = 0;
    const int read = patch != nullptr ? std::sscanf(text.c_str(), "%i.%i.%i", &a, &b, &c)
                                      : std::sscanf(text.c_str(), "%i.%i", &a, &b);
    *major = a;
    *minor = b;
    if (patch != nullptr) *patch = c;
    // sscanf gives the count it assigned, or EOF on empty text. With patch, "5" reads 1 and passes
    // as 5.0.0; without patch, "5" reads 1 and fails.
    return read >= (patch != nullptr ? 1 : 2);
}

wxString LogAnswer(const std::string& answer) { return EscapeForLog(AnswerText(answer)); }
