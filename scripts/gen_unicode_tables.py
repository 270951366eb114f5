#!/usr/bin/env python3
"""Writes the Unicode property tables of src/base/unicode.cpp.

    python3 scripts/gen_unicode_tables.py [--data /usr/share/unicode] [--out src/base]
                                          [--compare DIR]

Reads the Unicode Character Database as Debian's unicode-data package installs
it and writes unicode_tables.h and unicode_tables.cpp into --out. With
--compare, also checks that the files written equal those in DIR (exit 1 and
the first differing line when not). Exits 77 when the data is not there.

The tables:
- a three-stage trie from a code point to a property record (width, the
  grapheme cluster break class, Extended_Pictographic, shown as '?',
  canonical combining class, NFC quick check);
- canonical decompositions, one entry per code point that has one, found
  through runs of consecutive code points; the primary composites are a
  sorted list of indexes into them;
- the simple upper-case mapping as runs of code points that share an offset,
  each run covering every code point or every other one.
"""

import argparse
import os
import sys

GRAPHEME_CLASSES = ["Other", "CR", "LF", "Control", "Extend", "ZWJ", "Regional_Indicator",
                    "Prepend", "SpacingMark", "L", "V", "T", "LV", "LVT"]

# Format characters that stay: they join or part their neighbours, or show
# nothing, and change nothing after them; the emoji tags spell flag sequences.
KEPT_FORMAT = [(0x00AD, 0x00AD), (0x200B, 0x200D), (0x2060, 0x2064), (0xFEFF, 0xFEFF),
               (0xE0020, 0xE007F)]

MAX_CP = 0x110000
STAGE3_BITS = 4   # code points per stage-3 block: 16
STAGE2_BITS = 5   # stage-3 blocks per stage-2 block: 32

# Record bits (kept in step with unicode.cpp through the header's constants).
REC_GRAPHEME_MASK = 0xF
REC_PICTOGRAPHIC = 1 << 4
REC_HIDDEN = 1 << 5
REC_WIDTH_SHIFT = 6
REC_CCC_SHIFT = 8
REC_QC_SHIFT = 16  # 0 yes, 1 maybe, 2 no


def ranges(path):
    """(first, last, fields) for every data line of a property file."""
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            fields = [x.strip() for x in line.split(";")]
            span = fields[0].split("..")
            first = int(span[0], 16)
            last = int(span[-1], 16)
            yield first, last, fields[1:]


def read_unicode_data(path):
    """Per code point: general category, ccc, canonical decomposition, upper case."""
    category = {}
    ccc = {}
    decomposition = {}
    upper = {}
    with open(path, encoding="utf-8") as f:
        rows = [line.rstrip("\n").split(";") for line in f if line.strip()]
    i = 0
    while i < len(rows):
        r = rows[i]
        cp = int(r[0], 16)
        last = cp
        if r[1].endswith(", First>"):
            last = int(rows[i + 1][0], 16)
            i += 1
        for c in range(cp, last + 1):
            category[c] = r[2]
            if r[3] != "0":
                ccc[c] = int(r[3])
        if r[5] and not r[5].startswith("<"):
            decomposition[cp] = [int(x, 16) for x in r[5].split()]
        if r[12]:
            upper[cp] = int(r[12], 16)
        i += 1
    return category, ccc, decomposition, upper


def property_set(path, name):
    s = set()
    for first, last, fields in ranges(path):
        if fields[0] == name:
            s.update(range(first, last + 1))
    return s


