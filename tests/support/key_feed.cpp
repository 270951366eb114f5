#include "key_feed.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <deque>

#include "platform/common/byte_keys.h"

namespace fake {
namespace {

void Require(bool ok, const char* what)
{
    if (!ok) {
        fprintf(stderr, "key decoder broke its contract: %s\n", what);
        abort();
    }
}

// Control bytes such as ESC or 0x03 fall outside this range, so they end a dropped sequence
// instead of joining it.
bool IsSequenceByte(uint8_t b)
{
    return b >= 0x20 && b <= 0x7E;
}

// The arrivals as the keyboard's input, for the real decoding loop
// (NextByteKey): each Use is one result, the last of a call the key it
// returns. At the end of input the program ends, so nothing after it counts.
class FedInput {
public:
    FedInput(const std::vector<Arrival>& arrivals, bool tty) : arrivals_(arrivals), tty_(tty) {}

    const uint8_t* Held() { return pending_; }
    uint32_t HeldCount() { return len_; }
    bool Wait(int32_t ms)
    {
        if (ended_)
            return false;  // the program has ended; the loop only runs out
        Require(len_ < sizeof pending_, "waits with a full buffer");
        Require(ms == WaitForKey ? len_ == 0 : (ms == EscapeWaitMs && len_ > 0),
                "waits for a key with bytes held, or for the rest of none");
        while (arrived_.empty()) {
            if (ms != WaitForKey && pausing_)
                return false;
            if (next_ == arrivals_.size()) {
                ended_ = true;
                endHeld_ = len_ > 0 ? pending_[0] : -1;
                return false;
            }
            Arrive();
        }
        TakeArrived();
        return true;
    }
    // What comes before the next pause is there at once.
    bool TakeReady()
    {
        if (ended_ || len_ == sizeof pending_)
            return false;
        while (arrived_.empty()) {
            if (pausing_ || next_ == arrivals_.size())
                return false;
            Arrive();
        }
        TakeArrived();
        return true;
    }
    void Use(uint32_t n)
    {
        Require(n > 0 && n <= len_, "used none, or more than it was given");
        if (!ended_)
            used_.push_back(Used{FedKey{offset_, n, -1, 0}, pending_[0], *inSequence_});
        offset_ += n;
        len_ -= n;
        memmove(pending_, pending_ + n, len_);
    }

    // Every result until the input ends (a key cut short by the end gives
    // none). The parts in which an over-long sequence is dropped are one.
    std::vector<FedKey> Run()
    {
        bool inSequence = false;
        inSequence_ = &inSequence;
        while (!ended_) {
            const size_t before = used_.size();
            const DecodedKey d = NextByteKey(*this, inSequence);
            if (ended_)
                break;
            Require(used_.size() > before, "a key of no bytes");
            Require(d.Code >= 0 && d.Code <= 0x10FFFF, "code out of range");
            Require(d.Code != 0 || d.Scan != 0, "extended key without scan code");
            used_.back().Key.Code = d.Code;
            used_.back().Key.Scan = d.Scan;
        }
        std::vector<FedKey> out;
        bool continues = false;  // the last result is an over-long sequence, still open
        for (const Used& u : used_) {
            if (continues && u.Key.Code == -1 && IsSequenceByte(u.First))
                out.back().Len += u.Key.Len;
            else
                out.push_back(u.Key);
            continues = u.InSequence;
        }
        if (continues && (endHeld_ < 0 || IsSequenceByte(static_cast<uint8_t>(endHeld_))))
            out.pop_back();  // the input ended inside it
        return out;
    }

private:
    void Arrive()
    {
        const Arrival& a = arrivals_[next_++];
        arrived_.insert(arrived_.end(), a.Bytes.begin(), a.Bytes.end());
        pausing_ = a.Pause;
    }

    // As a read: all that has arrived that fits, or one byte.
    void TakeArrived()
    {
        size_t room = tty_ ? sizeof pending_ - len_ : 1;
        while (room-- > 0 && !arrived_.empty()) {
            pending_[len_++] = arrived_.front();
            arrived_.pop_front();
        }
    }

    struct Used {
        FedKey Key;
        uint8_t First;
        bool InSequence;  // after it
    };
    const std::vector<Arrival>& arrivals_;
    const bool tty_;
    uint8_t pending_[KeyWindow];
    uint32_t len_ = 0;
    size_t offset_ = 0;  // stream position of pending_[0]
    std::deque<uint8_t> arrived_;
    size_t next_ = 0;
    bool pausing_ = false;
    bool ended_ = false;
    int endHeld_ = -1;  // the first byte held when the input ended, if any
    const bool* inSequence_ = nullptr;
    std::vector<Used> used_;
};

} // namespace

Arrival Bytes(const std::string& s, bool pause)
{
    return Arrival{std::vector<uint8_t>(s.begin(), s.end()), pause};
}

std::vector<FedKey> FeedKeys(const std::vector<Arrival>& arrivals, bool tty)
{
    return FedInput(arrivals, tty).Run();
}

std::vector<int> ReadKeyCodes(const std::vector<Arrival>& arrivals)
{
    std::vector<int> codes;
    for (const FedKey& k : FeedKeys(arrivals, true)) {
        if (k.Code < 0)
            continue;
        codes.push_back(k.Code);
        // Cursor up, for example, yields 0, 72.
        if (k.Code == 0)
            codes.push_back(k.Scan);
    }
    return codes;
}

} // namespace fake
