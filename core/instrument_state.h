#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace kv {

// The one record of run-time state shared by the windows. Field widths are exact: stores into
// them go through the checked conversions of core/checked.h.
struct InstrumentState {
    std::uint16_t PortNumber = 0;
    std::uint16_t UartBase = 0;
    std::uint16_t Divisor = 0;
    std::uint16_t PeriodBits = 0;
    std::uint16_t PeriodsPerChar = 0;
    std::uint8_t LineControl = 0;
    std::array<std::uint8_t, 5> Pattern{};  // Pattern[0] is element 1
    std::uint8_t ModemControl = 0;
    std::string TxString;
    std::uint16_t SampleCounter = 1;
    std::uint16_t SampleLimit = 0;
    std::uint8_t LastStatus = 0;
    std::uint8_t TriggerMask = 0;
    bool Capturing = false;
    bool PrevTriggerLevel = false;
    std::int32_t TimebasePending = 0;  // nonzero = true
};

// The program's instance; tests build their own records instead.
InstrumentState& instrumentState();

}  // namespace kv
