// File mode as users meet it: files paged on a terminal and through pipes,
// how names are found, and the failures a file can bring.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "paging.h"
#include "pty_harness.h"
#include "temp_dir.h"

using namespace plyn_test;

namespace {

std::string ReadError(const std::string& upperName)
{
    return Banner() + "Error reading " + upperName + " Program abort..." + Crlf;
}

std::string Upper(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(),
                   [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; });
    return s;
}

// ---- Pages on a terminal ---------------------------------------------------

struct PageCase {
    const char* name;
    std::string bytes;              // the file
    std::vector<std::string> words;  // after the file name: key list, switches
    std::string pauseKey;           // typed at each pause
    std::string finalKey;
    std::string screen;             // everything after the banner
    int exitCode;
};

void PrintTo(const PageCase& c, std::ostream* os) { *os << c.name; }

const std::string Hundred = std::string(50, 'a') + std::string(50, 'b');
const std::string Eighty = std::string(79, 'c') + "d";

const PageCase PageCases[] = {
    {"EmptyFileAsksAtOnce", "", {"yn"}, " ", "y", Crlf, 1},
    {"OneLineEchoOnItsRow", "hello\r\n", {"yn", "/D"}, " ", "y", Crlf + "helloY" + Crlf, 1},
    {"OneLineWithoutLineEnd", "hello", {"yn"}, " ", "n", Crlf + "hello" + Crlf, 2},
    {"TwentyFourLinesNoPause", NumberedLines(24), {"yn"}, " ", "y", Paged(LineTexts(24)) + Crlf, 1},
    {"TwentyFiveLinesOnePause", NumberedLines(25), {"yn"}, " ", "y", Paged(LineTexts(25)) + Crlf, 1},
    {"FortyNineLinesTwoPauses", NumberedLines(49), {"yn", "/D"}, " ", "n", Paged(LineTexts(49)) + "N" + Crlf, 2},
    // The way out of a long file; the row it leaves is ended.
    {"CtrlCAtAPauseEnds", NumberedLines(49), {"yn"}, "\x03", "", Paged(LineTexts(24)) + Crlf + More + Crlf, 99},
    {"PauseKeyNeverChecked", NumberedLines(25), {"yn", "/D"}, "y", "n", Paged(LineTexts(25)) + "N" + Crlf, 2},
    // Cursor up is 0 and then its scan code 72, H: the pause takes the 0 and
    // the final question finds H waiting.
    {"ExtendedKeyAtPauseLeavesItsScanCode", NumberedLines(25), {"ynh", "/D"}, "\033[A", "",
     Paged(LineTexts(25)) + "H" + Crlf, 3},
    {"HundredCharactersShowEighty", Hundred + "\r\nnext\r\n", {"yn"}, " ", "y",
     Crlf + Hundred.substr(0, 80) + Crlf + "next" + Crlf, 1},
    // The terminal wraps by its own rules; no empty row is added.
    {"EightyCharactersFillTheRow", Eighty + "\r\nnext\r\n", {"yn"}, " ", "y",
     Crlf + Eighty + Crlf + "next" + Crlf, 1},
    {"CrOnlyLineEnds", "one\rtwo\rthree\r", {"yn"}, " ", "y", Paged({"one", "two", "three"}) + Crlf, 1},
    {"SubEndsTheFile", "one\r\ntwo\x1Athree\r\nfour\r\n", {"yn"}, " ", "y", Paged({"one", "two"}) + Crlf, 1},
    {"SubAtALineStart", "one\r\n\x1Atwo\r\n", {"yn"}, " ", "y", Paged({"one"}) + Crlf, 1},
    {"TabAndEscShowAsGlyphs", "a\tb\033[31mc\r\n", {"yn"}, " ", "y", Crlf + "a\u25CBb\u2190[31mc" + Crlf, 1},
};

// The screen up to and including its nth pause prompt.
std::string UpToPause(const std::string& screen, size_t n)
{
    size_t at = 0;
    for (size_t k = 0; k < n; ++k)
        at = screen.find(More, k == 0 ? 0 : at + 1);
    return screen.substr(0, at + More.size());
}

class PageOnTerminal : public testing::TestWithParam<PageCase> {};

