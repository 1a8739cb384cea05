#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "analyzer/engine/record/capture_record.h"

namespace kv {

// "Com1" .. "Com4", as the port menu names them; "—" when not known.
std::string portName(std::uint16_t port);

// The trigger sources as files name them: "input1" .. "input4", "output2", "output3".
std::string_view triggerSourceKey(TriggerSource source);
TriggerSource triggerSourceFromKey(std::string_view key, TriggerSource otherwise);

// One line for people reading a file: the settings of the record's first kept sweep, e.g.
// "Квиллар: такт 1 мс, тактов 50, порт Com2, оборудование sim (Симуляция (петля))".
std::string recordSummary(const CaptureRecord& record);

// How exactly a sweep shows when its inputs changed: "Разрешение: такт 1 мс" for a sampled
// sweep, "Разрешение: ≈ 57 мкс (…)" for an edge capture, with the backend's account.
std::string resolutionText(const SweepSettings& settings);

// The scheduling the sweep's time was kept with, shown beside its timing figures:
// "Планирование: реальное время, приоритет 10", "Планирование: обычный приоритет: <причина>";
// empty when not known (a sweep from an older file or another program's).
std::string schedulingNote(const SweepSettings& settings);

// Where RI is shown: what the RI change bit and counter count.
std::string riCountingText(const SweepSettings& settings);

}  // namespace kv
