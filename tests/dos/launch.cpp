// LAUNCH: runs a program in a memory block of a chosen size, and checks that
// it wrote nothing past that block.
//   LAUNCH hhhh program [tail]
// Memory is shaped so that the only free blocks are a small hole low down,
// where DOS puts the program's environment, and hhhh paragraphs above it,
// which DOS then gives the program (its PSP included). Up to 64 KiB past the
// program's PSP (less the top 16 bytes, where DOS sets up the entry stack)
// lies a filler block with a known pattern. Exits with the program's exit
// code; 250 when the filler changed, 251 when memory could not be shaped,
// 252 when the program could not be started, 253 on a bad command line.
#include "helper.h"
#include "platform/common/command_words.h"
#include "platform/dos/layer.h"
#include "platform/platform.h"

extern "C" const uint8_t Psp[256];

namespace {

constexpr uint16_t EnvHole = 0x100;     // paragraphs; DOSBox's environments are smaller
constexpr uint16_t WindowEnd = 0xFFF0;  // offset past the PSP left unchecked from here

struct Blocks {
    uint16_t Seg[16];
    uint32_t Count;
};

Blocks Fillers;

bool Allocate(uint16_t paras, uint16_t& seg)
{
    Regs r{0x4800, paras, 0, 0};
    if (Int21(r))
        return false;
    seg = r.Ax;
    return true;
}

uint16_t Largest()
{
    Regs r{0x4800, 0xFFFF, 0, 0};
    Int21(r);
    return r.Bx;
}

bool WithEs(uint16_t ax, uint16_t es, uint16_t bx)
{
    bool cf;
    asm volatile("pushw %%es\n\tmovw %w[es], %%es\n\tint $0x21\n\tpopw %%es"
                 : "+a"(ax), "+b"(bx), "=@ccc"(cf)
                 : [es] "r"(es)
                 : "cx", "dx", "memory");
    return !cf;
}

bool Free(uint16_t seg)
{
    return WithEs(0x4900, seg, 0);
}

bool Resize(uint16_t seg, uint16_t paras)
{
    return WithEs(0x4A00, seg, paras);
}

uint8_t Pattern(uint16_t seg, uint16_t off)
{
    return static_cast<uint8_t>(seg * 7 + off * 13 + 0x5A);
}

// Every byte from seg:0 up to the end of the window past psp.
template <typename Visit>
bool EachFillerByte(uint16_t seg, uint16_t psp, Visit visit)
{
    for (; static_cast<uint16_t>(seg - psp) < 0x0FFF; ++seg)
        for (uint16_t off = 0; off < 16; ++off)
            if (static_cast<uint32_t>(seg - psp) * 16 + off < WindowEnd && !visit(seg, off))
                return false;
    return true;
}

// Leaves free only a hole of EnvHole paragraphs and, above it, one of paras.
bool Shape(uint16_t paras, uint16_t& hole)
{
    uint16_t size;
    while (Fillers.Count < 12 && (size = Largest()) != 0 &&
           Allocate(size, Fillers.Seg[Fillers.Count]))
        ++Fillers.Count;
    if (Fillers.Count == 0 || !Resize(Fillers.Seg[0], 1))
        return false;
    uint16_t env, spacer, rest;
    if (!Allocate(EnvHole, env) || !Allocate(1, spacer) || !Allocate(paras, hole))
        return false;
    Fillers.Seg[Fillers.Count++] = spacer;
    if ((rest = Largest()) == 0 || !Allocate(rest, Fillers.Seg[Fillers.Count]))
        return false;
    const uint16_t filler = Fillers.Seg[Fillers.Count++];
    if (env != Fillers.Seg[0] + 2 || spacer != env + EnvHole + 1 || hole != spacer + 2 ||
        filler != hole + paras + 1 || static_cast<uint32_t>(rest) + paras < 0x1000)
        return false;
    EachFillerByte(filler, hole, [](uint16_t s, uint16_t o) {
        PokeByte(s, o, Pattern(s, o));
        return true;
    });
    return Free(env) && Free(hole);
}

uint16_t ExecSp;

// DOS's exec, keeping what DOS 2 did not: the stack and the segments.
bool Exec(const char* path, uint16_t* params)
{
    bool cf;
    uint32_t ax = 0x4B00, dx = Near(path), bx = Near(params);
    asm volatile("pushl %%ebp\n\tpushw %%ds\n\tpushw %%es\n\t"
                 "movw %%sp, %[sp]\n\t"
                 "int $0x21\n\t"
                 "cli\n\tmovw %%cs, %%bp\n\tmovw %%bp, %%ss\n\tmovw %%cs:%[sp], %%sp\n\tsti\n\t"
                 "popw %%es\n\tpopw %%ds\n\tpopl %%ebp"
                 : "=@ccc"(cf), [sp] "=m"(ExecSp), "+a"(ax), "+d"(dx), "+b"(bx)
                 :
                 : "ecx", "esi", "edi", "memory");
    return !cf;
}

// The filler's memory control block: the first paragraph past the hole.
void ReadMcb(uint16_t filler, uint8_t (&mcb)[16])
{
    for (uint16_t i = 0; i < 16; ++i)
        mcb[i] = PeekByte(static_cast<uint16_t>(filler - 1), i);
}

} // namespace

extern "C" [[noreturn]] void DosMain()
{
    StartArgs();
    uint16_t paras;
    uint32_t pos = 0, start = 0, len = 0;
    const uint8_t* tail = Psp + 0x81;
    const uint32_t tailLen = Psp[0x80] < 127 ? Psp[0x80] : 127;
    if (!ParseHex(ArgWord(1), 0, paras) || paras <= EnvHole)
        Quit(253);
    NextWord(tail, tailLen, pos, start, len);
    if (!NextWord(tail, tailLen, pos, start, len))
        Quit(253);
    char path[81];
    for (uint32_t i = 0; i < len && i < 80; ++i)
        path[i] = static_cast<char>(tail[start + i]);
    path[len < 80 ? len : 80] = 0;
    uint8_t childTail[1 + 127 + 1];  // count, text, CR
    const uint32_t n = tailLen - pos;
    childTail[0] = static_cast<uint8_t>(n);
    for (uint32_t i = 0; i < n; ++i)
        childTail[1 + i] = tail[pos + i];
    childTail[1 + n] = 13;

    // The rest of this segment is enough for us.
    if (!Resize(OwnSegment(), 0x1000))
        Quit(251);
    uint16_t hole;
    if (!Shape(paras, hole))
        Quit(251);
    const uint16_t own = OwnSegment();
    uint16_t params[7] = {0, Near(childTail), own, 0x5C, own, 0x6C, own};
    const uint16_t filler = Fillers.Seg[Fillers.Count - 1];
    uint8_t mcbBefore[16], mcbAfter[16];
    ReadMcb(filler, mcbBefore);
    if (!Exec(path, params))
        Quit(252);
    Regs r{0x4D00, 0, 0, 0};
    Int21(r);
    const uint8_t code = static_cast<uint8_t>(r.Ax);

    ReadMcb(filler, mcbAfter);
    bool kept = EachFillerByte(filler, hole, [](uint16_t s, uint16_t o) {
        return PeekByte(s, o) == Pattern(s, o);
    });
    for (uint32_t i = 0; i < 16; ++i)
        kept = kept && mcbBefore[i] == mcbAfter[i];
    bool freed = true;
    for (uint32_t i = Fillers.Count; i > 0; --i)
        freed = Free(Fillers.Seg[i - 1]) && freed;
    Quit(kept && freed ? code : 250);
}