TEST_P(PageOnTerminal, Run)
{
    const PageCase& c = GetParam();
    TempDir dir;
    dir.Write("readme.txt", c.bytes);
    std::vector<std::string> args = {"readme.txt"};
    args.insert(args.end(), c.words.begin(), c.words.end());
    RunOptions o;
    o.workDir = dir.Path();
    Session s(args, o);
    for (size_t i = 1; i <= Count(c.screen, More); ++i) {
        ASSERT_TRUE(s.WaitFor(Banner() + UpToPause(c.screen, i))) << s.Output();
        ASSERT_TRUE(s.WaitUntilWaiting());
        s.Type(c.pauseKey);
    }
    // The question's row: everything but the echo and the row end.
    const bool echo = std::find(args.begin(), args.end(), "/D") != args.end();
    const size_t tail = c.screen.size() - Crlf.size() - (echo ? 1 : 0);
    ASSERT_TRUE(s.WaitFor(Banner() + c.screen.substr(0, tail))) << s.Output();
    if (!c.finalKey.empty()) {
        ASSERT_TRUE(s.WaitUntilWaiting());
        s.Type(c.finalKey);
    }
    EXPECT_EQ(s.Wait(), c.exitCode);
    EXPECT_EQ(s.Output(), Banner() + c.screen);
    EXPECT_EQ(s.Output().find('\033'), std::string::npos);  // nothing from the file drives the terminal
    EXPECT_TRUE(SameModes(s.ModesBefore(), s.ModesNow()));
}

INSTANTIATE_TEST_SUITE_P(Cases, PageOnTerminal, testing::ValuesIn(PageCases),
                         [](const testing::TestParamInfo<PageCase>& i) { return std::string(i.param.name); });

TEST(PageWithoutTerminal, EveryByteShowsWithoutControlCodes)
{
    // Every code but CR and SUB, 64 to a line so that all of them show.
    std::string bytes;
    for (int c = 0; c < 256; ++c) {
        if (c != 13 && c != 26)
            bytes += static_cast<char>(c);
        if (c % 64 == 63)
            bytes += Crlf;
    }
    TempDir dir;
    const Result r = RunNoTerminal({dir.Write("all.bin", bytes), "yn"}, "y");
    ASSERT_EQ(r.exitCode, 1);
    const std::string banner = WithoutTerminal(Banner());
    ASSERT_EQ(r.output.compare(0, banner.size(), banner), 0);
    const std::string shown = r.output.substr(banner.size());
    for (size_t i = 0; i < shown.size(); ++i) {
        const auto b = static_cast<unsigned char>(shown[i]);
        // Only CR, LF, BS and BEL act; no C1 control in UTF-8 either.
        EXPECT_TRUE(b >= 32 || b == 13 || b == 10 || b == 8 || b == 7) << "byte " << int(b) << " at " << i;
        EXPECT_NE(b, 127) << "at " << i;
        if (b == 0xC2 && i + 1 < shown.size()) {
            EXPECT_FALSE(static_cast<unsigned char>(shown[i + 1]) < 0xA0) << "C1 control at " << i;
        }
    }
    EXPECT_NE(shown.find("\u263A\u263B"), std::string::npos);  // codes 1 and 2 as faces
}

TEST(PageWithoutTerminal, PipedKeysAnswerPausesAndQuestion)
{
    TempDir dir;
    const std::string file = dir.Write("f.txt", NumberedLines(49));
    const Result r = RunNoTerminal({file, "yn", "/D"}, "xqn");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.output, WithoutTerminal(Banner() + Paged(LineTexts(49)) + "N" + Crlf));
}

// The end of the keys and a Ctrl-C both end the run at the pause.
TEST(PageWithoutTerminal, EndOfKeysOrCtrlCAtAPauseEnds)
{
    TempDir dir;
    const std::string file = dir.Write("f.txt", NumberedLines(30));
    for (const std::string keys : {"", "\x03y"}) {
        const Result r = RunNoTerminal({file, "yn"}, keys);
        EXPECT_EQ(r.exitCode, 99) << testing::PrintToString(keys);
        EXPECT_EQ(r.output, WithoutTerminal(Banner() + Paged(LineTexts(24)) + Crlf + More + Crlf));
    }
}

