// The keyboards' own decoding loop (NextByteKey, common/byte_keys.h), as the
// POSIX keyboard and PLYN.EXE without a console run it, over any bytes
// arriving in any pieces, with pauses and timeouts anywhere. Input: records
// of one control byte (low 5 bits: how many bytes arrive together; bit 5: a
// pause longer than the escape wait follows; bit 6: the wait for the key
// after them runs out first; bit 7: they go in a byte at a time, as from a
// pipe without tee or from Windows' reader thread) and then those bytes.
// Checked: the loop's contract with its input and its keys, every byte
// used once and in order, and the timeout's key for a wait that ran out.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <vector>

#include "fuzz_check.h"
#include "platform/common/byte_keys.h"

namespace {

struct Piece {
    std::vector<uint8_t> Bytes;
    bool Pause;
    bool TimesOut;
    bool OneByOne;
};

class ScriptedInput {
public:
    explicit ScriptedInput(const std::vector<Piece>& pieces) : pieces_(pieces) {}

    const uint8_t* Held() { return held_; }
    uint32_t HeldCount() { return len_; }
    bool Wait(int32_t ms)
    {
        CHECK(len_ < KeyWindow);  // the window is full: the decoder must decide
        if (ms == WaitForKey)
            CHECK(len_ == 0);
        else
            CHECK(ms == EscapeWaitMs && len_ > 0);
        ranOut_ = false;
        while (at_ == pieces_[next_ - 1].Bytes.size()) {
            const Piece& done = pieces_[next_ - 1];
            if (ms == WaitForKey && done.TimesOut && !timedOut_) {
                timedOut_ = true;
                ranOut_ = true;
                return false;
            }
            if (ms != WaitForKey && done.Pause)
                return false;
            if (next_ == pieces_.size()) {
                ended_ = true;
                return false;
            }
            ++next_;
            at_ = 0;
            timedOut_ = false;
        }
        Read();
        return true;
    }
    // Only what is left of the piece arriving: the next comes after a wait.
    bool TakeReady()
    {
        CHECK(len_ > 0);
        if (len_ == KeyWindow || at_ == pieces_[next_ - 1].Bytes.size())
            return false;
        Read();
        return true;
    }
    void Use(uint32_t n)
    {
        CHECK(n > 0 && n <= len_);
        used_ += n;
        len_ -= n;
        memmove(held_, held_ + n, len_);
    }

    bool Ended() const { return ended_; }
    // The last wait was for a key and ran out.
    bool RanOut() const { return ranOut_; }
    size_t Used() const { return used_; }
    size_t HeldNow() const { return len_; }
    size_t Delivered() const
    {
        size_t n = 0;
        for (size_t i = 0; i + 1 < next_; ++i)
            n += pieces_[i].Bytes.size();
        return n + at_;
    }

private:
    // As a read: all that has arrived that fits, or one byte.
    void Read()
    {
        const Piece& p = pieces_[next_ - 1];
        do
            held_[len_++] = p.Bytes[at_++];
        while (!p.OneByOne && len_ < KeyWindow && at_ < p.Bytes.size());
    }

    const std::vector<Piece>& pieces_;
    uint8_t held_[KeyWindow];
    uint32_t len_ = 0;
    size_t next_ = 1;  // pieces_[next_ - 1] is arriving; a first empty one starts
    size_t at_ = 0;
    bool timedOut_ = false;  // the wait after this piece has run out once
    bool ranOut_ = false;
    bool ended_ = false;
    size_t used_ = 0;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // A clock key other than the default Ctrl-C, so a Ctrl-C typed is told
    // from one the clock gave.
    static const Char value[] = {'1', ',', 'T'};
    StartKeyTimeout(value, sizeof value / sizeof value[0]);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<Piece> pieces{Piece{{}, false, false, false}};
    for (size_t i = 0; i < size;) {
        const uint8_t ctl = data[i++];
        size_t len = ctl & 31;
        if (len > size - i)
            len = size - i;
        pieces.push_back(Piece{std::vector<uint8_t>(data + i, data + i + len), (ctl & 32) != 0,
                               (ctl & 64) != 0, (ctl & 128) != 0});
        i += len;
    }
    size_t total = 0;
    for (const Piece& p : pieces)
        total += p.Bytes.size();

    ScriptedInput in(pieces);
    bool inSequence = false;
    // Each call gives a key, the clock's key, or (at the end of input, where
    // the program ends) nothing that counts.
    for (size_t calls = 0; calls <= total + pieces.size() + 1; ++calls) {
        const size_t usedBefore = in.Used();
        const DecodedKey d = NextByteKey(in, inSequence);
        if (in.Ended())
            break;
        CHECK(d.Code >= 0 && d.Code <= 0x10FFFF);
        CHECK(d.Code != 0 || d.Scan != 0);
        if (in.RanOut()) {
            // The clock's key, with nothing held and no byte taken for it.
            CHECK(d.Code == 'T' && d.Scan == 0 && d.Consumed == 0 && in.HeldNow() == 0);
        } else {
            CHECK(d.Consumed > 0 && in.Used() > usedBefore);
        }
        // Bytes are used in order, none twice, none skipped.
        CHECK(in.Used() + in.HeldNow() == in.Delivered());
    }
    CHECK(in.Ended());
    CHECK(in.Used() + in.HeldNow() == in.Delivered());
    CHECK(in.Delivered() == total);
    return 0;
}
