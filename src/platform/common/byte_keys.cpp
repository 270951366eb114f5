/*
 * Feeds the held bytes to DecodeKey until it yields a key, carrying inSequence from one call to
 * the next.
 */
#include "platform/common/byte_keys.h"

#include "platform/common/key_timeout.h"

namespace {

constexpr int EscapeWaitMs = 50;

} // namespace

DecodedKey NextByteKey(bool& inSequence)
{
    for (;;) {
        if (HeldKeyCount() == 0 && !WaitForKeyBytes(-1))
            return DecodedKey{0, KeyTimeoutKey(), 0, inSequence};
        const uint32_t held = HeldKeyCount();
        const uint32_t n = held < KeyWindow ? held : KeyWindow;
        DecodedKey d = DecodeKey(HeldKeyBytes(), n, n == KeyWindow, inSequence);
        if (d.Consumed == 0) {
            if (WaitForKeyBytes(EscapeWaitMs))
                continue;
            // No more bytes came in time, so final is now true and the decoder must settle: a lone
            // ESC becomes the Esc key.
            d = DecodeKey(HeldKeyBytes(), HeldKeyCount(), true, inSequence);
        }
        inSequence = d.InSequence;
        UseKeyBytes(d.Consumed);
        // A negative code means bytes that were dropped without making a key.
        if (d.Code >= 0)
            return d;
    }
}
