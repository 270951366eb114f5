#pragma once

#include <stddef.h>

// Finds the file a DOS-style name means on a file system that tells case
// apart: each component is taken as spelt when it exists, otherwise the
// first (in byte order) directory entry that matches it without regard to
// ASCII case. A last component that matches nothing and ends in a dot is
// tried once more without that dot, as DOS ignores it (ABC. is ABC). Writes the path into out; returns false when a component has
// no match or the result does not fit.
bool MatchPathCase(const char* name, char* out, size_t outSize);
