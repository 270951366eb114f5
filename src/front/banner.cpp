/*
 * Writes the opening banner and the syntax help, one ConWriteLn call per line; ShowUsage then ends
 * the program instead of returning to its caller.
 */
#include "front/driver.h"
#include "front/run_state.h"
#include "platform/platform.h"

void ShowBanner()
{
    ConWriteLn("PLYN key prompt and text pager.  Copyright (c) 2026 the PLYN developers.");
    // 78 columns: version in 1-12, the maker's notice in 22-57.
    ConWriteLn("Version 1.35         Written and kept by the PLYN project                     ");
    ConWriteLn();
}

void ShowUsage()
{
    // The 99 in the last line is ExitError written out by hand, so a change of that constant has
    // to be made here too.
    static const char* const lines[] = {
        "Syntax is:  PLYN [filename.ext | \"Display String\"]  KeyList  [/D] [/K] [/B]",
        "",
        "  Examples:   PLYN readme.txt ny    - Displays readme.txt and waits",
        "                                      for [N,n,Y,y] keypress.",
        "",
        "              PLYN \"Continue?\" ny   - Displays Continue? and waits",
        "                                      for [N,n,Y,y] keypress.",
        "",
        " The inclusion of the /D switch will display the key pressed.",
        " The inclusion of the /K switch will supress keystroke buffer flushes.",
        " The inclusion of the /B switch will cause a beep upon a bad keystroke",
        "",
        " ERRORLEVEL is set to 1..MaxKeys starting from left to right",
        " ERRORLEVEL is set to 99 on an error or Ctrl-C/Ctrl-Break",
    };
    for (const char* line : lines)
        ConWriteLn(line);
    // A key's position is at most 80, the room in KeyList, so 99 cannot be mistaken for an
    // accepted key.
    ExitWith(ExitError);
}
