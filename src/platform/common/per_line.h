// Marks the few platform functions that paging calls for every line, so
// that an optimised g++ build inlines them into the pager's loop, from file
// to file through link-time optimisation: the calls cost a tenth of the
// time. Only these: inlining the whole loop doubles the program's size.
// Where size comes first (DOS) or the compiler is another, each function
// stays a call. g++ warns that a function whose callers it does not see
// might not be inlined; between the two marks that is known.
//
//     PLYN_PER_LINE int ReadLine80(Text80& buffer) { ... }
//     PLYN_PER_LINE_END
#pragma once

#if defined(__GNUC__) && !defined(__clang__) && defined(__OPTIMIZE__) && !defined(__OPTIMIZE_SIZE__)
#define PLYN_PER_LINE                                                                   \
    _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wattributes\"") \
        __attribute__((always_inline))
#define PLYN_PER_LINE_END _Pragma("GCC diagnostic pop")
#else
#define PLYN_PER_LINE
#define PLYN_PER_LINE_END
#endif
