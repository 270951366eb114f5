// The resident part of KEYFEED: hands the next scripted keystroke to the
// BIOS keyboard service whenever a program is about to wait for one or
// looks for one in an empty buffer (and, when asked, during each BIOS wait:
// the bad-key tone); a script word FFnnh instead lets n ticks pass with no
// key, FE00h copies the screen for a later look, types keys just
// before DOS keyboard flushes, can make a DOS read or close fail, can take
// away the next program's environment, and notes the program's BIOS waits.
// Its data sits here too, reached through CS; the installer finds it
// through the INT 16h vector at the same offsets.
        .code16
        .section .text.resident, "ax"

        .globl  KfSignature, KfOld16, KfOld15, KfScript, KfCount, KfNext
        .globl  KfFed, KfDry, KfWaits, KfWaitUs, KfWaitSpeaker, KfVector1B, KfVector23
        .globl  KfInt16, KfInt15, KfInt21, KfOld21, KfFailClose, KfFailRead
        .globl  KfFlushKeys, KfFlushCount, KfFlushNext, KfFeedAtWait, KfDropEnv
        .globl  KfHoldTicks, KfShot, KfShotTaken
KfSignature:    .ascii  "KEYFEED1"
KfOld16:        .long   0
KfOld15:        .long   0
KfOld21:        .long   0
KfFailClose:    .byte   0                   // armed: the next close fails
KfFeedAtWait:   .byte   0                   // hand out a script key at each BIOS wait
KfDropEnv:      .byte   0                   // 2, then 1 once KEYFEED ends: the next
                                            // program loses its environment
KfFlushKeys:    .space  2 * 8               // typed one each before the next flushes
KfFlushCount:   .word   0
KfFlushNext:    .word   0
KfFailRead:     .word   0                   // n: the n-th read from now fails
KfScript:       .space  2 * 64              // keystroke words; 0000h is Ctrl-Break,
                                            // FFnnh n ticks without a key,
                                            // FDnnh the clock n*256 ticks back,
                                            // FC00h midnight
KfHoldTicks:    .word   0                   // ticks of the hold under way, if any
KfHoldStart:    .word   0                   // the tick count's low word at its start
KfCount:        .word   0
KfNext:         .word   0
KfFed:          .word   0                   // waits answered from the script
KfDry:          .word   0                   // waits met with an empty script
KfWaits:        .word   0                   // INT 15h function 86h calls
KfWaitUs:       .long   0                   // the last one's microseconds
KfWaitSpeaker:  .byte   0                   // port 61h bits 0-1 during it
                .byte   0
KfVector1B:     .long   0                   // set by the installer per run
KfVector23:     .long   0
KfShotTaken:    .byte   0
KfShot:         .space  4 + 2 * 80 * 25     // the screen at a script word FE00h

KfInt16:
        cmpb    $0x10, %ah
        je      .Lwait
        testb   %ah, %ah
        je      .Lwait
        cmpb    $0x11, %ah
        je      .Lwait
        cmpb    $0x01, %ah
        je      .Lwait
        ljmp    *%cs:KfOld16
// A read (00h, 10h) or a look (01h, 11h, bit 0 set) into an empty buffer.
.Lwait:
        pushw   %ax
        pushw   %bx
        pushw   %cx
        pushw   %ds
        movb    %ah, %bl
        movw    $0x40, %ax
        movw    %ax, %ds
        movw    0x1a, %ax                   // head == tail: the caller would wait
        cmpw    0x1c, %ax
        jne     .Lchain
        call    FeedNext
        jnc     .Lchain
        // A look is a program that times its own wait: an empty script
        // leaves the buffer empty and its clock ends the wait.
        testb   $1, %bl
        jnz     .Lchain
        // Out of script: Ctrl-C, so a wrong test ends instead of hanging.
        incw    %cs:KfDry
        movw    $0x2e03, %cx
        call    StoreKey
.Lchain:
        popw    %ds
        popw    %cx
        popw    %bx
        popw    %ax
        ljmp    *%cs:KfOld16

// Hands the next script key to the BIOS buffer; carry set when none is
// left or a hold is under way. Keeps every register but CX.
FeedNext:
        pushw   %bx
        pushw   %ax
        pushw   %ds
        movw    $0x40, %ax
        movw    %ax, %ds
        movw    0x6c, %ax                   // the tick count's low word
        popw    %ds
        cmpw    $0, %cs:KfHoldTicks
        je      2f
        subw    %cs:KfHoldStart, %ax
        cmpw    %cs:KfHoldTicks, %ax
        jb      1f                          // still holding: carry set
        movw    $0, %cs:KfHoldTicks
2:      movw    %cs:KfNext, %bx
        cmpw    %cs:KfCount, %bx
        cmc
        jc      1f
        incw    %cs:KfNext
        shlw    $1, %bx
        movw    %cs:KfScript(%bx), %cx
        cmpw    $0xfe00, %cx
        jne     4f
        call    Snapshot
        jmp     2b
4:      cmpb    $0xff, %ch
        jne     3f
        // FFnnh: a hold of nn ticks from now.
        movw    %ax, %cs:KfHoldStart
        movb    $0, %ch
        movw    %cx, %cs:KfHoldTicks
        stc
        jmp     1f
3:      cmpb    $0xfd, %ch
        jne     6f
        call    ClockBack
        jmp     2b
6:      cmpw    $0xfc00, %cx
        jne     7f
        call    Midnight
        jmp     2b
7:      incw    %cs:KfFed
        call    TypeKey
        clc
1:      popw    %ax
        popw    %bx
        ret

