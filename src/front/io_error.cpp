/*
 * Reports an I/O error and exits, either at once or later through CheckPendingIoError; a
 * PendingCode of 0 means that nothing is held.
 */
#include "front/io_error.h"

#include "platform/platform.h"

namespace {
int PendingCode;
// Only the pointer is kept, so the text must outlive the call, as a string literal does.
const char* PendingWhere;
}

void FatalIoError(int code, const char* where)
{
    // Always three digits: code 5 is shown as 005.
    const uint8_t digits[3] = {
        static_cast<uint8_t>('0' + code / 100 % 10),
        static_cast<uint8_t>('0' + code / 10 % 10),
        static_cast<uint8_t>('0' + code % 10),
    };
    ConWrite("Runtime error ");
    ConWriteBytes(digits, 3);
    ConWrite(" at ");
    ConWrite(where);
    ConWriteLn(".");
    ExitWith(static_cast<uint8_t>(code));
}

void SetPendingIoError(int code, const char* where)
{
    // The first error wins; later ones are dropped.
    if (PendingCode == 0) {
        PendingCode = code;
        PendingWhere = where;
    }
}

void CheckPendingIoError()
{
    if (PendingCode != 0)
        FatalIoError(PendingCode, PendingWhere);
}
