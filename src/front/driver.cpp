/*
 * Runs the program from start to exit: resets RunState, shows the banner, reads the command line,
 * then prompts if DisplayString was filled and pages the file if not.
 */
#include "front/driver.h"

#include "front/command_line.h"
#include "front/run_state.h"
#include "pager/page_file.h"
#include "platform/platform.h"
#include "prompt/key_prompt.h"

void RunPlyn()
{
    // This must come before InterpretCommandLine, which appends to DisplayString and changes only
    // the flags whose switches were given.
    RunState.FileName.Len = 0;
    RunState.DisplayString.Len = 0;
    RunState.KeyList.Len = 0;
    RunState.Key = 0;
    RunState.BeepOnBadKey = false;
    RunState.ShowKey = false;
    RunState.FlushKeys = true;
    RunState.LineCount = 0;
    // Ctrl-Break must reach the key reader as code 3.
    SetBreakCheck(false);

    ShowBanner();
    if (ArgCount() < 2)
        ShowUsage();
    InterpretCommandLine();
    if (RunState.DisplayString.Len != 0)
        RunPromptMode();
    PageFile();
}