// Ctrl-Space is 0 and then the scan code 3: that 3 answers the next pause
// at once and is no Ctrl-C.
TEST(PauseKeys, ScanCodeThreeAtAPauseGoesOn)
{
    TempDir dir;
    dir.Write("f.txt", NumberedLines(49));
    RunOptions o;
    o.workDir = dir.Path();
    Session s({"f.txt", "yn"}, o);
    ASSERT_TRUE(s.WaitFor(Banner() + Paged(LineTexts(24)) + Crlf + More));
    ASSERT_TRUE(s.WaitUntilWaiting());
    s.Type(std::string(1, '\0'));
    ASSERT_TRUE(s.WaitFor(Banner() + Paged(LineTexts(49)))) << s.Output();
    ASSERT_TRUE(s.WaitUntilWaiting());
    s.Type("y");
    EXPECT_EQ(s.Wait(), 1);
    EXPECT_EQ(s.Output(), Banner() + Paged(LineTexts(49)) + Crlf);
}

// ---- Finding the file ------------------------------------------------------

struct NameCase {
    const char* name;
    std::vector<std::string> files;  // each holds its own name as its one line
    std::string arg;                 // as typed; "@" stands for the directory's path
    std::string shown;               // the line shown; empty: the read error
    std::string fileName = "";       // the read error's name, when not arg upper-cased
};

// A directory whose name alone is longer than FileName's 80 characters.
const std::string LongDir(90, 'd');

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

const NameCase NameCases[] = {
    {"LowerCaseFileUpperCasedName", {"hello.txt"}, "HELLO.TXT", "hello.txt"},
    {"MixedCaseFile", {"ReadMe.Txt"}, "readme.txt", "ReadMe.Txt"},
    {"EachComponentMatched", {"docs/sub/notes.txt"}, "DOCS/Sub/NOTES.TXT", "docs/sub/notes.txt"},
    {"AbsolutePathUpperCased", {"abs/file.txt"}, "@/ABS/FILE.TXT", "abs/file.txt"},
    {"DotDotKept", {"a/x.txt", "b/y.txt"}, "A/../B/Y.TXT", "b/y.txt"},
    {"TypedSpellingFirst", {"abc.txt", "ABC.txt", "Abc.TXT"}, "abc.txt", "abc.txt"},
    {"UpperCaseFileFirst", {"abc.txt", "ABC.TXT"}, "aBc.txt", "ABC.TXT"},
    // No spelling given exists: the first in byte order, every time.
    {"ChoiceAmongMatchesIsByteOrder", {"abc.txt", "aBC.txt", "Abc.txt"}, "ABc.txt", "Abc.txt"},
    {"MissingFile", {"other.txt"}, "nosuch.txt", ""},
    {"MissingDirectory", {"other.txt"}, "nodir/other.txt", ""},
    {"FileUsedAsDirectory", {"other.txt"}, "other.txt/x", ""},
    {"DirectoryRefused", {"sub/x.txt"}, "sub", ""},
    {"DotRefused", {"x.txt"}, ".", ""},
    // Opened by the word as typed, beyond what FileName can hold.
    {"NameBeyondCodePage437", {"Łódź.txt"}, "Łódź.txt", "Łódź.txt"},
    {"EuroSign", {"preis€.txt"}, "preis€.txt", "preis€.txt"},
    {"NameNotUtf8", {"caf\xe9.txt"}, "caf\xe9.txt", "caf\u0398.txt"},
    {"PathBeyond80Characters", {LongDir + "/Notes.txt"}, LongDir + "/NOTES.txt",
     (LongDir + "/Notes.txt").substr(0, 80)},
    {"MissingNameBeyondCodePage437", {"other.txt"}, "Łódź.txt", "", "ŁóDź.TXT"},
    // Every letter matched without regard to case, not a..z alone; a
    // letter and its capital may differ in bytes (dotless i, I).
    {"LetterBeyondAsciiFolded", {"Äpfel.txt"}, "äpfel.txt", "Äpfel.txt"},
    {"CyrillicFolded", {"Отчёт.txt"}, "ОТЧЁТ.TXT", "Отчёт.txt"},
    {"FoldedLettersOfOtherLengths", {"KIŞ.txt"}, "kış.txt", "KIŞ.txt"},
    {"DifferentLetterNotMatched", {"Äpfel.txt"}, "apfel.txt", ""},
    // A trailing dot as DOS reads it: the name without it.
    {"TrailingDotDropped", {"abc"}, "abc.", "abc"},
    {"TrailingDotWithCaseRules", {"ABC"}, "abc.", "ABC"},
    {"NameWithTheDotFirst", {"abc", "abc."}, "abc.", "abc."},
    {"OnlyOneDotDropped", {"abc"}, "abc..", ""},
    {"DotOfADirectoryKept", {"sub/x.txt"}, "sub./x.txt", ""},
};

