#include "analyzer/engine/record/sweep_text.h"

#include <ctime>

#include "analyzer/engine/record/record_text.h"
#include "analyzer/engine/record/time_text.h"

namespace kv {

namespace {

const char* const kDash = "—";
const char* const kLineNames[] = {"DCD", "DSR", "CTS", "RI"};

std::string duration(std::int64_t ns) {
    return durationText(static_cast<double>(ns));
}

const char* triggerSourceText(TriggerSource source) {
    switch (source) {
        case TriggerSource::Input1:
            return "по входу 1";
        case TriggerSource::Input2:
            return "по входу 2";
        case TriggerSource::Input3:
            return "по входу 3";
        case TriggerSource::Input4:
            return "по входу 4";
        case TriggerSource::Output2Clocks:
            return "по тактам вых. 2";
        case TriggerSource::Output3Clocks:
            return "по тактам вых. 3";
    }
    return "";
}

// The local time of a wall clock reading, "2026-12-24 10:00:00".
std::string localTimeText(std::int64_t wallNs) {
    const std::time_t seconds = static_cast<std::time_t>(wallNs / 1'000'000'000);
    std::tm local{};
    localtime_r(&seconds, &local);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &local);
    return buffer;
}

std::string aboutText(const CaptureRecord& record, std::uint64_t n) {
    const Sweep& s = record.sweep(n);
    const SweepSettings& st = s.settings;
    std::string about = "Развёртка " + std::to_string(n + 1);
    if (st.port > 0) about += ", Com" + std::to_string(st.port);
    if (st.ticksMeasured) about += ", тактов " + std::to_string(st.clockCount);
    if (st.triggerOn)
        about += std::string(", синхронизация ") + triggerSourceText(st.triggerSource) +
                 (st.triggerEdge == TriggerEdge::Rising ? ", по фронту" : ", по спаду");
    if (st.wallStartNs > 0) about += ", начата " + localTimeText(st.wallStartNs);
    const RecordBackend& backend = record.backendOf(s);
    if (!backend.description.empty()) about += "; " + backend.description;
    return about;
}

}  // namespace

std::string inputName(int input) {
    return "Вх. " + std::to_string(input + 1) + " (" + kLineNames[input] + ")";
}

SweepTexts sweepTexts(const CaptureRecord& record, std::uint64_t sweep) {
    SweepTexts texts;
    const SweepSettings& st = record.sweep(sweep).settings;
    texts.about = aboutText(record, sweep);
    // With what RI's marks mean, since the 8250 sees only one of its edges.
    texts.resolution = resolutionText(st) + "\n" + riCountingText(st);

    texts.scheduling = schedulingNote(st);
    const SweepTiming t = record.timing(sweep);
    texts.clock = "Заданный такт: " + (t.requestedNs > 0 ? duration(t.requestedNs) : kDash);
    if (!t.measured) {
        texts.interval = st.kind == SweepKind::Edges
                             ? "Такта нет: каждый отсчёт — изменение входов в свой момент"
                             : "Интервалы не измерялись: отсчёты взяты из файла";
        texts.late = std::string("Опоздавшие такты: ") + kDash;
        return texts;
    }
    texts.interval = t.intervals == 0 ? std::string("Интервал: ") + kDash
                                      : "Интервал: среднее " + duration(t.meanNs) + ", p99 " +
                                            duration(t.p99Ns) + ", макс. " + duration(t.maxNs);
    texts.late = "Опоздавшие такты: " + std::to_string(t.lateTicks) +
                 " (из них слитых: " + std::to_string(t.mergedTicks) + ")";
    texts.pace = t.asRequested ? "Отсчитана с заданным тактом" : "Отсчитана не с заданным тактом";
    if (!t.complete) texts.pace += " (по оставшимся отсчётам)";
    return texts;
}

std::string droppedText(const CaptureRecord& record) {
    if (record.dropped() == 0) return {};
    return "Старые отсчёты отброшены: " + std::to_string(record.dropped()) +
           "; хранятся последние " + std::to_string(record.capacity());
}

std::string leftOutText(std::size_t shown, std::uint64_t leftOut, std::int64_t fromNs,
                        std::uint64_t fromStamp) {
    return "Файл длиннее записи: показаны его первые " + std::to_string(shown) +
           " моментов; не прочитано моментов: " + std::to_string(leftOut) + ", с " +
           duration(fromNs) + " (#" + std::to_string(fromStamp) + " в файле)";
}

std::string glitchText(const std::array<std::size_t, 4>& perInput) {
    std::size_t total = 0;
    std::string per;
    for (std::size_t i = 0; i < perInput.size(); ++i) {
        total += perInput[i];
        if (perInput[i] == 0) continue;
        if (!per.empty()) per += ", ";
        per += inputName(static_cast<int>(i)) + ": " + std::to_string(perInput[i]);
    }
    if (total == 0) return "Сбоев между отсчётами нет";
    return "Сбои между отсчётами: " + std::to_string(total) + " (" + per + ")";
}

std::string edgeStatusText(const LineEventStatus& status) {
    std::string about = "По фронтам: ";
    switch (status.mode) {
        case LineEventMode::Interrupts:
            about += "каждое изменение будит драйвер";
            break;
        case LineEventMode::Sampling:
            about += "входы опрашиваются";
            break;
        case LineEventMode::Ended:
            about += "устройство пропало, запись остановлена";
            break;
        case LineEventMode::Off:
            about += "остановлена";
            break;
    }
    about += "; событий " + std::to_string(status.delivered);
    if (status.overflowed > 0) about += ", потеряно " + std::to_string(status.overflowed);
    for (const std::string& r : status.remarks) about += "\n" + r;
    return about;
}

}  // namespace kv
