#pragma once

// File mode: shows FileName 24 lines to a page, then asks with an empty
// prompt and exits with the key's position.
[[noreturn]] void PageFile();
