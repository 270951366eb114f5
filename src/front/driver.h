#pragma once

// The program's one straight run; every path ends in ExitWith.
[[noreturn]] void RunPlyn();

void ShowBanner();
[[noreturn]] void ShowUsage();