// FE00h: the screen as the program waits, into KfShot: columns, rows, the
// cursor's row and column, then 80x25 cells of the shown page. Keeps every
// register.
Snapshot:
        pushw   %ax
        pushw   %cx
        pushw   %si
        pushw   %di
        pushw   %ds
        pushw   %es
        pushw   %cs
        popw    %es
        movw    $0x40, %ax
        movw    %ax, %ds
        movb    0x4a, %al
        movb    %al, %es:KfShot
        movb    0x84, %al
        incb    %al
        movb    %al, %es:KfShot + 1
        movb    0x62, %al
        xorb    %ah, %ah
        movw    %ax, %si
        shlw    $1, %si
        movw    0x50(%si), %ax              // the page's cursor: column, row
        movb    %ah, %es:KfShot + 2
        movb    %al, %es:KfShot + 3
        movw    0x4e, %si                   // the page's start
        movw    $0xb800, %ax
        movw    %ax, %ds
        movw    $KfShot + 4, %di
        movw    $80 * 25, %cx
        cld
        rep movsw
        movb    $1, %es:KfShotTaken
        popw    %es
        popw    %ds
        popw    %di
        popw    %si
        popw    %cx
        popw    %ax
        ret

// Types the key in CX (0000h: Ctrl-Break). Keeps every register.
TypeKey:
        testw   %cx, %cx
        jz      CtrlBreak
StoreKey:
        pushw   %ax
        movb    $0x05, %ah
        pushf
        lcall   *%cs:KfOld16
        popw    %ax
        ret

// Ctrl-Break as the BIOS gives it: the 0000h mark in the buffer, the break
// flag, then INT 1Bh. Keeps every register.
CtrlBreak:
        pushw   %ax
        pushw   %cx
        pushw   %ds
        movb    $0x05, %ah
        xorw    %cx, %cx
        pushf
        lcall   *%cs:KfOld16
        movw    $0x40, %ax
        movw    %ax, %ds
        orb     $0x80, 0x71
        int     $0x1b
        popw    %ds
        popw    %cx
        popw    %ax
        ret

KfInt21:
        cmpb    $0, %cs:KfDropEnv
        je      .Lcalls
        cmpb    $1, %cs:KfDropEnv
        je      .Ldrop_env
        // Armed (2): wait for the KEYFEED that armed it to end.
        cmpb    $0x4c, %ah
        je      1f
        cmpb    $0x31, %ah
        jne     .Lcalls
1:      decb    %cs:KfDropEnv
        jmp     .Lcalls
.Ldrop_env:
        // A call from a .COM program (its CS holds a PSP, which starts with
        // INT 20h): take its environment away, as a loader that gives none.
        pushw   %bp
        movw    %sp, %bp
        pushw   %ds
        movw    4(%bp), %ds
        cmpw    $0x20cd, 0
        jne     1f
        movw    $0, 0x2c
        movb    $0, %cs:KfDropEnv
1:      popw    %ds
        popw    %bp
.Lcalls:
        cmpb    $0x0c, %ah
        je      .Lflush
        cmpb    $0x3f, %ah
        je      .Lread_call
        cmpb    $0x3e, %ah
        je      .Lclose_call
.Lchain21:
        ljmp    *%cs:KfOld21
.Lflush:
        pushw   %bx
        pushw   %cx
        movw    %cs:KfFlushNext, %bx
        cmpw    %cs:KfFlushCount, %bx
        jae     1f
        incw    %cs:KfFlushNext
        shlw    $1, %bx
        movw    %cs:KfFlushKeys(%bx), %cx
        call    TypeKey
1:      popw    %cx
        popw    %bx
        jmp     .Lchain21
.Lread_call:
        cmpw    $0, %cs:KfFailRead
        je      .Lchain21
        decw    %cs:KfFailRead
        jnz     .Lchain21
        movw    $0x1e, %ax                  // read fault
        jmp     .Lfail
.Lclose_call:
        cmpb    $0, %cs:KfFailClose
        je      .Lchain21
        movb    $0, %cs:KfFailClose
        movw    $0x06, %ax                  // invalid handle
.Lfail:
        // Return with the carry set in the caller's flags.
        pushw   %bp
        movw    %sp, %bp
        orb     $1, 6(%bp)
        popw    %bp
        iret

KfInt15:
        cmpb    $0x86, %ah
        jne     1f
        incw    %cs:KfWaits
        movw    %dx, %cs:KfWaitUs
        movw    %cx, %cs:KfWaitUs + 2
        pushw   %ax
        inb     $0x61, %al
        andb    $3, %al
        movb    %al, %cs:KfWaitSpeaker
        popw    %ax
        cmpb    $0, %cs:KfFeedAtWait
        je      1f
        pushw   %cx
        call    FeedNext
        popw    %cx
1:      ljmp    *%cs:KfOld15

// FDnnh: the BIOS tick count set back CL*256 ticks, as a program setting
// the time would; AX gets the new count's low word. Keeps every other
// register.
ClockBack:
        pushw   %cx
        pushw   %dx
        pushw   %ds
        movw    $0x40, %ax
        movw    %ax, %ds
        movb    %cl, %ah
        movb    $0, %al
        pushf
        cli
        movw    0x6c, %dx
        movw    0x6e, %cx
        popf
        subw    %ax, %dx
        sbbw    $0, %cx
        movb    $0x01, %ah
        int     $0x1a
        movw    %dx, %ax
        popw    %ds
        popw    %dx
        popw    %cx
        ret

// FC00h: midnight as the BIOS's timer tick makes it, the count back to 0
// and the day's flag set; AX gets 0. Keeps every other register.
Midnight:
        pushw   %ds
        movw    $0x40, %ax
        movw    %ax, %ds
        xorw    %ax, %ax
        pushf
        cli
        movw    %ax, 0x6c
        movw    %ax, 0x6e
        movb    $1, 0x70
        popf
        popw    %ds
        ret
