// The native text rules of the line reader wherever a buffer refill falls:
// each file is read with every buffer size from 1 to 400 bytes, so a CR LF,
// a character and the 320 bytes gathered for a line are split at every
// place.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_platform.h"
#include "platform/platform.h"

namespace {

std::string Times(int n, const std::string& s)
{
    std::string r;
    for (int i = 0; i < n; ++i)
        r += s;
    return r;
}

struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;  // as code page 437 codes
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

const Case Cases[] = {
    {"LineEnds", "a\nb\r\nc\rd\n\r\r\ne", {"a", "b", "c", "d", "", "", "e"}},
    {"Utf8ToCodes", "K\xC3\xB6ln \xE2\x82\xAC\n", {"K\x94ln ?"}},
    // 80 characters of four bytes fill the 320 bytes gathered: still UTF-8.
    {"EightyFourByteCharacters", Times(81, "\xF0\x9F\x98\x80") + "\nz", {std::string(80, '?'), "z"}},
    {"InvalidWithinEightyCharacters", Times(79, "\xC3\xA4") + "\xC3\n", {Times(40, "\xC3\xA4")}},
    {"InvalidAfterEightyCharacters", Times(80, "\xC3\xA4") + "\xC3\n", {std::string(80, '\x84')}},
    {"SubInASkippedTail", std::string(400, 'x') + "\x1A\n", {std::string(80, 'x')}},
    {"CrThenSub", "one\r\x1A", {"one"}},
    {"CrAtTheEnd", "one\r", {"one"}},
};

class NativeLines : public testing::TestWithParam<Case> {};

TEST_P(NativeLines, EveryBufferSize)
{
    const Case& c = GetParam();
    for (uint32_t size = 1; size <= 400; ++size) {
        fake::Reset();
        fake::SetFile("F", c.bytes);
        fake::SetBufferSize(size);
        fake::SetNativeText(true);
        Text80 name;
        StoreText(name, "F");
        ASSERT_EQ(OpenText(name), 0);
        std::vector<std::string> lines;
        for (bool end = false; AtEnd(end) == 0 && !end;) {
            Text80 line;
            ASSERT_EQ(ReadLine80(line), 0);
            lines.emplace_back(reinterpret_cast<const char*>(line.Ch), line.Len);
        }
        EXPECT_EQ(lines, c.lines) << "buffer of " << size;
        CloseText();
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, NativeLines, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

} // namespace
