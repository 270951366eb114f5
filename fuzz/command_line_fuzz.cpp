// Command-line interpretation from any tail. Input: one byte n, then n bytes
// of program path (word 0), then the tail; a byte above 127 stands for one
// Cyrillic character (U+0400 on), so the words are valid UTF-8 whose
// letters of both alphabets have an upper case, a column each. The result is
// checked against a plain model of the word, joining, switch and case rules.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "base/unicode.h"
#include "base/utf8.h"
#include "fake_platform.h"
#include "front/command_line.h"
#include "front/run_state.h"
#include "fuzz_check.h"
#include "platform/platform.h"

namespace {

using Chars = std::u32string;

Chars FromBytes(const uint8_t* p, size_t n)
{
    Chars c;
    for (size_t i = 0; i < n; ++i)
        c += p[i] < 0x80 ? char32_t{p[i]} : static_cast<char32_t>(0x0400 + p[i] - 0x80);
    return c;
}

std::string Utf8(const Chars& c)
{
    std::string s;
    for (const char32_t ch : c) {
        uint8_t b[4];
        s.append(reinterpret_cast<const char*>(b), EncodeUtf8(ch, b));
    }
    return s;
}

struct Expected {
    Chars FileName, DisplayString, KeyList;
    bool ShowKey = false, FlushKeys = true, BeepOnBadKey = false;
    bool Exits = false;
    bool KeyListIsPath = false;
};

Chars First80(Chars s)
{
    if (s.size() > 80)
        s.resize(80);
    return s;
}

Chars UpperAscii(Chars s)
{
    for (char32_t& c : s)
        if (c >= 'a' && c <= 'z')
            c -= 32;
    return s;
}

Chars UpperAll(Chars s)
{
    for (char32_t& c : s)
        c = UpperCase(c);
    return s;
}

Expected Model(const Chars& path, const Chars& tail)
{
    // Words: maximal runs of codes above 32, each counted to 80.
    std::vector<Chars> words{First80(path)};
    Chars w;
    for (const char32_t ch : tail + U' ') {
        if (ch > 32) {
            w += ch;
        } else if (!w.empty()) {
            words.push_back(First80(w));
            w.clear();
        }
    }
    const size_t count = words.size() - 1;
    auto word = [&](size_t i) { return i <= count ? words[i] : Chars(); };

    Expected e;
    if (word(1).find(U'"') != std::string::npos) {
        for (size_t i = 1; i <= count; ++i)
            if (e.DisplayString.empty() || e.DisplayString.back() != U'"')
                e.DisplayString = First80(e.DisplayString + U' ' + words[i]);
    } else {
        e.FileName = word(1);
    }
    for (size_t i = count;; --i) {
        e.KeyList = word(i);
        e.KeyListIsPath = i == 0;
        if (i == 0 || e.KeyList.empty() || e.KeyList[0] != '/')
            break;
        const char32_t letter = e.KeyList.size() >= 2 ? UpperAscii(e.KeyList.substr(1, 1))[0] : 0;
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
    e.KeyList = UpperAll(e.KeyList);
    e.FileName = UpperAscii(e.FileName);
    return e;
}

std::string Str(const Text80& t)
{
    CHECK(Length(t) <= 80);
    return std::string(reinterpret_cast<const char*>(t.Ch), t.Len);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t pathLen = data[0] < size - 1 ? data[0] : size - 1;
    const Chars path = FromBytes(data + 1, pathLen);
    const Chars tail = FromBytes(data + 1 + pathLen, size - 1 - pathLen);

    fake::Reset();
    fake::SetProgramPath(Utf8(path));
    fake::SetTail(Utf8(tail));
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
    CHECK(fileName == Utf8(e.FileName));
    CHECK(display == Utf8(e.DisplayString));
    CHECK(keys == Utf8(e.KeyList));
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
