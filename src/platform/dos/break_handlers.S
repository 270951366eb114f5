// Handlers for DOS's and the BIOS's call-backs while PLYN runs. They run
// with the interrupted DS, so they reach their data through CS.
        .code16
        .text
        .globl  CtrlBreakHandler
CtrlBreakHandler:                       // INT 1Bh: remember it for ReadKey
        movb    $1, %cs:BreakFlag
        iret

        .globl  CtrlCHandler
CtrlCHandler:                           // INT 23h: go on with the DOS call
        iret

        .globl  CriticalErrorHandler
CriticalErrorHandler:                   // INT 24h: fail the call, never ask
        movb    $3, %al
        iret
