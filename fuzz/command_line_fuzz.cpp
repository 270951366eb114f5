// Command-line interpretation from any tail. Input: one byte n, then n bytes
// of program path (word 0), then the tail. The result is checked against a
// plain model of the word, joining and switch rules.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "fake_platform.h"
#include "front/command_line.h"
#include "front/run_state.h"
#include "fuzz_check.h"
#include "platform/platform.h"

namespace {

struct Expected {
    std::string FileName, DisplayString, KeyList;
    bool ShowKey = false, FlushKeys = true, BeepOnBadKey = false;
    bool Exits = false;
    bool KeyListIsPath = false;
};

std::string First80(std::string s)
{
    if (s.size() > 80)
        s.resize(80);
    return s;
}

std::string Upper(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    return s;
}

Expected Model(const std::string& path, const std::string& tail)
{
    // Words: maximal runs of codes above 32, each counted to 80.
    std::vector<std::string> words{First80(path)};
    std::string w;
    for (const char ch : tail + ' ') {
        if (static_cast<uint8_t>(ch) > 32) {
            w += ch;
        } else if (!w.empty()) {
            words.push_back(First80(w));
            w.clear();
        }
    }
    const size_t count = words.size() - 1;
    auto word = [&](size_t i) { return i <= count ? words[i] : std::string(); };

    Expected e;
    if (word(1).find('"') != std::string::npos) {
        for (size_t i = 1; i <= count; ++i)
            if (e.DisplayString.empty() || e.DisplayString.back() != '"')
                e.DisplayString = First80(e.DisplayString + ' ' + words[i]);
    } else {
        e.FileName = word(1);
    }
    for (size_t i = count;; --i) {
        e.KeyList = word(i);
        e.KeyListIsPath = i == 0;
        if (i == 0 || e.KeyList.empty() || e.KeyList[0] != '/')
            break;
        const char letter = e.KeyList.size() >= 2 ? Upper(e.KeyList.substr(1, 1))[0] : '\0';
        if (letter == 'D') {
            e.ShowKey = true;
        } else if (letter == 'K') {
            e.FlushKeys = false;
        } else if (letter == 'B') {
            e.BeepOnBadKey = true;
        } else {
            e.Exits = true;
            return e;
        }
    }
    e.KeyList = Upper(e.KeyList);
    e.FileName = Upper(e.FileName);
    return e;
}

std::string Str(const Text80& t)
{
    CHECK(t.Len <= 80);
    return std::string(reinterpret_cast<const char*>(t.Ch), t.Len);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t pathLen = data[0] < size - 1 ? data[0] : size - 1;
    const std::string path(reinterpret_cast<const char*>(data + 1), pathLen);
    const std::string tail(reinterpret_cast<const char*>(data + 1 + pathLen), size - 1 - pathLen);

    fake::Reset();
    fake::SetProgramPath(path);
    fake::SetTail(tail);
    // Stale values must not leak into the result: start from garbage, then
    // the start values the driver sets.
    memset(&RunState, 0xA5, sizeof RunState);
    RunState.FileName.Len = 0;
    RunState.DisplayString.Len = 0;
    RunState.KeyList.Len = 0;
    RunState.ShowKey = false;
    RunState.FlushKeys = true;
    RunState.BeepOnBadKey = false;
    RunState.LineCount = 0;

    const bool exited = fake::RunToExit(InterpretCommandLine);
    const Expected e = Model(path, tail);

    CHECK(exited == e.Exits);
    if (exited) {
        CHECK(fake::ExitCode() == 99);
        CHECK(fake::Output() == "Invalid calling syntax!");
        return 0;
    }
    CHECK(fake::Output().empty());
    const std::string fileName = Str(RunState.FileName);
    const std::string display = Str(RunState.DisplayString);
    const std::string keys = Str(RunState.KeyList);
    CHECK(fileName == e.FileName);
    CHECK(display == e.DisplayString);
    CHECK(keys == e.KeyList);
    CHECK(RunState.ShowKey == e.ShowKey);
    CHECK(RunState.FlushKeys == e.FlushKeys);
    CHECK(RunState.BeepOnBadKey == e.BeepOnBadKey);

    // The same rules stated directly: prompt mode iff word 1 holds a quote,
    // and only the program path can bring codes of 32 or less into KeyList.
    const Text80 first = ArgWord(1);
    const bool quoted = memchr(first.Ch, '"', first.Len) != nullptr;
    CHECK((RunState.DisplayString.Len != 0) == quoted);
    CHECK(!quoted || RunState.FileName.Len == 0);
    if (!e.KeyListIsPath)
        for (const char c : keys)
            CHECK(static_cast<uint8_t>(c) > 32);
    return 0;
}
