/*
 * Shows a text file page by page, then turns the answering key into the exit code. The loop has no
 * normal way out: end of file, an I/O error or Ctrl-C at a pause ends the program. The current
 * line and row counter live in RunState, and Pause restarts the counter.
 */
#include "pager/page_file.h"

#include "front/io_error.h"
#include "front/run_state.h"
#include "platform/platform.h"
#include "prompt/key_prompt.h"

namespace {

[[noreturn]] void ReadError()
{
    ConWrite("Error reading ");
    ConWrite(RunState.FileName);
    ConWriteLn(" Program abort...");
    ExitWith(ExitError);
}

bool FileEnded()
{
    bool atEnd = false;
    if (const int err = AtEnd(atEnd))
        FatalIoError(err, "AtEnd");
    return atEnd;
}

// The last pause read a 0, so this one reads the scan code held: a scan
// code 3 (Ctrl-@, Ctrl-Space) is no Ctrl-C.
bool ScanHeld = false;

void Pause()
{
    ConWrite("More... Press any key");
    FlushKeyboard();
    RunState.Key = ReadKey();
    if (PauseBreakEnds()) {
        if (RunState.Key == 3 && !ScanHeld)
            ExitWith(ExitError);
        // A 0 that is itself the held scan code starts no new pair.
        ScanHeld = RunState.Key == 0 && !ScanHeld;
    }
    FlushKeyboard();
    RunState.LineCount = 1;
    ConWriteLn();
}

} // namespace

void PageFile()
{
    if (OpenText(RunState.FileName) != 0)
        ReadError();
    RunState.LineCount = 1;
    uint32_t pauseRow = PageLength() + 1;
    for (;;) {
        if (FileEnded()) {
            if (const int err = CloseText())
                SetPendingIoError(err, "CloseText");
            AskKey(Text80{});
            ExitWith(static_cast<uint8_t>(KeyPos(RunState.Key, RunState.KeyList)));
        }
        ConWriteLn();
        if (RunState.LineCount == pauseRow) {
            Pause();
            // Asked again, since the height may have changed during the wait.
            pauseRow = PageLength() + 1;
        }
        ++RunState.LineCount;
        if (ReadLine80(RunState.DisplayString) != 0)
            ReadError();
        ConWrite(RunState.DisplayString);
    }
}
