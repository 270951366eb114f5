// The source sits between the line reader and the file's own fill, as the
// reader's one fill. Its first call reads until it can tell whether a mark
// starts the file. Without one, or after a UTF-8 one, the bytes pass as
// read, each fill one raw read. UTF-16 is read into a buffer of its own,
// and each fill turns as much of it into UTF-8 as fits; what a fill cannot
// finish waits for the next (a code unit split by a read, a high surrogate
// until its pair comes, the UTF-8 of a character that did not fit), so
// memory stays the same whatever the file or the line. Every character
// comes out as valid UTF-8 ('?' for a lone surrogate and for an odd byte at
// the end), so each line is decoded as characters.
#include "platform/common/text_source.h"

#include "platform/common/cp437.h"

namespace {

using FillFn = int (*)(void*, uint8_t*, uint32_t, uint32_t&);

struct Mark {
    uint8_t Bytes[3];
    uint8_t Len;
    bool Utf16;
    bool BigEndian;
};

const Mark Marks[] = {
    {{0xEF, 0xBB, 0xBF}, 3, false, false},
    {{0xFF, 0xFE, 0}, 2, true, false},
    {{0xFE, 0xFF, 0}, 2, true, true},
};

// What the first bytes said the file is.
enum class TextKind : uint8_t { Unread, Bytes, Utf16 };

struct Source {
    LineReader* Reader;
    TextKind Kind;
    FillFn RawFill;
    void* RawCtx;
    bool RawEnded;  // a raw read has returned nothing
    bool BigEndian;
    uint16_t High;   // a high surrogate waiting for its pair, or 0
    uint8_t Out[4];  // not yet handed over: what the mark test read, or one character's UTF-8
    uint32_t OutPos;
    uint32_t OutEnd;
    uint32_t RawPos;  // UTF-16 not yet turned: Raw[RawPos..RawEnd)
    uint32_t RawEnd;
    alignas(64) uint8_t Raw[1 << 16];
};

Source S;

int RawRead(uint8_t* buf, uint32_t cap, uint32_t& got)
{
    got = 0;
    const int err = S.RawFill(S.RawCtx, buf, cap, got);
    if (err == 0 && got == 0)
        S.RawEnded = true;
    return err;
}

// Hands over what waits in Out; returns the count.
uint32_t TakeOut(uint8_t* buf, uint32_t cap)
{
    uint32_t o = 0;
    while (S.OutPos < S.OutEnd && o < cap)
        buf[o++] = S.Out[S.OutPos++];
    return o;
}

// No mark, or a UTF-8 one: what waits in Out, then the file's own reads.
// Once the file has ended no read may follow.
int FillBytes(uint8_t* buf, uint32_t cap, uint32_t& got)
{
    got = TakeOut(buf, cap);
    if (got > 0 || S.RawEnded)
        return 0;
    return RawRead(buf, cap, got);
}

void Put(uint32_t cp)
{
    S.OutEnd += EncodeUtf8(cp, S.Out + S.OutEnd);
}

// One code unit, into Out (which is empty).
void TakeUnit(uint32_t u)
{
    S.OutPos = S.OutEnd = 0;
    if (S.High != 0) {
        const uint32_t high = S.High;
        S.High = 0;
        if (u >= 0xDC00 && u <= 0xDFFF) {
            Put(0x10000 + ((high - 0xD800) << 10) + (u - 0xDC00));
            return;
        }
        Put('?');
    }
    if (u >= 0xD800 && u <= 0xDBFF)
        S.High = static_cast<uint16_t>(u);
    else
        Put(u >= 0xDC00 && u <= 0xDFFF ? '?' : u);
}

// At the end of the file a surrogate without its pair and an odd last byte
// are each a character cut short. False when neither is there.
bool TakeEnd()
{
    S.OutPos = S.OutEnd = 0;
    if (S.High != 0) {
        S.High = 0;
        Put('?');
    }
    if (S.RawPos < S.RawEnd) {
        S.RawPos = S.RawEnd;
        Put('?');
    }
    return S.OutEnd > 0;
}

// The next raw read, after the first byte of a unit split by the last one.
// The holes of a sparse file may be passed over while a line is skipped
// only at a unit's start, so that the units keep their place.
int ReadUnits()
{
    const uint32_t left = S.RawEnd - S.RawPos;
    if (left > 0)
        S.Raw[0] = S.Raw[S.RawPos];
    S.RawPos = 0;
    LineReader& r = *S.Reader;
    const bool skipping = r.Skipping;
    r.Skipping = skipping && left == 0;
    uint32_t got = 0;
    const int err = RawRead(S.Raw + left, sizeof S.Raw - left, got);
    r.Skipping = skipping;
    S.RawEnd = left + got;
    return err;
}

// A run of ASCII units, most of most text, up to room of them: a byte each.
// The fields stay in locals, as a store through out could be any of them.
uint32_t TakeAscii(uint8_t* out, uint32_t room)
{
    const uint8_t* const p = S.Raw + S.RawPos;
    const uint32_t units = (S.RawEnd - S.RawPos) / 2;
    const uint32_t n = units < room ? units : room;
    const uint32_t low = S.BigEndian ? 1 : 0;
    uint32_t k = 0;
    while (k < n && p[2 * k + (1 - low)] == 0 && p[2 * k + low] < 0x80) {
        out[k] = p[2 * k + low];
        ++k;
    }
    S.RawPos += 2 * k;
    return k;
}

int FillUtf16(uint8_t* buf, uint32_t cap, uint32_t& got)
{
    uint32_t o = TakeOut(buf, cap);
    while (o < cap) {
        if (S.High == 0)
            o += TakeAscii(buf + o, cap - o);
        if (o == cap)
            break;
        if (S.RawEnd - S.RawPos >= 2) {
            const uint8_t* p = S.Raw + S.RawPos;
            S.RawPos += 2;
            TakeUnit(S.BigEndian ? static_cast<uint32_t>(p[0]) << 8 | p[1]
                                 : static_cast<uint32_t>(p[1]) << 8 | p[0]);
        } else if (o > 0) {
            break;  // what is turned goes now, before a read that may wait
        } else if (S.RawEnded) {
            if (!TakeEnd())
                break;
        } else if (const int err = ReadUnits()) {
            return err;
        }
        o += TakeOut(buf + o, cap - o);
    }
    got = o;
    return 0;
}

bool Opens(const Mark& m, const uint8_t* p, uint32_t n)
{
    for (uint32_t i = 0; i < n && i < m.Len; ++i)
        if (p[i] != m.Bytes[i])
            return false;
    return true;
}

// Reads until the bytes hold a whole mark or cannot begin one. They go to
// the reader's own buffer, as much as the file's fill gives, so a file
// without a mark is read just as it would be without the source; only a
// buffer too small for a mark takes them into Out.
int FillFirst(uint8_t* buf, uint32_t cap, uint32_t& got)
{
    constexpr uint32_t Longest = sizeof Marks[0].Bytes;
    uint8_t* const head = cap >= Longest ? buf : S.Out;
    const uint32_t room = cap < Longest ? Longest : cap < sizeof S.Raw ? cap : sizeof S.Raw;
    uint32_t have = 0;
    const Mark* found = nullptr;
    for (bool open = true; open && !S.RawEnded;) {
        uint32_t n = 0;
        if (const int err = RawRead(head + have, room - have, n))
            return err;
        have += n;
        open = false;
        for (const Mark& m : Marks) {
            if (!Opens(m, head, have))
                continue;
            if (have >= m.Len)
                found = &m;
            else
                open = true;
        }
    }
    const uint32_t skip = found != nullptr ? found->Len : 0;
    if (found != nullptr && found->Utf16) {
        S.BigEndian = found->BigEndian;
        __builtin_memcpy(S.Raw, head + skip, have - skip);
        S.RawEnd = have - skip;
        S.Kind = TextKind::Utf16;
        return FillUtf16(buf, cap, got);
    }
    S.Kind = TextKind::Bytes;
    got = 0;
    if (head == S.Out) {
        S.OutPos = skip;
        S.OutEnd = have;
    } else {
        __builtin_memmove(buf, buf + skip, have - skip);
        got = have - skip;
    }
    return got > 0 ? 0 : FillBytes(buf, cap, got);
}

// The reader's fill, whatever the file turned out to be.
int FillNativeText(void*, uint8_t* buf, uint32_t cap, uint32_t& got)
{
    switch (S.Kind) {
    case TextKind::Unread: return FillFirst(buf, cap, got);
    case TextKind::Bytes: return FillBytes(buf, cap, got);
    case TextKind::Utf16: return FillUtf16(buf, cap, got);
    }
    return IoReadFailed;
}

} // namespace

void StartNativeText(LineReader& r, FillFn fill, void* ctx, uint8_t* buf, uint32_t cap)
{
    ReaderStart(r, FillNativeText, nullptr, buf, cap);
    S.Reader = &r;
    S.Kind = TextKind::Unread;
    S.RawFill = fill;
    S.RawCtx = ctx;
    S.RawEnded = false;
    S.High = 0;
    S.OutPos = S.OutEnd = 0;
    S.RawPos = S.RawEnd = 0;
}
