// Feeds scripted terminal bytes to the keyboards' own decoding loop
// (NextByteKey): a pending buffer, a wait of the escape timeout when a
// sequence has begun, then a final decode.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

namespace fake {

// Bytes that arrive together; Pause: a pause longer than the escape wait
// follows them.
struct Arrival {
    std::vector<uint8_t> Bytes;
    bool Pause;
};

// The bytes of s, arriving together.
Arrival Bytes(const std::string& s, bool pause = false);

// A stream and the codes ReadKeyCodes should give for it.
struct KeyStreamCase {
    const char* What;
    std::vector<Arrival> Typed;
    std::vector<int> Want;
};

// One decoded result: where in the stream it began, how many bytes it took,
// its code (-1: discarded) and scan code. The parts in which an over-long
// sequence is dropped count as one result.
struct FedKey {
    size_t Start, Len;
    int Code;
    uint8_t Scan;
    bool operator==(const FedKey& o) const
    {
        return Start == o.Start && Len == o.Len && Code == o.Code && Scan == o.Scan;
    }
};

// Every result until the input ends (a key cut short by the end gives none).
// tty: a read takes all that has arrived; otherwise one byte at a time.
// Aborts if the decoder breaks its own contract.
std::vector<FedKey> FeedKeys(const std::vector<Arrival>& arrivals, bool tty);

// The codes ReadKey returns for the keys from a terminal: each code, and
// after a 0 its scan code.
std::vector<int> ReadKeyCodes(const std::vector<Arrival>& arrivals);

} // namespace fake
