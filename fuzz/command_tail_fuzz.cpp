// The Windows command line from any UTF-16: where the program's name ends,
// the conversion to code page 437 and the split into words. Input: one byte
// of a small room for codes, then the line as UTF-16LE (it ends at its
// first 0 unit). The words are checked against the runs of units above 32
// they come from, the codes unit by unit where no mark can join.
#include <stddef.h>
#include <stdint.h>
#include <algorithm>
#include <vector>

#include "fuzz_check.h"
#include "platform/common/cp437.h"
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint32_t smallRoom = data[0];
    std::vector<char16_t> line;
    for (size_t i = 1; i + 1 < size; i += 2) {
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

    // Room for one code per unit of the tail, and not one more.
    std::vector<uint8_t> codes(units);
    std::vector<uint32_t> start(units / 2 + 1), wordLen(units / 2 + 1);
    TailWords words{nullptr, start.data(), wordLen.data(), 0};
    const CommandTail t = SplitCommandLine(line.data(), codes.data(), units, words);
    CHECK(t.Units == tail && t.Length == units);

    // The codes' words are the units' words: as many, each no longer.
    const auto expected = UnitWords(tail, units);
    CHECK(words.Count == expected.size());
    for (uint32_t w = 0; w < words.Count; ++w)
        CHECK(words.Len[w] >= 1 && words.Len[w] <= expected[w].second);
    // The first word as typed is the run word 1 comes from.
    if (expected.empty()) {
        CHECK(t.FirstWordLength == 0);
    } else {
        CHECK(t.FirstWordAt == expected[0].first && t.FirstWordLength == expected[0].second);
    }

    std::vector<uint8_t> full(units);
    const uint32_t n = Utf16ToCp437(tail, units, full.data(), units);
    CHECK(n <= units);
    CHECK(std::equal(full.begin(), full.begin() + n, codes.begin()));
    if (words.Count > 0)
        CHECK(words.Start[words.Count - 1] + words.Len[words.Count - 1] <= n);
    // Without marks: one code per unit, a pair of surrogates one for both;
    // below the marks each unit its own code.
    uint32_t marks = 0, pairs = 0, high = 0;
    for (uint32_t i = 0; i < units; ++i) {
        marks += tail[i] >= 0x300 && tail[i] <= 0x36F;
        high += tail[i] >= 0x300;
        if (tail[i] >= 0xD800 && tail[i] <= 0xDBFF && i + 1 < units && tail[i + 1] >= 0xDC00 &&
            tail[i + 1] <= 0xDFFF) {
            ++pairs;
            ++i;
        }
    }
    if (marks == 0)
        CHECK(n == units - pairs);
    if (high == 0)
        for (uint32_t i = 0; i < units; ++i)
            CHECK(full[i] == Cp437Code(tail[i]));

    // Less room: never more codes than it holds, the same ones up to the
    // last (a mark after it might have joined it).
    std::vector<uint8_t> cut(smallRoom);
    const uint32_t m = Utf16ToCp437(tail, units, cut.data(), smallRoom);
    CHECK(m <= smallRoom && m <= n);
    CHECK(m == 0 || std::equal(cut.begin(), cut.begin() + (m - 1), full.begin()));
    if (smallRoom > n)
        CHECK(m == n && std::equal(cut.begin(), cut.begin() + n, full.begin()));
    return 0;
}
