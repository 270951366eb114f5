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
        RunState.Key = UpCaseKey(ReadKey());
        if (RunState.Key == 0)
            FlushKeyboard();  // the held scan code survives and is read next
        if (RunState.Key == CtrlC)
            ExitWith(ExitError);
    }
    if (RunState.ShowKey)
        ConWriteChar(RunState.Key);
    ConWriteLn();
}

void RunPromptMode()
{
    Text80& ds = RunState.DisplayString;
    // Drop the joining blank, the opening quote and the closing quote,
    // unchecked.
    const uint32_t length = Length(ds);
    ds = length > 3 ? SubText(ds, 3, length - 3u) : Text80{};
    AskKey(ds);
    ExitWith(static_cast<uint8_t>(KeyPos(RunState.Key, RunState.KeyList)));
}
