// KEYFEED: scripted keystrokes for PLYN's tests in DOSBox.
//   KEYFEED [/W] [/E] [/Rn] [/C] [/Khhhh] [#hhhh...] [/A #hhhh...] [/T #hhhh...]
//       sets the keys handed out one per wait for a key (0000 is
//       Ctrl-Break, FFnn lets nn ticks pass with no key, FE00 copies the
//       screen at that wait); /W hands them out at each BIOS wait too (the bad-key
//       tone). Keys after /A are typed one each just before the next DOS
//       keyboard flushes, keys after /T are typed ahead now. /E takes the
//       environment away from the next .COM program that calls DOS; /Rn
//       fails the n-th DOS read from now (n a hex digit), /C the next
//       close; /Khhhh sets the clock hhhh ticks before midnight now. A
//       script word FDnn sets the clock back nn*256 ticks, FC00 makes it
//       midnight (DOSBox's clock never wraps). Goes resident on its first
//       run.
//   KEYFEED /Q file                  writes what happened since to file
//   KEYFEED /S file                  writes the screen copied at FE00h to
//                                    file, as SCRDUMP writes one
#include "helper.h"
#include "platform/dos/layer.h"
#include "platform/platform.h"

extern "C" {
extern uint8_t KfSignature[8];
extern uint32_t KfOld16, KfOld15, KfOld21;
extern uint8_t KfFailClose, KfFeedAtWait, KfDropEnv;
extern uint16_t KfFlushKeys[8];
extern uint16_t KfFlushCount, KfFlushNext;
extern uint16_t KfFailRead;
extern uint16_t KfHoldTicks;
extern uint8_t KfShot[4 + 2 * 80 * 25];
extern uint8_t KfShotTaken;
extern uint16_t KfScript[64];
extern uint16_t KfCount, KfNext, KfFed, KfDry, KfWaits;
extern uint32_t KfWaitUs;
extern uint8_t KfWaitSpeaker;
extern uint32_t KfVector1B, KfVector23;
extern uint8_t __resident_end[];
extern const uint8_t Psp[256];
void KfInt16();
void KfInt15();
void KfInt21();
}

namespace {

uint16_t Resident;  // the segment of the resident copy

uint16_t Off(const void* p)
{
    return Near(p);
}

uint16_t PeekW(const void* p)
{
    return PeekWord(Resident, Off(p));
}

uint32_t PeekL(const void* p)
{
    return PeekW(p) | static_cast<uint32_t>(PeekWord(Resident, static_cast<uint16_t>(Off(p) + 2))) << 16;
}

void PokeW(const void* p, uint16_t v)
{
    PokeWord(Resident, Off(p), v);
}

void PokeL(const void* p, uint32_t v)
{
    PokeW(p, static_cast<uint16_t>(v));
    PokeWord(Resident, static_cast<uint16_t>(Off(p) + 2), static_cast<uint16_t>(v >> 16));
}

bool FindResident()
{
    const uint16_t seg = static_cast<uint16_t>(GetVector(0x16) >> 16);
    for (uint32_t i = 0; i < sizeof KfSignature; ++i)
        if (PeekByte(seg, static_cast<uint16_t>(Off(KfSignature) + i)) != KfSignature[i])
            return false;
    Resident = seg;
    return true;
}

constexpr uint32_t TicksPerDay = 0x1800B0;

// The BIOS tick count, through the BIOS as a program setting the time would.
void SetClock(uint32_t ticks)
{
    uint16_t ax = 0x0100, cx = static_cast<uint16_t>(ticks >> 16), dx = static_cast<uint16_t>(ticks);
    asm volatile("int $0x1a" : "+a"(ax), "+c"(cx), "+d"(dx) : : "cc", "memory");
}

struct Report {
    uint8_t Text[200];
    uint16_t Len;

    void Add(const char* s)
    {
        while (*s != 0)
            Text[Len++] = static_cast<uint8_t>(*s++);
    }
    void Add(const char* key, uint32_t v)
    {
        Add(key);
        uint8_t digits[10];
        uint32_t n = 0;
        do {
            digits[n++] = static_cast<uint8_t>('0' + v % 10);
            v /= 10;
        } while (v != 0);
        while (n > 0)
            Text[Len++] = digits[--n];
        Add(" ");
    }
};

[[noreturn]] void Query(const Text80& file)
{
    if (!FindResident())
        Quit(2);
    Report r{};
    r.Add("left=", PeekW(&KfCount) - PeekW(&KfNext));
    r.Add("fed=", PeekW(&KfFed));
    r.Add("dry=", PeekW(&KfDry));
    r.Add("waits=", PeekW(&KfWaits));
    r.Add("waitus=", PeekL(&KfWaitUs));
    r.Add("flushleft=", PeekW(&KfFlushCount) - PeekW(&KfFlushNext));
    r.Add("armed=", PeekW(&KfFailRead) + 0u + PeekByte(Resident, Off(&KfFailClose)) +
                        PeekByte(Resident, Off(&KfDropEnv)));
    r.Add("waitspk=", PeekByte(Resident, Off(&KfWaitSpeaker)));
    r.Add("spk=", InPort(0x61) & 3u);
    r.Add("vec1b=", GetVector(0x1B) == PeekL(&KfVector1B));
    r.Add("vec23=", GetVector(0x23) == PeekL(&KfVector23));
    r.Add("\r\n");
    Quit(WriteWholeFile(file, r.Text, r.Len) ? 0 : 3);
}

uint8_t Shot[sizeof KfShot];

[[noreturn]] void WriteShot(const Text80& file)
{
    if (!FindResident() || PeekByte(Resident, Off(&KfShotTaken)) == 0)
        Quit(2);
    for (uint16_t i = 0; i < sizeof Shot; ++i)
        Shot[i] = PeekByte(Resident, static_cast<uint16_t>(Off(KfShot) + i));
    // Copied as 80x25 only.
    if (Shot[0] != 80 || Shot[1] != 25)
        Quit(3);
    Quit(WriteWholeFile(file, Shot, sizeof Shot) ? 0 : 3);
}

} // namespace