class Data:
    def __init__(self, root):
        self.version = self.read_version(os.path.join(root, "DerivedAge.txt"))
        self.category, self.ccc, self.decomposition, self.upper = read_unicode_data(
            os.path.join(root, "UnicodeData.txt"))
        self.wide = set()
        for first, last, fields in ranges(os.path.join(root, "EastAsianWidth.txt")):
            if fields[0] in ("W", "F"):
                self.wide.update(range(first, last + 1))
        emoji = os.path.join(root, "emoji", "emoji-data.txt")
        self.presentation = property_set(emoji, "Emoji_Presentation")
        self.pictographic = property_set(emoji, "Extended_Pictographic")
        self.grapheme = {}
        for first, last, fields in ranges(os.path.join(root, "auxiliary", "GraphemeBreakProperty.txt")):
            for c in range(first, last + 1):
                self.grapheme[c] = GRAPHEME_CLASSES.index(fields[0])
        self.noncharacter = property_set(os.path.join(root, "PropList.txt"), "Noncharacter_Code_Point")
        norm = os.path.join(root, "DerivedNormalizationProps.txt")
        self.excluded = property_set(norm, "Full_Composition_Exclusion")
        self.nfc_qc = {}
        for first, last, fields in ranges(norm):
            if fields[0] == "NFC_QC":
                for c in range(first, last + 1):
                    self.nfc_qc[c] = 1 if fields[1] == "M" else 2
        self.check_exclusions(os.path.join(root, "CompositionExclusions.txt"))

    @staticmethod
    def read_version(path):
        with open(path, encoding="utf-8") as f:
            first = f.readline()
        # "# DerivedAge-15.0.0.txt"
        return first.strip().lstrip("#").strip().split("-", 1)[1].rsplit(".txt", 1)[0]

    def check_exclusions(self, path):
        """The derived exclusions are the listed ones, the singletons and the
        non-starter decompositions, as the normalization annex defines them."""
        derived = set()
        for first, last, _ in ranges(path):
            derived.update(range(first, last + 1))
        for cp, d in self.decomposition.items():
            if len(d) == 1 or self.ccc.get(cp, 0) != 0 or self.ccc.get(d[0], 0) != 0:
                derived.add(cp)
        if derived != self.excluded:
            sys.exit("composition exclusions disagree with Full_Composition_Exclusion")

    def hidden(self, cp):
        if cp < 0x80:
            return False  # C0 and DEL show as PC glyphs
        gc = self.category.get(cp, "Cn")
        if gc in ("Cn", "Cs", "Zl", "Zp") or cp in self.noncharacter or 0x80 <= cp <= 0x9F:
            return True
        if gc == "Cf":
            return not any(a <= cp <= b for a, b in KEPT_FORMAT)
        return False

    def width(self, cp):
        if self.hidden(cp):
            return 1  # the '?' shown for it
        gc = self.category.get(cp, "Cn")
        if gc in ("Mn", "Me", "Cf"):
            return 0 if cp != 0x00AD else 1
        # Medial vowels and final consonants of conjoining Hangul: inside the
        # leading consonant's two columns.
        if self.grapheme.get(cp, 0) in (GRAPHEME_CLASSES.index("V"), GRAPHEME_CLASSES.index("T")):
            return 0
        if cp in self.wide or cp in self.presentation:
            return 2
        return 1

    def record(self, cp):
        r = self.grapheme.get(cp, 0)
        if cp in self.pictographic:
            r |= REC_PICTOGRAPHIC
        if self.hidden(cp):
            r |= REC_HIDDEN
        r |= self.width(cp) << REC_WIDTH_SHIFT
        r |= self.ccc.get(cp, 0) << REC_CCC_SHIFT
        r |= self.nfc_qc.get(cp, 0) << REC_QC_SHIFT
        return r


def dedupe(blocks):
    """Distinct blocks in first-seen order and each block's index."""
    seen = {}
    order = []
    index = []
    for b in blocks:
        key = tuple(b)
        if key not in seen:
            seen[key] = len(order)
            order.append(b)
        index.append(seen[key])
    return order, index


def build_trie(data):
    records, record_of = [], {}
    ids = []
    for cp in range(MAX_CP):
        r = data.record(cp)
        if r not in record_of:
            record_of[r] = len(records)
            records.append(r)
        ids.append(record_of[r])
    if len(records) > 256:
        sys.exit("more than 256 property records")
    n3 = 1 << STAGE3_BITS
    stage3, index3 = dedupe([ids[i:i + n3] for i in range(0, MAX_CP, n3)])
    n2 = 1 << STAGE2_BITS
    stage2, index2 = dedupe([index3[i:i + n2] for i in range(0, len(index3), n2)])
    return records, stage2, index2, stage3


def build_decompositions(data):
    keys = sorted(data.decomposition)
    seconds = sorted({d[1] for d in data.decomposition.values() if len(d) == 2})
    if len(seconds) >= 128 or max(max(d) for d in data.decomposition.values()) >= 1 << 21:
        sys.exit("decompositions do not fit their packing")
    entries = []
    for cp in keys:
        d = data.decomposition[cp]
        entries.append(d[0] << 7 | (seconds.index(d[1]) + 1 if len(d) == 2 else 0))
    runs = []
    for i, cp in enumerate(keys):
        if not runs or cp != keys[i - 1] + 1:
            runs.append((cp, i))
    composites = sorted((i for i, cp in enumerate(keys)
                         if cp not in data.excluded and len(data.decomposition[cp]) == 2),
                        key=lambda i: entries[i])
    return entries, runs, seconds, composites


