#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "analyzer/engine/record/capture_record.h"
#include "core/line_events.h"
#include "core/translate.h"

namespace kv {

// The viewer's texts about a record: its sweep panel, its notes and its capture by edges.

// "Вх. 1 (DCD)" .. "Вх. 4 (RI)" for input 0..3.
std::string inputName(int input);

// The sweep panel's lines for one sweep of a record. Lines with nothing to say are empty.
struct SweepTexts {
    // "Развёртка 3, Com2, тактов 50, синхронизация по входу 1, по фронту, начата
    // 2026-12-24 10:00:00; Симуляция (петля)"
    std::string about;
    std::string resolution;  // how exactly it shows changes, then what RI's marks mean
    std::string clock;       // "Заданный такт: 1,000 мс"
    std::string interval;    // "Интервал: среднее …, p99 …, макс. …"
    std::string late;        // "Опоздавшие такты: 2 (из них слитых: 0)"
    std::string pace;        // "Отсчитана с заданным тактом"
    // How its time was kept, to read the figures by: "Планирование: реальное время, приоритет 10"
    std::string scheduling;
};
SweepTexts sweepTexts(const CaptureRecord& record, std::uint64_t sweep);
// The same from what is known of sweep `number` (a record file's sweep).
SweepTexts sweepTexts(std::uint64_t number, const Sweep& sweep, const RecordBackend& backend,
                      const SweepTiming& timing);

// The sweep panel of a record without samples. The source texts here are translated where
// they are shown.
inline constexpr const char* kNoSamplesText = KV_TRANSLATE_NOOP("SweepText", "Отсчётов нет");

// "Старые отсчёты отброшены: N; хранятся последние M", or "" when none were.
std::string droppedText(const CaptureRecord& record);

// A file longer than the record: "Файл длиннее записи: показаны его первые N моментов; не
// прочитано моментов: M, с 1,500 мс (#K в файле)", fromNs counted from the record's start.
std::string leftOutText(std::size_t shown, std::uint64_t leftOut, std::int64_t fromNs,
                        std::uint64_t fromStamp);

// "Сбоев между отсчётами нет" or "Сбои между отсчётами: 3 (Вх. 1 (DCD): 2, Вх. 4 (RI): 1)".
std::string glitchText(const std::array<std::size_t, 4>& perInput);
// What a glitch is, for the note's tool tip.
inline constexpr const char* kGlitchHint =
    KV_TRANSLATE_NOOP("SweepText",
                      "Сбой: вход изменился между двумя отсчётами, а отсчёты этого не показывают "
                      "(бит изменения или счётчик драйвера); отмечен на дорожке");

// A capture by edges as it goes: "По фронтам: входы опрашиваются; событий 12, потеряно 1",
// with the backend's remarks on lines of their own.
std::string edgeStatusText(const LineEventStatus& status);

}  // namespace kv