extern "C" [[noreturn]] void DosMain()
{
    StartArgs();
    const uint32_t words = ArgCount();
    if (words >= 1 && ArgIs(ArgWord(1), "/Q"))
        Query(ArgWord(2));
    if (words >= 1 && ArgIs(ArgWord(1), "/S"))
        WriteShot(ArgWord(2));

    const bool installing = !FindResident();
    if (installing)
        Resident = OwnSegment();
    uint16_t ahead[16];
    uint32_t aheadCount = 0;
    uint16_t count = 0;
    uint16_t flushCount = 0;
    uint16_t* list = nullptr;  // where the next key goes; the script when null
    bool feedAtWait = false;
    bool dropEnv = false;
    bool failClose = false;
    uint16_t failRead = 0;
    PokeW(&KfCount, 0);
    for (uint32_t i = 1; i <= words; ++i) {
        const Text80 w = ArgWord(i);
        uint16_t key;
        if (ArgIs(w, "/T"))
            list = ahead;
        else if (ArgIs(w, "/A"))
            list = KfFlushKeys;
        else if (ArgIs(w, "/W"))
            feedAtWait = true;
        else if (ArgIs(w, "/E"))
            dropEnv = true;
        else if (ArgIs(w, "/C"))
            failClose = true;
        else if (w.Len == 3 && w.Ch[0] == '/' && (w.Ch[1] | 0x20) == 'r' && ParseHex(w, 2, failRead))
            continue;
        else if (w.Len == 6 && w.Ch[0] == '/' && (w.Ch[1] | 0x20) == 'k' && ParseHex(w, 2, key))
            SetClock(TicksPerDay - key);
        else if (w.Len != 5 || w.Ch[0] != '#' || !ParseHex(w, 1, key))
            Quit(1);
        else if (list == ahead && aheadCount < 16)
            ahead[aheadCount++] = key;
        else if (list == KfFlushKeys && flushCount < 8)
            PokeW(&KfFlushKeys[flushCount++], key);
        else if (list == nullptr && count < 64)
            PokeW(&KfScript[count++], key);
    }
    PokeW(&KfNext, 0);
    PokeW(&KfHoldTicks, 0);
    PokeW(&KfFed, 0);
    PokeW(&KfDry, 0);
    PokeW(&KfWaits, 0);
    PokeByte(Resident, Off(&KfShotTaken), 0);
    PokeL(&KfWaitUs, 0);
    PokeByte(Resident, Off(&KfWaitSpeaker), 0);
    PokeL(&KfVector1B, GetVector(0x1B));
    PokeL(&KfVector23, GetVector(0x23));
    PokeW(&KfCount, count);
    PokeW(&KfFlushNext, 0);
    PokeW(&KfFlushCount, flushCount);
    PokeByte(Resident, Off(&KfFeedAtWait), feedAtWait);
    PokeByte(Resident, Off(&KfDropEnv), dropEnv ? 2 : 0);
    PokeByte(Resident, Off(&KfFailClose), failClose);
    PokeW(&KfFailRead, failRead);

    // Nothing left over from the previous case.
    asm volatile("cli");
    PokeWord(BiosData, 0x1A, PeekWord(BiosData, 0x1C));
    asm volatile("sti");

    if (installing) {
        KfOld16 = GetVector(0x16);
        KfOld15 = GetVector(0x15);
        KfOld21 = GetVector(0x21);
        SetVector(0x16, KfInt16);
        SetVector(0x15, KfInt15);
        SetVector(0x21, KfInt21);
    }
    for (uint32_t i = 0; i < aheadCount; ++i) {
        uint16_t ax = 0x0500, cx = ahead[i];
        asm volatile("int $0x16" : "+a"(ax), "+c"(cx) : : "cc", "memory");
        // Ctrl-Break as the BIOS gives it: its mark, its flag, INT 1Bh.
        if (ahead[i] == 0) {
            PokeByte(BiosData, 0x71, PeekByte(BiosData, 0x71) | 0x80);
            asm volatile("int $0x1b" : : : "memory");
        }
    }
    if (!installing)
        Quit(0);
    // Free the environment and stay: the PSP and the resident part.
    const uint16_t env = static_cast<uint16_t>(Psp[0x2C] | Psp[0x2D] << 8);
    uint16_t ax = 0x4900;
    asm volatile("pushw %%es\n\tmovw %w1, %%es\n\tint $0x21\n\tpopw %%es"
                 : "+a"(ax)
                 : "r"(env)
                 : "cc", "memory");
    PokeWord(OwnSegment(), 0x2C, 0);
    Regs r{0x3100, 0, 0, static_cast<uint16_t>((Off(__resident_end) + 15u) >> 4)};
    Int21(r);
    Quit(1);
}
