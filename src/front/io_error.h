#pragma once

// The fatal I/O error report: "Runtime error NNN at WHERE." and exit with
// the error number.
[[noreturn]] void FatalIoError(int code, const char* where);

// A failed close is not reported at once; it stops the program at the next
// question.
void SetPendingIoError(int code, const char* where);
void CheckPendingIoError();
