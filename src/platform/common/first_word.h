// Where the file name came from: FileName is the first command-line word
// upper-cased (and, on systems whose names go beyond it, converted to code
// page 437 and cut to 80). A platform that kept that word as given opens
// the file by it instead, so nothing of the name is lost.
#pragma once

#include "base/text80.h"

// True when name is ArgWord(1) upper-cased, as FileName always is.
bool NamesFirstWord(const Text80& name);
