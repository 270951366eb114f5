/*
 * Stores, joins, cuts and searches short texts held as a byte array and a length. With
 * PLYN_CHAR_BITS 8 a character is one byte; otherwise texts are UTF-8, and positions and counts
 * are in characters, found by walking the bytes. StoreText cuts its input through KeptBytes, while
 * Append builds longer text in a Text255, which StoreText can then cut down to a Text80.
 */
#include "base/text80.h"

#if PLYN_CHAR_BITS != 8
#include "base/unicode.h"
#include "base/utf8.h"
#endif

namespace {

// Makes no bounds check: n must already fit dst, as a KeptBytes result or a part of another Text80
// does.
void CopyText(Text80& dst, const uint8_t* src, uint32_t n)
{
    for (uint32_t i = 0; i < n; ++i)
        dst.Ch[i] = src[i];
    dst.Len = static_cast<TextSize>(n);
}

// The bytes of src[0..n) that a stored text keeps.
uint32_t KeptBytes(const uint8_t* src, uint32_t n)
{
#if PLYN_CHAR_BITS == 8
    (void)src;
    return n < TextRoom ? n : TextRoom;
#else
    // A character fills no more columns than it has bytes.
    if (n <= TextColumns)
        return n;
    uint32_t columns = 0;
    return FitColumnsUtf8(src, n, TextColumns, TextRoom, columns);
#endif
}

#if PLYN_CHAR_BITS != 8
// Bytes of the first count characters of p[0..n).
uint32_t BytesOfChars(const uint8_t* p, uint32_t n, uint32_t count)
{
    uint32_t i = 0;
    for (uint32_t k = 0; k < count && i < n; ++k)
        NextChar(p, i);
    return i;
}
#endif

// Appends what fits of src[0..n).
void AppendBytes(Text255& dst, const uint8_t* src, uint32_t n)
{
    // Stops at the last free byte, even inside a character, so the UTF-8 callers pass only an n
    // that fits.
    for (uint32_t i = 0; i < n && dst.Len < BuildRoom; ++i)
        dst.Ch[dst.Len++] = src[i];
}

} // namespace

void StoreText(Text80& dst, const uint8_t* src, uint32_t n)
{
    CopyText(dst, src, KeptBytes(src, n));
}

void StoreText(Text80& dst, const Text255& src)
{
    StoreText(dst, src.Ch, src.Len);
}

void StoreText(Text80& dst, const char* zstr)
{
    uint32_t n = 0;
    while (zstr[n] != 0 && n < TextRoom)
        ++n;
    StoreText(dst, reinterpret_cast<const uint8_t*>(zstr), n);
}

void Append(Text255& dst, const Text80& src)
{
    uint32_t n = src.Len;
#if PLYN_CHAR_BITS != 8
    if (n > BuildRoom - dst.Len) {
        n = BuildRoom - dst.Len;
        // Ch[n] is the first byte left out; if it continues a character, that character is split
        // and n backs up to its start. With 4 bytes free, "abcé" (5 bytes) gives n = 3.
        while (n > 0 && !StartsChar(src.Ch[n]))
            --n;  // whole characters only
    }
#endif
    AppendBytes(dst, src.Ch, n);
}

void Append(Text255& dst, Char ch)
{
#if PLYN_CHAR_BITS == 8
    AppendBytes(dst, &ch, 1);
#else
    uint8_t bytes[4];
    const uint32_t n = EncodeUtf8(ch, bytes);
    if (n <= BuildRoom - dst.Len)
        AppendBytes(dst, bytes, n);
#endif
}

Text80 SubText(const Text80& src, uint32_t start, uint32_t count)
{
    Text80 t;
    t.Len = 0;
    // Positions count from 1; refusing 0 here also keeps start - 1 from wrapping.
    if (start < 1 || start > Length(src))
        return t;
#if PLYN_CHAR_BITS == 8
    const uint32_t from = start - 1;
    const uint32_t avail = src.Len - from;
    CopyText(t, src.Ch + from, count < avail ? count : avail);
#else
    // For "aéb", start 2 and count 1: from is 1 and two bytes are copied.
    const uint32_t from = BytesOfChars(src.Ch, src.Len, start - 1);
    CopyText(t, src.Ch + from, BytesOfChars(src.Ch + from, src.Len - from, count));
#endif
    return t;
}

uint32_t KeyPos(Char ch, const Text80& text)
{
#if PLYN_CHAR_BITS == 8
    for (uint32_t i = 0; i < text.Len; ++i)
        if (text.Ch[i] == ch)
            return i + 1;
#else
    uint32_t pos = 0;
    for (uint32_t i = 0; i < text.Len;) {
        ++pos;
        if (NextChar(text.Ch, i) == ch)
            return pos;
    }
#endif
    return 0;
}

uint8_t UpCaseAscii(uint8_t ch)
{
    return (ch >= 'a' && ch <= 'z') ? static_cast<uint8_t>(ch - ('a' - 'A')) : ch;
}

#if PLYN_CHAR_BITS == 8
void UpCaseKeys(Text80& text)
{
    for (uint32_t i = 0; i < text.Len; ++i)
        text.Ch[i] = UpCaseAscii(text.Ch[i]);
}
#else
Char Text80::Last() const
{
    uint32_t i = Len;
    // Steps back over continuation bytes until i is just past the last character's first byte.
    while (i > 0 && !StartsChar(Ch[i - 1]))
        --i;
    if (i == 0)
        return 0;
    --i;
    return NextChar(Ch, i);
}

uint32_t Length(const Text80& text)
{
    uint32_t n = 0;
    for (uint32_t i = 0; i < text.Len; ++i)
        n += StartsChar(text.Ch[i]);
    return n;
}

bool TextFull(const Text80& text)
{
    uint32_t columns = 0;
    FitColumnsUtf8(text.Ch, text.Len, TextColumns, TextRoom, columns);
    // A UTF-8 character takes up to 4 bytes, so with fewer left the text counts as full, even if a
    // shorter one would fit.
    return columns == TextColumns || TextRoom - text.Len < 4;
}

Char UpCaseKey(Char ch)
{
    return UpperCase(ch);
}

// An upper-case letter may take more bytes than its lower case (ɐ, Ɐ).
void UpCaseKeys(Text80& text)
{
    // Built apart, since growing letters written in place would overwrite bytes not yet read.
    Text255 upper;
    upper.Len = 0;
    for (uint32_t i = 0; i < text.Len;)
        Append(upper, UpperCase(NextChar(text.Ch, i)));
    StoreText(text, upper);
}
#endif
