#include "prompt/key_prompt.h"

#include "front/io_error.h"
#include "front/run_state.h"
#include "platform/platform.h"

namespace {
constexpr uint8_t CtrlC = 3;
}

void BadKeyBeep()
{
    Sound(945);
    Delay(170);
    NoSound();
}

void AskKey(Text80 prompt)
{
    // A file close that failed earlier stops the program before the question.
    CheckPendingIoError();
    ConWrite(prompt);
    RunState.Key = 0;
    while (KeyPos(RunState.Key, RunState.KeyList) == 0) {
        if (RunState.FlushKeys)
            FlushKeyboard();
        // The previous pass's key was not accepted. The flush comes first, so
        // keys typed during the tone stay for the next read.
        if (RunState.BeepOnBadKey && RunState.Key != 0)
            BadKeyBeep();
        RunState.Key = UpCaseAscii(ReadKey());
        if (RunState.Key == 0)
            FlushKeyboard();  // the held scan code survives and is read next
        if (RunState.Key == CtrlC)
            ExitWith(ExitError);
    }
    if (RunState.ShowKey)
        ConWriteBytes(&RunState.Key, 1);
    ConWriteLn();
}

void RunPromptMode()
{
    Text80& ds = RunState.DisplayString;
    // Drop the joining blank, the opening quote and the closing quote,
    // unchecked.
    ds = ds.Len > 3 ? SubText(ds, 3, ds.Len - 3u) : Text80{0, {}};
    AskKey(ds);
    ExitWith(static_cast<uint8_t>(KeyPos(RunState.Key, RunState.KeyList)));
}
