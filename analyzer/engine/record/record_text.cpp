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
constexpr std::array<SourceKey, 6> kSourceKeys{{{TriggerSource::Input1, "input1"},
                                                {TriggerSource::Input2, "input2"},
                                                {TriggerSource::Input3, "input3"},
                                                {TriggerSource::Input4, "input4"},
                                                {TriggerSource::Output2Clocks, "output2"},
                                                {TriggerSource::Output3Clocks, "output3"}}};

}  // namespace

std::string portName(std::uint16_t port) {
    if (port < 1 || port > 4) return "—";
    return "Com" + std::to_string(port);
}

std::string_view triggerSourceKey(TriggerSource source) {
    for (const SourceKey& k : kSourceKeys)
        if (k.source == source) return k.key;
    return {};
}

TriggerSource triggerSourceFromKey(std::string_view key, TriggerSource otherwise) {
    for (const SourceKey& k : kSourceKeys)
        if (k.key == key) return k.source;
    return otherwise;
}

std::string recordSummary(const CaptureRecord& record) {
    if (record.empty()) return "Квиллар: запись пуста";
    const Sweep& sweep = record.sweep(record.firstSweep());
    const RecordBackend& backend = record.backendOf(sweep);
    std::string text = "Квиллар: такт " + std::to_string(sweep.settings.clockPeriodMs) +
                       " мс, тактов " + std::to_string(sweep.settings.clockCount) + ", порт " +
                       portName(sweep.settings.port) + ", оборудование " +
                       (backend.name.empty() ? std::string("—") : backend.name);
    if (!backend.description.empty()) text += " (" + backend.description + ")";
    const std::uint64_t sweeps = record.endSweep() - record.firstSweep();
    if (sweeps > 1) text += ", развёрток " + std::to_string(sweeps);
    return text;
}

std::string resolutionText(const SweepSettings& settings) {
    if (settings.kind == SweepKind::Sampled) {
        if (settings.clockPeriodMs <= 0) return "Разрешение: неизвестно";
        std::string text = "Разрешение: такт " + std::to_string(settings.clockPeriodMs) +
                           " мс (изменение между отсчётами видно не раньше следующего отсчёта)";
        // Where the glitch marks come from, when the backend has something to say about it.
        if (!settings.resolutionNote.empty()) text += "; " + settings.resolutionNote;
        return text;
    }
    std::string text = "Разрешение по фронтам: ";
    if (settings.resolutionNote.empty())
        text += settings.resolutionNs > 0
                    ? "≈ " + std::to_string(roundedMicroseconds(settings.resolutionNs)) + " мкс"
                    : "не измерено";
    else
        text += settings.resolutionNote;
    return text;
}

std::string schedulingNote(const SweepSettings& settings) {
    const std::string text = schedulingText(settings.scheduling);
    return text.empty() ? text : withArguments(translate("RecordText", "Планирование: %1"), {text});
}

std::string riCountingText(const SweepSettings& settings) {
    return settings.riTrailingOnly
               ? "Вх. 4 (RI): UART 8250 отмечает и считает изменения RI только по заднему "
                 "фронту (спаду); подъём RI без спада не даёт отметки сбоя"
               : "Вх. 4 (RI): устройство считает каждое изменение RI";
}

}  // namespace kv
