// What a port access has to do besides the access: deliver a pending IRQ
// (the interrupt flag set and the 8259 holding one it may deliver) or show
// the access to a tracer. Both live in one byte, so that the usual access,
// with neither, costs one test: interrupts.cpp keeps kHookDeliver equal to
// "flag set and an IRQ deliverable" wherever either changes, port_io.cpp
// keeps kHookTrace while a tracer is set.
#pragma once
#include <cstdint>

constexpr uint8_t kHookDeliver = 0x01;
constexpr uint8_t kHookTrace = 0x02;
extern uint8_t AccessHooks;
