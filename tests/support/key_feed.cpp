/*
 * Replays scripted arrivals through DecodeKey and records what each decode consumed and returned.
 * FeedKeys moves bytes from an arrival into a queue, from there into a fixed pending buffer, and
 * decodes from its front until the script runs out. The decoder's in-sequence flag is handed back
 * to it on the next call, so a sequence too long for one decode stays open across results.
 * ReadKeyCodes flattens those results into plain codes.
 */
#include "key_feed.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <deque>

#include "platform/common/key_decoder.h"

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

} // namespace

std::vector<FedKey> FeedKeys(const std::vector<Arrival>& arrivals, bool tty)
{
    std::vector<FedKey> out;
    uint8_t pending[2 * MaxKeySequence];
    uint32_t pendingLen = 0;
    size_t offset = 0;  // stream position of pending[0]
    std::deque<uint8_t> arrived;
    size_t next = 0;
    bool pausing = false;
    bool ended = false;

    // As the keyboard's read: false when a timed wait ran out (or the input
    // ended, which sets ended).
    auto readMore = [&](bool timed) {
        while (arrived.empty()) {
            // The pause holds until an untimed read moves on to the next arrival; timed waits
            // before that all run out.
            if (timed && pausing)
                return false;
            if (next == arrivals.size()) {
                ended = true;
                return false;
            }
            arrived.insert(arrived.end(), arrivals[next].Bytes.begin(), arrivals[next].Bytes.end());
            pausing = arrivals[next].Pause;
            ++next;
        }
        size_t room = tty ? sizeof pending - pendingLen : 1;
        while (room-- > 0 && !arrived.empty()) {
            pending[pendingLen++] = arrived.front();
            arrived.pop_front();
        }
        return true;
    };

    bool inSequence = false;
    bool continues = false;  // the last result is an over-long sequence, still open
    auto done = [&] {
        // If a control byte is pending instead, the dropped sequence was already over and its
        // result stays.
        if (continues && (pendingLen == 0 || IsSequenceByte(pending[0])))
            out.pop_back();  // the input ended inside it
        return out;
    };
    for (;;) {
        if (pendingLen == 0 && !readMore(false))
            return done();
        DecodedKey d = DecodeKey(pending, pendingLen, pendingLen == sizeof pending, inSequence);
        if (d.Consumed == 0) {
            Require(pendingLen < sizeof pending, "waits with a full buffer");
            const bool more = readMore(true);
            // Tested before the timeout case: a script ending without a pause discards the pending
            // bytes, while a final pause still gets them decoded.
            if (ended)
                return done();  // the program ends with 99
            if (more)
                continue;
            d = DecodeKey(pending, pendingLen, true, inSequence);
            Require(d.Consumed > 0, "final decode consumed nothing");
        }
        inSequence = d.InSequence;
        Require(d.Consumed <= pendingLen, "consumed more than it was given");
        Require(d.Code >= -1 && d.Code <= 255, "code out of range");
        Require(d.Code != 0 || d.Scan != 0, "extended key without scan code");
        // Must run before the memmove, while pending[0] is still this result's first byte, and
        // before continues is overwritten.
        if (continues && d.Code == -1 && IsSequenceByte(pending[0]))
            out.back().Len += d.Consumed;
        else
            out.push_back(FedKey{offset, d.Consumed, d.Code, d.Scan});
        continues = d.InSequence;
        offset += d.Consumed;
        pendingLen -= d.Consumed;
        memmove(pending, pending + d.Consumed, pendingLen);
    }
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
