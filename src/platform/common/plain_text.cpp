#include "platform/common/plain_text.h"

#include "base/unicode.h"
#include "base/utf8.h"

uint8_t PlainBlocks[1024];
uint32_t PlainPairs;

bool FindPlainBlock(uint32_t b)
{
    bool plain = b >= 2;  // ASCII takes its own way
    for (uint32_t cp = b << 6; plain && cp < (b + 1) << 6; ++cp) {
        uint8_t bytes[4];
        plain = !IsUnshowable(cp) && CombiningClass(cp) == 0 &&
                IsQuickNfcUtf8(bytes, EncodeUtf8(cp, bytes));
    }
    PlainBlocks[b] = plain ? 1 : 2;
    if (plain && b < 32)
        PlainPairs |= 1u << b;
    return plain;
}