class FindName : public testing::TestWithParam<NameCase> {};

TEST_P(FindName, Run)
{
    const NameCase& c = GetParam();
    TempDir dir;
    for (const std::string& f : c.files) {
        for (size_t slash = f.find('/'); slash != std::string::npos; slash = f.find('/', slash + 1))
            mkdir((dir.Path() + "/" + f.substr(0, slash)).c_str(), 0755);
        dir.Write(f, f + "\r\n");
    }
    std::string arg = c.arg;
    if (arg[0] == '@')
        arg = Upper(dir.Path()) + arg.substr(1);
    // Without a terminal: answers come from the pipe, text from stdout.
    RunOptions o;
    o.terminal = false;
    o.stdinData = "y";
    o.workDir = dir.Path();
    Session s({arg, "yn"}, o);
    const int code = s.Wait();
    if (c.shown.empty()) {
        EXPECT_EQ(code, 99);
        EXPECT_EQ(s.Output(), WithoutTerminal(ReadError(c.fileName.empty() ? Upper(arg) : c.fileName)));
    } else {
        EXPECT_EQ(code, 1);
        EXPECT_EQ(s.Output(), WithoutTerminal(Banner() + Crlf + c.shown + Crlf));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FindName, testing::ValuesIn(NameCases),
                         [](const testing::TestParamInfo<NameCase>& i) { return std::string(i.param.name); });

TEST(FindName, ProcessSubstitution)
{
    const std::string plyn = PlynShellCommand();
    for (const std::string& script : {
             // The shell hands over /dev/fd/63 or the like.
             "exec " + plyn + " <(printf 'one\\r\\ntwo\\r\\n') yn /D /K",
             // Typed upper-case, as a DOS user would.
             "exec 3< <(printf 'one\\r\\ntwo\\r\\n'); exec " + plyn + " /DEV/FD/3 yn /D /K",
             // LF line ends, as ls and most tools write them.
             "exec " + plyn + " <(printf 'one\\ntwo\\n') yn /D /K",
         }) {
        RunOptions o;
        o.program = "/bin/bash";
        // /K: the screen can show before the end of the pipe is seen.
        Session s({"-c", script}, o);
        ASSERT_TRUE(s.WaitFor(Banner() + Paged({"one", "two"}))) << script << "\n" << s.Output();
        s.Type("y");
        EXPECT_EQ(s.Wait(), 1) << script;
        EXPECT_EQ(s.Output(), Banner() + Paged({"one", "two"}) + "Y" + Crlf) << script;
    }
}

TEST(FindName, UnreadableFile)
{
    TempDir dir;
    std::string name;
    if (geteuid() != 0) {
        name = dir.Write("secret.txt", "hidden\r\n");
        chmod(name.c_str(), 0);
    } else {
        // Root reads any mode-000 file; this one refuses reading even to root.
        name = "/proc/sys/vm/drop_caches";
        const int fd = open(name.c_str(), O_RDONLY);
        if (fd >= 0 || errno != EACCES) {
            if (fd >= 0)
                close(fd);
            GTEST_SKIP() << "no file here that root cannot read";
        }
    }
    const Result r = RunNoTerminal({name, "yn"}, "y");
    EXPECT_EQ(r.exitCode, 99);
    EXPECT_EQ(r.output, WithoutTerminal(ReadError(Upper(name))));
}

// ---- Read failures ---------------------------------------------------------

TEST(ReadFailure, FirstReadFailsAtTheEndTest)
{
    // Opens, but reading it fails: the look-ahead of the first end test.
    Session s({"/proc/self/mem", "yn"});
    EXPECT_EQ(s.Wait(), 100);
    EXPECT_EQ(s.Output(), Banner() + "Runtime error 100 at AtEnd." + Crlf);
    EXPECT_TRUE(SameModes(s.ModesBefore(), s.ModesNow()));
}

struct FaultCase {
    const char* name;
    std::vector<std::string> env;
    std::string screen;
    int exitCode;
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

// The file is "hello\r\nworld!!!\r\n", read 7 bytes at a time: read 1 is
// "hello\r\n", read 2 "world!!" (the end test), read 3 the rest of the line.
const FaultCase FaultCases[] = {
    {"LineReadFails", {"PLYN_FAULT_READ=3"},
     Paged({"hello"}) + Crlf + "Error reading F.TXT Program abort..." + Crlf, 99},
    {"EndTestFails", {"PLYN_FAULT_READ=2"}, Paged({"hello"}) + "Runtime error 100 at AtEnd." + Crlf, 100},
    // Reported at the final question, before any key is read.
    {"CloseFailsAtTheQuestion", {"PLYN_FAULT_CLOSE=1"},
     Paged({"hello", "world!!!"}) + "Runtime error 101 at CloseText." + Crlf, 101},
    {"NoFault", {}, Paged({"hello", "world!!!"}) + Crlf, 1},
};

class ReadFault : public testing::TestWithParam<FaultCase> {};

TEST_P(ReadFault, OnTerminal)
{
    const FaultCase& c = GetParam();
    TempDir dir;
    dir.Write("f.txt", "hello\r\nworld!!!\r\n");
    RunOptions o;
    o.program = PLYN_FAULTY_BINARY;
    o.workDir = dir.Path();
    o.env = c.env;
    o.env.push_back("PLYN_FAULT_READ_SIZE=7");
    Session s({"f.txt", "yn"}, o);
    if (c.exitCode == 1) {
        ASSERT_TRUE(s.WaitFor(Banner() + Paged({"hello", "world!!!"})) && s.WaitUntilWaiting());
        s.Type("y");
    }
    EXPECT_EQ(s.Wait(), c.exitCode);
    EXPECT_EQ(s.Output(), Banner() + c.screen);
    EXPECT_TRUE(SameModes(s.ModesBefore(), s.ModesNow()));
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadFault, testing::ValuesIn(FaultCases),
                         [](const testing::TestParamInfo<FaultCase>& i) { return std::string(i.param.name); });

// ---- Files that change or never end ---------------------------------------

// n lines of 4000 characters, far longer than a row, so a few pages span
// the reader's buffer; each shows as its first 80 characters.
std::string LongLine(int i)
{
    char head[8];
    snprintf(head, sizeof head, "L%04d", i);
    return head + std::string(3995, 'x');
}
std::string LongLines(int from, int to)
{
    std::string s;
    for (int i = from; i <= to; ++i)
        s += LongLine(i) + Crlf;
    return s;
}
std::vector<std::string> ShownLongLines(int n)
{
    std::vector<std::string> v;
    for (int i = 1; i <= n; ++i)
        v.push_back(LongLine(i).substr(0, 80));
    return v;
}

TEST(ChangingFile, ShrinksWhilePaged)
{
    TempDir dir;
    const std::string file = dir.Write("f.txt", LongLines(1, 1000));
    RunOptions o;
    o.workDir = dir.Path();
    Session s({"f.txt", "yn"}, o);
    ASSERT_TRUE(s.WaitFor(More));
    // Cut it to 200 lines while the first page waits.
    ASSERT_EQ(truncate(file.c_str(), 200 * 4002), 0);
    const std::string screen = Paged(ShownLongLines(200));
    ASSERT_TRUE(PageUntil(s, Banner() + screen)) << s.Output().substr(s.Output().size() - 200);
    s.Type("y");
    EXPECT_EQ(s.Wait(), 1);
    EXPECT_EQ(s.Output(), Banner() + screen + Crlf);
}

TEST(ChangingFile, GrowsWhilePaged)
{
    TempDir dir;
    const std::string file = dir.Write("f.txt", LongLines(1, 30));
    RunOptions o;
    o.workDir = dir.Path();
    Session s({"f.txt", "yn"}, o);
    ASSERT_TRUE(s.WaitFor(More));
    {
        FILE* f = fopen(file.c_str(), "ab");
        ASSERT_NE(f, nullptr);
        const std::string more = LongLines(31, 130);
        fwrite(more.data(), 1, more.size(), f);
        fclose(f);
    }
    const std::string screen = Paged(ShownLongLines(130));
    ASSERT_TRUE(PageUntil(s, Banner() + screen)) << s.Output().substr(s.Output().size() - 200);
    s.Type("y");
    EXPECT_EQ(s.Wait(), 1);
    EXPECT_EQ(s.Output(), Banner() + screen + Crlf);
}

// plyn's own memory at the final question for a file of `size` zero bytes
// (sparse) followed by a last line "END".
long MemoryAtQuestion(off_t size)
{
    TempDir dir;
    const std::string file = dir.Path() + "/sparse.bin";
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const std::string end = "\r\nEND\r\n";
    if (fd < 0 || pwrite(fd, end.data(), end.size(), size) != static_cast<ssize_t>(end.size()))
        return -1;
    close(fd);
    Session s({file, "yn"});
    const std::string screen = Paged({std::string(80, ' '), "END"});
    if (!s.WaitFor(Banner() + screen, std::chrono::seconds(50)) || !s.WaitUntilWaiting())
        return -1;
    const long kib = s.OwnMemoryKiB();
    s.Type("y");
    return s.Wait() == 1 && s.Output() == Banner() + screen + Crlf ? kib : -1;
}

TEST(HugeFile, TenGibSparseInConstantMemory)
{
    const long small = MemoryAtQuestion(1000);
    const long huge = MemoryAtQuestion(off_t{10} << 30);
    ASSERT_GT(small, 0);
    ASSERT_GT(huge, 0);
    EXPECT_LE(huge - small, 256) << "small " << small << " KiB, 10 GiB " << huge << " KiB";
}

// ---- Pipes and FIFOs -------------------------------------------------------

struct Fifo {
    TempDir dir;
    std::string path = dir.Path() + "/fifo";
    Fifo() { mkfifo(path.c_str(), 0600); }
};

TEST(FifoFile, WaitsForTheWriterThenPages)
{
    Fifo fifo;
    // /K: the last line shows before the writer's close is seen.
    Session s({fifo.path, "yn", "/K"});
    // Nothing holds the banner back while no writer has come.
    ASSERT_TRUE(s.WaitFor(Banner()));
    const int w = open(fifo.path.c_str(), O_WRONLY);
    ASSERT_GE(w, 0);
    const std::string first = "first\r\n";
    ASSERT_EQ(write(w, first.data(), first.size()), static_cast<ssize_t>(first.size()));
    // Shown while the writer still has more to come.
    ASSERT_TRUE(s.WaitFor(Banner() + Paged({"first"})));
    const std::string rest = NumberedLines(30);
    ASSERT_EQ(write(w, rest.data(), rest.size()), static_cast<ssize_t>(rest.size()));
    close(w);
    std::vector<std::string> lines = {"first"};
    for (const std::string& l : LineTexts(30))
        lines.push_back(l);
    ASSERT_TRUE(PageUntil(s, Banner() + Paged(lines)));
    s.Type("n");
    EXPECT_EQ(s.Wait(), 2);
    EXPECT_EQ(s.Output(), Banner() + Paged(lines) + Crlf);
}

TEST(FifoFile, CtrlCWhileNoWriterEnds)
{
    Fifo fifo;
    Session s({fifo.path, "yn"});
    ASSERT_TRUE(s.WaitFor(Banner()));
    s.Type("\x03");
    EXPECT_EQ(s.Wait(std::chrono::seconds(2)), 99);
    EXPECT_EQ(s.Output(), Banner());
    EXPECT_TRUE(SameModes(s.ModesBefore(), s.ModesNow()));
}

TEST(FifoFile, KeysTypedWhileWaitingAreKeptWithK)
{
    Fifo fifo;
    Session s({fifo.path, "yn", "/K"});
    ASSERT_TRUE(s.WaitFor(Banner()));
    ASSERT_TRUE(s.TypeAndWaitTaken("xn"));
    const int w = open(fifo.path.c_str(), O_WRONLY);
    ASSERT_GE(w, 0);
    ASSERT_EQ(write(w, "hello\r\n", 7), 7);
    close(w);
    // x is a bad key, n answers: nothing more is typed.
    EXPECT_EQ(s.Wait(), 2);
    EXPECT_EQ(s.Output(), Banner() + Paged({"hello"}) + Crlf);
}

TEST(FifoFile, TerminalClosingWhileWaitingEnds)
{
    Fifo fifo;
    Session s({fifo.path, "yn"});
    ASSERT_TRUE(s.WaitFor(Banner()));
    s.CloseMaster();
    EXPECT_EQ(s.Wait(std::chrono::seconds(2)), 99);
}

} // namespace
