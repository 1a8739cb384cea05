/*
 * Puts a record's port, trigger source, sweep settings and timing resolution into words and keys.
 * The two key lookups search one shared table in opposite directions, so a key from it reads back
 * as the source it stands for. The sentences are built from the record or settings passed in: a
 * template is translated first, then its numbered places are filled. Nothing is kept between
 * calls, so they can come in any order.
 */
#include "analyzer/engine/record/record_text.h"

#include <array>

#include "analyzer/engine/record/file_output.h"
#include "core/translate.h"

namespace kv {

namespace {

struct SourceKey {
    TriggerSource source;
    std::string_view key;
};
// The keys do not go through translate(), so they stay the same in every language. A new row needs
// the array size raised with it.
constexpr std::array<SourceKey, 6> kSourceKeys{{{TriggerSource::Input1, "input1"},
                                                {TriggerSource::Input2, "input2"},
                                                {TriggerSource::Input3, "input3"},
                                                {TriggerSource::Input4, "input4"},
                                                {TriggerSource::Output2Clocks, "output2"},
                                                {TriggerSource::Output3Clocks, "output3"}}};

}  // namespace

std::string portName(std::uint16_t port) {
    // Ports count from 1, so both 0 and 5 give the dash.
    if (port < 1 || port > 4) return "—";
    return "Com" + std::to_string(port);
}

// The view points at a string literal, so it stays valid after the call; a source without a row
// gives an empty view.
std::string_view triggerSourceKey(TriggerSource source) {
    for (const SourceKey& k : kSourceKeys)
        if (k.source == source) return k.key;
    return {};
}

// The match is exact, case included; any other key, an empty one too, gives `otherwise`.
TriggerSource triggerSourceFromKey(std::string_view key, TriggerSource otherwise) {
    for (const SourceKey& k : kSourceKeys)
        if (k.key == key) return k.source;
    return otherwise;
}

std::string recordSummary(const CaptureRecord& record) {
    if (record.empty()) return translate("RecordText", "Квиллар: запись пуста");
    const Sweep& sweep = record.sweep(record.firstSweep());
    const RecordBackend& backend = record.backendOf(sweep);
    // A nameless backend shows as a dash, and its description still follows in brackets.
    std::string hardware = backend.name.empty() ? std::string("—") : backend.name;
    if (!backend.description.empty()) hardware += " (" + backend.description + ")";
    std::string text = withArguments(
        translate("RecordText", "Квиллар: такт %1 мс, тактов %2, порт %3, оборудование %4"),
        {std::to_string(sweep.settings.clockPeriodMs), std::to_string(sweep.settings.clockCount),
         portName(sweep.settings.port), hardware});
    // endSweep() is one past the last sweep: first 3 and end 5 make 2, so the count is added. A
    // single sweep gets no count.
    const std::uint64_t sweeps = record.endSweep() - record.firstSweep();
    if (sweeps > 1)
        text = withArguments(translate("RecordText", "%1, развёрток %2"),
                             {text, std::to_string(sweeps)});
    return text;
}

std::string resolutionText(const SweepSettings& settings) {
    if (settings.kind == SweepKind::Sampled) {
        if (settings.clockPeriodMs <= 0) return translate("RecordText", "Разрешение: неизвестно");
        std::string text = withArguments(
            translate("RecordText",
                      "Разрешение: такт %1 мс (изменение между отсчётами видно не раньше "
                      "следующего отсчёта)"),
            {std::to_string(settings.clockPeriodMs)});
        // Where the glitch marks come from, when the backend has something to say about it.
        if (!settings.resolutionNote.empty()) text += "; " + settings.resolutionNote;
        return text;
    }
    // For edges the backend's own note wins over the measured figure, and zero or less counts as
    // not measured.
    if (!settings.resolutionNote.empty())
        return withArguments(translate("RecordText", "Разрешение по фронтам: %1"),
                             {settings.resolutionNote});
    // 57400 ns is shown as 57, 57500 ns as 58.
    if (settings.resolutionNs > 0)
        return withArguments(translate("RecordText", "Разрешение по фронтам: ≈ %1 мкс"),
                             {std::to_string(roundedMicroseconds(settings.resolutionNs))});
    return translate("RecordText", "Разрешение по фронтам: не измерено");
}

std::string schedulingNote(const SweepSettings& settings) {
    const std::string text = schedulingText(settings.scheduling);
    // An empty text is passed on as it is, so no bare label appears.
    return text.empty() ? text : withArguments(translate("RecordText", "Планирование: %1"), {text});
}

std::string riCountingText(const SweepSettings& settings) {
    return settings.riTrailingOnly
               ? translate("RecordText",
                           "Вх. 4 (RI): UART 8250 отмечает и считает изменения RI только по "
                           "заднему фронту (спаду); подъём RI без спада не даёт отметки сбоя")
               : translate("RecordText", "Вх. 4 (RI): устройство считает каждое изменение RI");
}

}  // namespace kv