def longest_decomposition(data):
    def full(cp):
        d = data.decomposition.get(cp)
        return [cp] if d is None else [x for c in d for x in full(c)]
    return max(len(full(cp)) for cp in data.decomposition)


def build_upper(data):
    keys = sorted(data.upper)
    runs = []
    i = 0
    while i < len(keys):
        start = keys[i]
        delta = data.upper[start] - start
        best = (1, 1)
        for stride in (1, 2):
            n = 1
            while (i + n < len(keys) and n < 128 and keys[i + n] == start + n * stride
                   and data.upper[keys[i + n]] - keys[i + n] == delta):
                n += 1
            if n > best[0]:
                best = (n, stride)
        runs.append((start, best[0], best[1], delta))
        i += best[0]
    return runs


def c_array(ctype, name, values, per_line, fmt):
    lines = ["const %s %s[%d] = {" % (ctype, name, len(values))]
    for i in range(0, len(values), per_line):
        lines.append("    " + ", ".join(fmt(v) for v in values[i:i + per_line]) + ",")
    lines.append("};")
    return "\n".join(lines) + "\n"


def generate(data):
    records, stage2, index2, stage3 = build_trie(data)
    entries, runs, seconds, composites = build_decompositions(data)
    upper = build_upper(data)
    stage2_type = "uint8_t" if len(stage3) <= 256 else "uint16_t"
    if len(stage2) > 256:
        sys.exit("more than 256 stage-2 blocks")

    sizes = [
        ("UniStage1", len(index2)), ("UniStage2", len(stage2) << STAGE2_BITS
                                     if stage2_type == "uint8_t" else 2 * (len(stage2) << STAGE2_BITS)),
        ("UniStage3", len(stage3) << STAGE3_BITS), ("UniRecords", 4 * len(records)),
        ("UniDecompositions", 4 * len(entries)), ("UniDecompositionRunStart", 4 * (len(runs) + 1)),
        ("UniDecompositionRunIndex", 2 * (len(runs) + 1)), ("UniSeconds", 4 * len(seconds)),
        ("UniComposites", 2 * len(composites)), ("UniUpperRuns", 4 * len(upper)),
        ("UniUpperDeltas", 4 * len(upper)),
    ]
    total = sum(s for _, s in sizes)
    head = ("// Generated by scripts/gen_unicode_tables.py from the Unicode Character\n"
            "// Database %s (Debian's unicode-data); do not edit. Rerun:\n"
            "//   python3 scripts/gen_unicode_tables.py --data /usr/share/unicode "
            "--out src/base\n" % data.version)

    h = [head, "// Tables of %d bytes in all:\n" % total]
    for name, size in sizes:
        h.append("//   %-26s %6d\n" % (name, size))
    h.append("#pragma once\n\n#include <stdint.h>\n\n")
    h.append("constexpr uint32_t UniStage3Bits = %d;\n" % STAGE3_BITS)
    h.append("constexpr uint32_t UniStage2Bits = %d;\n" % STAGE2_BITS)
    h.append("constexpr uint32_t UniRecordGraphemeMask = 0x%X;\n" % REC_GRAPHEME_MASK)
    h.append("constexpr uint32_t UniRecordPictographic = 0x%X;\n" % REC_PICTOGRAPHIC)
    h.append("constexpr uint32_t UniRecordHidden = 0x%X;\n" % REC_HIDDEN)
    h.append("constexpr uint32_t UniRecordWidthShift = %d;\n" % REC_WIDTH_SHIFT)
    h.append("constexpr uint32_t UniRecordCccShift = %d;\n" % REC_CCC_SHIFT)
    h.append("constexpr uint32_t UniRecordQuickCheckShift = %d;\n" % REC_QC_SHIFT)
    h.append("// Code points in the longest full canonical decomposition (Hangul: 3).\n")
    h.append("constexpr uint32_t UniLongestDecomposition = %d;\n" % max(3, longest_decomposition(data)))
    h.append("constexpr uint32_t UniDecompositionRuns = %d;\n" % len(runs))
    h.append("constexpr uint32_t UniSecondCount = %d;\n" % len(seconds))
    h.append("constexpr uint32_t UniCompositeCount = %d;\n" % len(composites))
    h.append("constexpr uint32_t UniUpperRunCount = %d;\n\n" % len(upper))
    h.append("// Code point >> (UniStage2Bits + UniStage3Bits): a stage-2 block.\n")
    h.append("extern const uint8_t UniStage1[%d];\n" % len(index2))
    h.append("// Blocks of 1 << UniStage2Bits stage-3 block numbers.\n")
    h.append("extern const %s UniStage2[%d];\n" % (stage2_type, len(stage2) << STAGE2_BITS))
    h.append("// Blocks of 1 << UniStage3Bits record numbers.\n")
    h.append("extern const uint8_t UniStage3[%d];\n" % (len(stage3) << STAGE3_BITS))
    h.append("extern const uint32_t UniRecords[%d];\n" % len(records))
    h.append("// Per code point with a canonical decomposition, in code point order: the\n"
             "// first code point << 7 | the second's place in UniSeconds + 1 (0: none).\n")
    h.append("extern const uint32_t UniDecompositions[%d];\n" % len(entries))
    h.append("// Runs of consecutive code points in UniDecompositions: the first code\n"
             "// point and its entry; one more run ends the last.\n")
    h.append("extern const uint32_t UniDecompositionRunStart[%d];\n" % (len(runs) + 1))
    h.append("extern const uint16_t UniDecompositionRunIndex[%d];\n" % (len(runs) + 1))
    h.append("extern const uint32_t UniSeconds[%d];\n" % len(seconds))
    h.append("// The entries of UniDecompositions that compose, in the order of their values.\n")
    h.append("extern const uint16_t UniComposites[%d];\n" % len(composites))
    h.append("// Upper case: first code point << 8 | (count - 1) << 1 | (stride - 1),\n"
             "// and the offset every code point of the run adds.\n")
    h.append("extern const uint32_t UniUpperRuns[%d];\n" % len(upper))
    h.append("extern const int32_t UniUpperDeltas[%d];\n" % len(upper))

    hexs = lambda w: (lambda v: "0x%0*X" % (w, v))
    dec = lambda v: "%d" % v
    c = [head, '#include "base/unicode_tables.h"\n\n']
    c.append(c_array("uint8_t", "UniStage1", index2, 16, dec))
    c.append(c_array(stage2_type, "UniStage2", [x for b in stage2 for x in b], 16, dec))
    c.append(c_array("uint8_t", "UniStage3", [x for b in stage3 for x in b], 16, dec))
    c.append(c_array("uint32_t", "UniRecords", records, 8, hexs(5)))
    c.append(c_array("uint32_t", "UniDecompositions", entries, 8, hexs(7)))
    c.append(c_array("uint32_t", "UniDecompositionRunStart",
                     [r[0] for r in runs] + [MAX_CP], 8, hexs(5)))
    c.append(c_array("uint16_t", "UniDecompositionRunIndex",
                     [r[1] for r in runs] + [len(entries)], 12, dec))
    c.append(c_array("uint32_t", "UniSeconds", seconds, 8, hexs(5)))
    c.append(c_array("uint16_t", "UniComposites", composites, 12, dec))
    c.append(c_array("uint32_t", "UniUpperRuns",
                     [s << 8 | (n - 1) << 1 | (st - 1) for s, n, st, _ in upper], 8, hexs(8)))
    c.append(c_array("int32_t", "UniUpperDeltas", [d for _, _, _, d in upper], 10, dec))
    return {"unicode_tables.h": "".join(h), "unicode_tables.cpp": "\n".join(c)}


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("--data", default="/usr/share/unicode")
    p.add_argument("--out", default=os.path.join(os.path.dirname(__file__), "..", "src", "base"))
    p.add_argument("--compare", help="folder of the committed tables to compare with")
    a = p.parse_args()
    if not os.path.exists(os.path.join(a.data, "UnicodeData.txt")):
        print("no Unicode data in %s (Debian: apt-get install unicode-data)" % a.data)
        return 77
    files = generate(Data(a.data))
    os.makedirs(a.out, exist_ok=True)
    for name, text in files.items():
        with open(os.path.join(a.out, name), "w", encoding="utf-8", newline="\n") as f:
            f.write(text)
    if a.compare:
        for name, text in files.items():
            with open(os.path.join(a.compare, name), encoding="utf-8") as f:
                old = f.read()
            if old != text:
                for n, (x, y) in enumerate(zip(old.splitlines(), text.splitlines()), 1):
                    if x != y:
                        print("%s:%d differs:\n  committed: %s\n  generated: %s" % (name, n, x, y))
                        break
                else:
                    print("%s differs in length" % name)
                return 1
        print("the committed tables are those the data gives")
    return 0


if __name__ == "__main__":
    sys.exit(main())
