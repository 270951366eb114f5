// How text files read on POSIX: LF, CR LF and CR line ends, UTF-8 lines
// against code page 437 bytes, byte-order marks and UTF-16, decomposed
// letters, the 80-column cut, what is shown as '?', SUB; and how reading
// meets the user: output on screen before a slow read, Ctrl-C during a long
// one, sparse files.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "paging.h"
#include "pty_harness.h"
#include "temp_dir.h"

using namespace plyn_test;

namespace {

std::string Times(int n, const std::string& s)
{
    std::string r;
    for (int i = 0; i < n; ++i)
        r += s;
    return r;
}

std::string LfLines(int n)
{
    std::string text;
    for (const std::string& l : LineTexts(n))
        text += l + "\n";
    return text;
}

// Text as Windows PowerShell 5 writes it with > and Out-File: UTF-16
// little-endian with its byte-order mark.
std::string Utf16Le(const std::u16string& text)
{
    std::string r = "\xFF\xFE";
    for (const char16_t u : text)
        r += {static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
    return r;
}

struct RulesCase {
    const char* name;
    std::string bytes;               // the file
    std::vector<std::string> shown;  // the rows it gives, as the terminal gets them
};

const std::string Ae = "\u00E4";  // ä, code 132
// The first line ends with its CR as the last byte of the first 64 KiB read.
const std::string CrEndsFirstRead = std::string(65535, 'a') + "\r\nnext\n";

const RulesCase RulesCases[] = {
    {"LfLineEnds", "one\ntwo\nthree\n", {"one", "two", "three"}},
    {"CrLfLineEnds", "one\r\ntwo\r\n", {"one", "two"}},
    {"CrLineEnds", "one\rtwo\r", {"one", "two"}},
    {"LastLineWithoutLineEnd", "one\ntwo", {"one", "two"}},
    // LF CR is two line ends, CR LF one.
    {"MixedLineEnds", "a\nb\r\nc\rd\n\re\n", {"a", "b", "c", "d", "", "e"}},
    {"EmptyLines", "a\n\n\nb\n", {"a", "", "", "b"}},
    {"LfAfterCrLfIsAnEmptyLine", "one\r\n\ntwo\r\n", {"one", "", "two"}},
    {"CrLfAcrossARefill", CrEndsFirstRead, {std::string(80, 'a'), "next"}},
    {"ThirtyLfLinesPauseAfterTwentyFour", LfLines(30), LineTexts(30)},
    {"HundredCharactersShowEighty", std::string(100, 'x') + "\nnext\n", {std::string(80, 'x'), "next"}},
    {"Utf8Decoded", "Gr\u00FC\u00DFe aus K\u00F6ln\n", {"Gr\u00FC\u00DFe aus K\u00F6ln"}},
    {"Cp437BytesStay", "\xC9\xCD\xBB\r\n\xBA\xB0\xBA\r\n", {"\u2554\u2550\u2557", "\u2551\u2591\u2551"}},
    {"EightyFiveUmlautsShowEighty", Times(85, Ae) + "\nnext\n", {Times(80, Ae), "next"}},
    {"CharactersBeyondCp437ShowAsThemselves",
     "5 \u20AC, 1 \u03C0\nZa\u017C\u00F3\u0142\u0107 \u0393\u03B5\u03B9\u03AC \u041F\u0440\u0438\u0432\u0435\u0442 "
     "\u0153uvre\n\u2665\u263A\n",
     {"5 \u20AC, 1 \u03C0", "Za\u017C\u00F3\u0142\u0107 \u0393\u03B5\u03B9\u03AC \u041F\u0440\u0438\u0432\u0435\u0442 \u0153uvre",
      "\u2665\u263A"}},
    // Controls show as glyphs, and what must not reach a terminal as '?':
    // C1, a bidirectional control, an unassigned character, a noncharacter.
    {"ControlCodesShowTheirGlyphs", "a\x01\x1B[31mb\x7F\n", {"a\u263A\u2190[31mb\u2302"}},
    {"UnshowableShowAsQuestionMarks", "a\u0085b\u202Ec\u0378d\uFFFFe\n", {"a?b?c?d?e"}},
    // 80 columns, wide characters filling two, never split.
    {"FiftyCjkShowForty", Times(50, "\u4E2D") + "\n", {Times(40, "\u4E2D")}},
    {"EmojiCutAtEightyColumns", Times(45, "\U0001F600") + "\n", {Times(40, "\U0001F600")}},
    {"WideCharacterNeverSplit", std::string(79, 'x') + "\u4E2D\n", {std::string(79, 'x')}},
    // A byte that is no UTF-8 makes the whole line bytes.
    {"InvalidByteMakesTheLineBytes", "\u00E4\xFFz\n", {"\u251C\u00F1\u00A0z"}},
    {"InvalidByteAfterEightyBytesStillCounts", Times(50, Ae) + "\xFF\n", {Times(40, "\u251C\u00F1")}},
    {"CharacterCutByTheLineEnd", "ab\xC3\nnext\n", {"ab\u251C", "next"}},
    // Only the 80 characters kept decide.
    {"InvalidByteBeyondTheKeptPartIgnored", Times(80, Ae) + "\xFF\n", {Times(80, Ae)}},
    {"EachLineDecidedAlone", "\xC9\xCD\xBB\n\u00E4\n", {"\u2554\u2550\u2557", Ae}},
    {"SubEndsTheFile", "one\ntwo\x1Athree\nfour\n", {"one", "two"}},
    {"SubInTheSkippedTailOfALongLine", std::string(100, 'x') + "\x1Atail\nmore\n", {std::string(80, 'x')}},
    {"CrDirectlyFollowedBySub", "one\r\x1Atwo\n", {"one"}},
    {"LfDirectlyFollowedBySub", "one\n\x1Atwo\n", {"one"}},
    {"Utf8MarkSkipped", "\xEF\xBB\xBFone\r\ntwo\r\n", {"one", "two"}},
    {"Utf16AsPowerShellWritesIt",
     Utf16Le(u"Gr\u00FC\u00DFe aus K\u00F6ln \u20AC\r\n" + std::u16string(90, 'x') + u"\r\n\r\nend\r\n"),
     {"Gr\u00FC\u00DFe aus K\u00F6ln \u20AC", std::string(80, 'x'), "", "end"}},
    {"DecomposedLettersComposed", "Cafe\u0301 A\u030Angstro\u0308m x\u0301\n",
     {"Caf\u00E9 \u00C5ngstr\u00F6m x\u0301"}},
};

struct RulesRun {
    const RulesCase* c;
    bool oneByteReads;  // through plyn_faulty, every raw read a single byte
};

std::vector<RulesRun> RulesRuns()
{
    std::vector<RulesRun> v;
    for (bool oneByte : {false, true})
        for (const RulesCase& c : RulesCases)
            v.push_back({&c, oneByte});
    return v;
}

void PrintTo(const RulesRun& r, std::ostream* os)
{
    *os << r.c->name << (r.oneByteReads ? ", one-byte reads" : "");
}

class TextRules : public testing::TestWithParam<RulesRun> {};

TEST_P(TextRules, OnTerminal)
{
    const RulesCase& c = *GetParam().c;
    TempDir dir;
    dir.Write("f.txt", c.bytes);
    RunOptions o;
    o.workDir = dir.Path();
    if (GetParam().oneByteReads) {
        o.program = PLYN_FAULTY_BINARY;
        o.env = {"PLYN_FAULT_READ_SIZE=1"};
    }
    Session s({"f.txt", "yn"}, o);
    const std::string screen = Banner() + Paged(c.shown);
    ASSERT_TRUE(PageUntil(s, screen)) << s.Output();
    s.Type("y");
    EXPECT_EQ(s.Wait(), 1);
    EXPECT_EQ(s.Output(), screen + Crlf);
}

INSTANTIATE_TEST_SUITE_P(Cases, TextRules, testing::ValuesIn(RulesRuns()),
                         [](const testing::TestParamInfo<RulesRun>& i) {
                             return std::string(i.param.c->name) + (i.param.oneByteReads ? "_OneByteReads" : "");
                         });

// ---- Reading as the user meets it ----------------------------------------

TEST(LongRead, BannerShowsBeforeAnEndlessFileEnds)
{
    // /dev/zero is one endless line of zeros, skipped for ever.
    Session s({"/dev/zero", "yn"});
    ASSERT_TRUE(s.WaitFor(Banner() + Crlf)) << s.Output();
    s.Type("\x03");
    EXPECT_EQ(s.Wait(), 99);
    EXPECT_EQ(s.Output(), Banner() + Crlf);
    EXPECT_TRUE(SameModes(s.ModesBefore(), s.ModesNow()));
}

// A regular file of one line that takes long to skip: 64 MiB read a byte
// at a time.
struct SlowLine {
    TempDir dir;
    std::string path;
    RunOptions options;
    explicit SlowLine(size_t bytes)
    {
        path = dir.Write("long.txt", std::string(bytes, 'x') + "\nlast\n");
        options.program = PLYN_FAULTY_BINARY;
        options.env = {"PLYN_FAULT_READ_SIZE=1"};
    }
};

TEST(LongRead, CtrlCWhileSkippingARegularFileEnds)
{
    SlowLine f(64 << 20);
    Session s({f.path, "yn"}, f.options);
    ASSERT_TRUE(s.WaitFor(Banner() + Crlf)) << s.Output();
    s.Type("\x03");
    EXPECT_EQ(s.Wait(), 99);
    // Still in the first line: none of it is shown.
    EXPECT_EQ(s.Output(), Banner() + Crlf);
    EXPECT_TRUE(SameModes(s.ModesBefore(), s.ModesNow()));
}

TEST(LongRead, KeysTypedWhileSkippingStayWithK)
{
    SlowLine f(256 << 10);
    Session s({f.path, "yn", "/K"}, f.options);
    ASSERT_TRUE(s.WaitFor(Banner() + Crlf)) << s.Output();
    s.Type("n");
    EXPECT_EQ(s.Wait(), 2);
    EXPECT_EQ(s.Output(), Banner() + Paged({std::string(80, 'x'), "last"}) + Crlf);
}

// plyn's own memory at the final question after a UTF-16 file whose first
// line is `units` x's and whose last is END.
long Utf16MemoryAtQuestion(size_t units)
{
    TempDir dir;
    dir.Write("u.txt", Utf16Le(std::u16string(units, 'x') + u"\r\nEND\r\n"));
    RunOptions o;
    o.workDir = dir.Path();
    Session s({"u.txt", "yn"}, o);
    const std::string screen = Banner() + Paged({std::string(80, 'x'), "END"});
    if (!s.WaitFor(screen, std::chrono::seconds(20)) || !s.WaitUntilWaiting())
        return -1;
    const long kib = s.OwnMemoryKiB();
    s.Type("y");
    return s.Wait() == 1 && s.Output() == screen + Crlf ? kib : -1;
}

TEST(LongRead, Utf16LineInConstantMemory)
{
    const long small = Utf16MemoryAtQuestion(100);
    const long large = Utf16MemoryAtQuestion(size_t{16} << 20);  // a line of 32 MiB
    ASSERT_GT(small, 0);
    ASSERT_GT(large, 0);
    EXPECT_LE(large - small, 256) << "small " << small << " KiB, 32 MiB " << large << " KiB";
}

TEST(LongRead, SparseFileHolesAreNotRead)
{
#if defined(PLYN_PORTABLE)
    GTEST_SKIP() << "a portable build reads holes";
#endif
    TempDir dir;
    const std::string file = dir.Path() + "/sparse.bin";
    const int fd = open(file.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    const std::string end = "\r\nEND\r\n";
    const off_t size = off_t{1} << 40;  // 1 TiB of hole, then the last line
    const bool written = pwrite(fd, end.data(), end.size(), size) == static_cast<ssize_t>(end.size());
    const bool holes = lseek(fd, 0, SEEK_DATA) > 0;
    close(fd);
    if (!written || !holes)
        GTEST_SKIP() << "no sparse files of 1 TiB here";
    Session s({file, "yn"});
    const std::string screen = Banner() + Paged({std::string(80, ' '), "END"});
    ASSERT_TRUE(s.WaitFor(screen, std::chrono::seconds(20)) && s.WaitUntilWaiting()) << s.Output();
    // The zeros kept and a little more: not the hole.
    EXPECT_LT(s.BytesRead(), 1 << 20);
    s.Type("y");
    EXPECT_EQ(s.Wait(), 1);
    EXPECT_EQ(s.Output(), screen + Crlf);
}

} // namespace
