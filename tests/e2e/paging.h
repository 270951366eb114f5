// What the pager writes and how a test pages through it, shared by the
// file-mode tests.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "pty_harness.h"

namespace plyn_test {

inline const std::string Crlf = "\r\n";
inline const std::string More = "More... Press any key";

// What the pager writes after the banner for these shown lines, up to the
// final question: an empty row, the lines, a pause before every 25th.
inline std::string Paged(const std::vector<std::string>& lines)
{
    std::string s;
    for (size_t i = 0; i < lines.size(); ++i) {
        s += Crlf;
        if (i > 0 && i % 24 == 0)
            s += More + Crlf;
        s += lines[i];
    }
    return s;
}

inline std::vector<std::string> LineTexts(int n)
{
    std::vector<std::string> v;
    for (int i = 1; i <= n; ++i)
        v.push_back("line " + std::to_string(i));
    return v;
}

inline size_t Count(const std::string& hay, const std::string& needle)
{
    size_t n = 0;
    for (size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1))
        ++n;
    return n;
}

// Answers every pause with a space as it comes, until the screen holds
// want and plyn waits for a key there; false if it never does.
inline bool PageUntil(Session& s, const std::string& want, std::chrono::milliseconds timeout = std::chrono::seconds(10))
{
    const auto until = std::chrono::steady_clock::now() + timeout;
    size_t answered = 0;
    while (s.Output().find(want) == std::string::npos) {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        s.WaitFor(want, std::chrono::milliseconds(20));
        if (Count(s.Output(), More) > answered) {
            ++answered;
            s.WaitUntilWaiting();
            s.Type(" ");
        }
    }
    return s.WaitUntilWaiting();
}

} // namespace plyn_test
