// Handlers for the break vectors while the break check is off. They run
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
