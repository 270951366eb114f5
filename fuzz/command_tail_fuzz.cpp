// The Windows command line from any UTF-16: where the program's name ends,
// the conversion to UTF-8 in NFC and the split into words. Input: the line
// as UTF-16LE (it ends at its first 0 unit). The words are checked against
// the runs of units above 32 they come from: each is that run converted on
// its own, valid UTF-8, composed already, and below U+0300 (where nothing
// composes) the run's characters one for one.
#include <stddef.h>
#include <stdint.h>
#include <algorithm>
#include <vector>

#include "base/utf8.h"
#include "fuzz_check.h"
#include "platform/windows/command_tail.h"

namespace {

bool IsBlank(char16_t u)
{
    return u == u' ' || u == u'\t';
}

// Where the name ends, seen from both sides: a quoted name holds no quote
// and ends after its closing one (or at the end); any other name holds no
// blank or tab and ends at one (or at the end).
void CheckName(const std::vector<char16_t>& line, size_t len, const char16_t* tail)
{
    CHECK(tail >= line.data() && tail <= line.data() + len);
    const size_t at = static_cast<size_t>(tail - line.data());
    if (len > 0 && line[0] == u'"') {
        CHECK(at >= 1);
        for (size_t i = 1; i + 1 < at; ++i)
            CHECK(line[i] != u'"');
        CHECK(at == len || (at >= 2 && line[at - 1] == u'"'));
        if (at == len && (at < 2 || line[at - 1] != u'"'))
            for (size_t i = 1; i < len; ++i)
                CHECK(line[i] != u'"');
        return;
    }
    for (size_t i = 0; i < at; ++i)
        CHECK(!IsBlank(line[i]));
    CHECK(at == len || IsBlank(line[at]));
}

// Runs of units above 32: start and length.
std::vector<std::pair<size_t, size_t>> UnitWords(const char16_t* u, size_t n)
{
    std::vector<std::pair<size_t, size_t>> words;
    for (size_t i = 0; i < n;) {
        if (u[i] <= 32) {
            ++i;
            continue;
        }
        const size_t start = i;
        while (i < n && u[i] > 32)
            ++i;
        words.emplace_back(start, i - start);
    }
    return words;
}

// The UTF-8 of u[0..n) converted by itself.
std::vector<uint8_t> Converted(const char16_t* u, size_t n)
{
    const uint32_t units = static_cast<uint32_t>(n);
    std::vector<uint32_t> work(WorkRoom(units));
    std::vector<uint8_t> out(Utf8Room(units));
    out.resize(Utf16ToNfcUtf8(u, units, work.data(), out.data()));
    return out;
}

std::vector<uint32_t> Decoded(const std::vector<uint8_t>& text)
{
    std::vector<uint32_t> cps;
    for (uint32_t i = 0; i < text.size();) {
        uint32_t cp = 0;
        const int k = DecodeUtf8(text.data() + i, static_cast<uint32_t>(text.size() - i), cp);
        CHECK(k > 0);
        cps.push_back(cp);
        i += static_cast<uint32_t>(k);
    }
    return cps;
}

void CheckWord(const std::vector<uint8_t>& word, const char16_t* u, size_t n)
{
    for (uint8_t b : word)
        CHECK(b > 32);
    std::vector<uint32_t> cps = Decoded(word);
    const std::vector<uint32_t> once = cps;
    cps.resize(cps.size() * UnicodeDecompositionFactor + 1);
    const int again = ComposeNfc(cps.data(), static_cast<uint32_t>(once.size()),
                                 static_cast<uint32_t>(cps.size()));
    CHECK(again == static_cast<int>(once.size()) && std::equal(once.begin(), once.end(), cps.begin()));
    if (std::all_of(u, u + n, [](char16_t c) { return c < 0x300; })) {
        CHECK(once.size() == n);
        for (size_t i = 0; i < n; ++i)
            CHECK(once[i] == u[i]);
    }
    // A lone surrogate becomes U+FFFD; no surrogate is left.
    size_t lone = 0;
    for (size_t i = 0; i < n; ++i) {
        if (IsHighSurrogate(u[i]) && i + 1 < n && IsLowSurrogate(u[i + 1]))
            ++i;
        else
            lone += IsHighSurrogate(u[i]) || IsLowSurrogate(u[i]);
    }
    CHECK(static_cast<size_t>(std::count(once.begin(), once.end(), 0xFFFDu)) >= lone);
    for (uint32_t cp : once)
        CHECK(cp < 0xD800 || cp > 0xDFFF);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<char16_t> line;
    for (size_t i = 0; i + 1 < size; i += 2) {
        const char16_t u = static_cast<char16_t>(data[i] | data[i + 1] << 8);
        if (u == 0)
            break;
        line.push_back(u);
    }
    const size_t len = line.size();
    line.push_back(0);

    const char16_t* tail = AfterProgramName(line.data());
    CheckName(line, len, tail);
    const uint32_t units = static_cast<uint32_t>(line.data() + len - tail);

    // Exactly the rooms the header asks for.
    std::vector<uint32_t> work(WorkRoom(units));
    std::vector<uint8_t> bytes(Utf8Room(units));
    std::vector<uint32_t> start(units / 2 + 1), wordLen(units / 2 + 1);
    TailWords words{nullptr, start.data(), wordLen.data(), 0};
    const CommandTail t = SplitCommandLine(line.data(), work.data(), bytes.data(), words);
    CHECK(t.Units == tail && t.Length == units);

    // The words are the units' words, one for one.
    const auto expected = UnitWords(tail, units);
    CHECK(words.Count == expected.size());
    for (uint32_t w = 0; w < words.Count; ++w) {
        const std::vector<uint8_t> word(bytes.begin() + words.Start[w],
                                        bytes.begin() + words.Start[w] + words.Len[w]);
        const char16_t* run = tail + expected[w].first;
        CHECK(word == Converted(run, expected[w].second));
        CheckWord(word, run, expected[w].second);
    }
    // The first word as typed is the run word 1 comes from.
    if (expected.empty()) {
        CHECK(t.FirstWordLength == 0);
    } else {
        CHECK(t.FirstWordAt == expected[0].first && t.FirstWordLength == expected[0].second);
    }
    return 0;
}
