#include "front/command_line.h"

#include "front/run_state.h"
#include "platform/platform.h"

namespace {

void JoinDisplayString()
{
    Text80& ds = RunState.DisplayString;
    const uint32_t count = ArgCount();
    for (uint32_t i = 1; i <= count; ++i) {
        // Once the quote is closed, or the text is full, nothing more changes it.
        if (ds.Last() == '"' || TextFull(ds))
            break;
        Text255 joined;
        joined.Len = 0;
        Append(joined, ds);
        Append(joined, ' ');
        Append(joined, ArgWord(i));
        StoreText(ds, joined);
    }
}

void ScanSwitches()
{
    RunState.LineCount = ArgCount();
    for (;;) {
        // Stored before it is tested, so KeyList already holds the right word on return. For a.txt
        // ny /D /K the scan takes words 4 and 3 as switches and stops with ny.
        RunState.KeyList = ArgWord(RunState.LineCount);
        const Text80& word = RunState.KeyList;
        // Word 0, the program's path, ends the scan whatever it starts with.
        if (RunState.LineCount == 0 || word.Len == 0 || word.Ch[0] != '/')
            return;
        // A lone slash gives 0 and so ends as an invalid switch; characters after the letter are
        // ignored.
        const uint8_t letter = word.Len >= 2 ? UpCaseAscii(word.Ch[1]) : 0;
        if (letter == 'D')
            RunState.ShowKey = true;
        else if (letter == 'K')
            RunState.FlushKeys = false;
        else if (letter == 'B')
            RunState.BeepOnBadKey = true;
        else {
            ConWrite("Invalid calling syntax!");
            ExitWith(ExitError);
        }
        --RunState.LineCount;
    }
}

// FileName's rule on every build: a..z only.
void UpCaseName(Text80& t)
{
    for (uint32_t i = 0; i < t.Len; ++i)
        t.Ch[i] = UpCaseAscii(t.Ch[i]);
}

} // namespace

void InterpretCommandLine()
{
    const Text80 first = ArgWord(1);
    if (KeyPos('"', first) > 0)
        JoinDisplayString();
    else
        RunState.FileName = first;
    ScanSwitches();
    UpCaseKeys(RunState.KeyList);
    UpCaseName(RunState.FileName);
}
