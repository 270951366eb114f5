// How code page 437 text reaches the terminal: CR, LF, BS and BEL act, every
// other code becomes its glyph, so no byte from a file or the command line
// can start a control or escape sequence.
#pragma once

#include <stdint.h>

// Whether the locale's character set is UTF-8; one that names another gets
// plain ASCII.
bool LocaleIsUtf8();

// Most bytes one code can take in the output (every glyph is below U+10000).
constexpr uint32_t MaxRenderedBytes = 3;

// Renders n codes into out (room for n * MaxRenderedBytes); returns the
// length. utf8: each glyph as UTF-8; otherwise plain ASCII, '?' for the rest.
// Text known to be printable ASCII needs none of it (CopyLanesIfPrintable).
uint32_t RenderCp437(const uint8_t* in, uint32_t n, bool utf8, uint8_t* out);
