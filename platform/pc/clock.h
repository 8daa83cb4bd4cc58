// Clock and waits. Waits are interrupt points and keep the line and the
// terminal served; they also work with interrupts disabled (IRQs then wait).
#pragma once
#include <cstdint>

uint64_t NowMicros();
uint32_t NowMillis();
void WaitMillis(uint32_t ms);  // 0 returns at once
