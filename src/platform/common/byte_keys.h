// Keys that come as bytes (a POSIX terminal or standard input, standard
// input on Windows without a console): the loop that feeds the bytes held to
// the decoder, waiting a short while for the rest of a sequence.
#pragma once

#include <stdint.h>

#include "platform/common/key_decoder.h"
#include "platform/common/key_timeout.h"

// What the decoder is shown at a time.
constexpr uint32_t KeyWindow = 2 * MaxKeySequence;

// A sequence's bytes are sent together, so a lone Esc is told from the
// start of one by the silence after it.
constexpr int32_t EscapeWaitMs = 50;

// Input::Wait's argument for the first byte of a key: as long as the key's
// own clock allows (for ever without the unattended timeout).
constexpr int32_t WaitForKey = -1;

// The next key of the bytes that in holds, reading more as needed: Code a
// character, and with Code 0 the scan code in Scan; the timeout's key when
// the wait for a key runs out. Bytes that make no key (a mouse report, a
// focus report) are passed over within the same wait. inSequence carries
// the decoder's state from one key to the next; false at the start and
// after a flush. highChars as DecodeKey takes it. in, the place the bytes
// come from, has:
//   const uint8_t* Held(); uint32_t HeldCount();  the bytes not yet used
//   bool Wait(int32_t ms);  reads more, waiting at most ms (WaitForKey: see
//                           above); false when none came
//   void Use(uint32_t n);   the decoder has taken the first n held bytes
//   bool TakeReady();       takes more bytes only if they are already in the
//                           input, without a wait; false when none are
template <class Input>
DecodedKey NextByteKey(Input& in, bool& inSequence, const uint32_t* highChars = nullptr)
{
    for (;;) {
        if (in.HeldCount() == 0 && !in.Wait(WaitForKey))
            return DecodedKey{0, static_cast<int32_t>(KeyTimeoutKey()), 0, inSequence, false};
        // The usual key, one printable ASCII byte outside a sequence that no
        // mark follows, is itself: no decoding, no wait for more.
        const uint8_t first = in.Held()[0];
        if (!inSequence && first >= 0x20 && first < 0x7F) {
            const bool alone = highChars != nullptr ||
                               (in.HeldCount() > 1 ? in.Held()[1] < 0x80 : !in.TakeReady());
            if (alone) {
                in.Use(1);
                return DecodedKey{1, first, 0, false, false};
            }
        }
        const uint32_t held = in.HeldCount();
        const uint32_t n = held < KeyWindow ? held : KeyWindow;
        DecodedKey d = DecodeKey(in.Held(), n, n == KeyWindow, inSequence, highChars);
        if (d.Consumed == 0) {
            if (in.Wait(EscapeWaitMs))
                continue;
            d = DecodeKey(in.Held(), in.HeldCount(), true, inSequence, highChars);
        } else if (d.Joinable && in.TakeReady()) {
            continue;  // decoded again with the bytes that were waiting
        }
        inSequence = d.InSequence;
        in.Use(d.Consumed);
        if (d.Code >= 0)
            return d;
    }
}
