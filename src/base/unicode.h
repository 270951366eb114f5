// Unicode properties of code points for the native builds: terminal columns,
// grapheme cluster breaks, NFC composition, simple upper case and the
// characters never sent to a terminal. One version of the Unicode Character
// Database, in the tables scripts/gen_unicode_tables.py writes.
//
// No heap and nothing of the standard library. Every function takes any
// 32-bit value; one above 0x10FFFF is an unassigned character. Callers keep
// ASCII on their own fast path: below 0x80 the answers are plain (width 1,
// shown, a..z upper-cased, a break between any two characters but CR LF).
#pragma once

#include <stdint.h>

// Columns cp fills on a terminal: 2 for East Asian Wide and Fullwidth and
// for emoji shown as emoji by default; 0 for the marks that sit on the
// character before them (Mn, Me; the spacing Mc marks take their column),
// the joiners and variation selectors, the emoji tags and the medial and
// final Hangul jamo; 1 for everything else, including a character that is
// shown as '?' (IsUnshowable).
int ColumnWidth(uint32_t cp);

// True for a character that must never reach a terminal and is shown as
// '?': the C1 controls, the line and paragraph separators, the format
// characters that act on what follows (the bidirectional controls among
// them; not ZWJ, ZWNJ, zero-width space, word joiner, the invisible
// operators, U+FEFF, soft hyphen or the emoji tags), unassigned code
// points, noncharacters and surrogates. False below 0x80: C0 and DEL have
// their own rule.
bool IsUnshowable(uint32_t cp);

// The simple upper-case mapping, the same in every language: д gives Д,
// ß and a character without one give themselves.
uint32_t UpperCase(uint32_t cp);

// The canonical combining class (0 for a starter).
uint8_t CombiningClass(uint32_t cp);

// Extended grapheme cluster breaks. Ask about each pair of neighbours in
// turn from the start of a text, with one state that starts as {}.
struct GraphemeState {
    uint8_t Emoji = 0;     // 1: a pictograph and extenders; 2: that and ZWJ
    uint8_t OddFlags = 0;  // an odd run of regional indicators ends at prev
};
bool IsGraphemeBreak(GraphemeState& state, uint32_t prev, uint32_t next);

// Code points in the first grapheme cluster of text[0..n) (0 when n is 0).
uint32_t FirstGraphemeLength(const uint32_t* text, uint32_t n);

// The longest start of text[0..n) made of whole grapheme clusters that
// fills at most `columns` columns: returns its length in code points and
// sets used to its columns. A cluster fills its code points' columns added
// up, and at least 2 when it asks for emoji presentation (U+FE0F): never
// fewer than a terminal gives it, so a cut text stays within its row. One
// property lookup per code point.
uint32_t FitColumns(const uint32_t* text, uint32_t n, uint32_t columns, uint32_t& used);

// The same for valid UTF-8 text[0..n), in bytes, the clusters kept also
// ending within the first room bytes.
uint32_t FitColumnsUtf8(const uint8_t* text, uint32_t n, uint32_t columns, uint32_t room,
                        uint32_t& used);

// True when valid UTF-8 text[0..n) is NFC for certain, by the quick check
// (false: it may not be, and ComposeNfc decides).
bool IsQuickNfcUtf8(const uint8_t* text, uint32_t n);

// Composes text[0..length) to NFC in place, within text[0..capacity), and
// returns the new length. The work needs room for the canonical
// decomposition (at most UnicodeDecompositionFactor times length); when
// that does not fit, returns -1 and leaves text as it was.
constexpr uint32_t UnicodeDecompositionFactor = 4;
int ComposeNfc(uint32_t* text, uint32_t length, uint32_t capacity);
