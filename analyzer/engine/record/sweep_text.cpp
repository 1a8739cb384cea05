/*
 * Turns the figures of a capture record into the translated lines a viewer shows: the panel of one
 * sweep, notes on dropped or unread samples, glitch counts and the progress of a capture by edges.
 * For the panel, one overload looks up the sweep, its backend and its timing in the record and
 * passes them to the other, which does the wording and needs no record. The functions keep no
 * state between calls, so their order is free. Sentences are translated as templates with numbered
 * places, so that a translation can move the parts about.
 */
#include "analyzer/engine/record/sweep_text.h"

#include <ctime>

#include "analyzer/engine/record/record_text.h"
#include "analyzer/engine/record/time_text.h"
#include "core/translate.h"

namespace kv {

namespace {

// Stands in a line where there is no figure to give, so that the line keeps its shape.
const char* const kDash = "—";
// Indexed by input number from 0, so the order here decides which line name inputName gives to
// which input.
const char* const kLineNames[] = {"DCD", "DSR", "CTS", "RI"};

// durationText takes a double, which holds whole nanoseconds exactly up to 2^53, about 104 days.
std::string duration(std::int64_t ns) {
    return durationText(static_cast<double>(ns));
}

std::string triggerSourceText(TriggerSource source) {
    switch (source) {
        case TriggerSource::Input1:
            return translate("SweepText", "по входу 1");
        case TriggerSource::Input2:
            return translate("SweepText", "по входу 2");
        case TriggerSource::Input3:
            return translate("SweepText", "по входу 3");
        case TriggerSource::Input4:
            return translate("SweepText", "по входу 4");
        case TriggerSource::Output2Clocks:
            return translate("SweepText", "по тактам вых. 2");
        case TriggerSource::Output3Clocks:
            return translate("SweepText", "по тактам вых. 3");
    }
    // Reached when the value is none of the named sources; the text is then empty and leaves a gap
    // in the sentence around it.
    return {};
}

// The local time of a wall clock reading, "2026-12-24 10:00:00".
std::string localTimeText(std::int64_t wallNs) {
    // Integer division drops the fraction, so the text shows whole seconds.
    const std::time_t seconds = static_cast<std::time_t>(wallNs / 1'000'000'000);
    std::tm local{};
    // localtime_r fills the caller's struct, where localtime would use a buffer shared between
    // calls.
    localtime_r(&seconds, &local);
    // A date with a four-digit year takes 19 characters and the closing zero, so 32 bytes leave
    // room.
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &local);
    return buffer;
}

// Grows the line step by step: the later templates take the text so far as their %1 and add their
// own part behind it. A part whose setting is off or unknown is skipped, so the order of the steps
// is the order of the parts in the line.
std::string aboutText(std::uint64_t n, const Sweep& s, const RecordBackend& backend) {
    const SweepSettings& st = s.settings;
    std::string about =
        withArguments(translate("SweepText", "Развёртка %1"), {std::to_string(n + 1)});
    // Port 0 stands for no port number, and the part is then left out.
    if (st.port > 0) about += ", Com" + std::to_string(st.port);
    // A sweep read from a dump has ticksMeasured off, so its tick count is not shown here even
    // when the file states one.
    if (st.ticksMeasured)
        about = withArguments(translate("SweepText", "%1, тактов %2"),
                              {about, std::to_string(st.clockCount)});
    // The two edges have whole templates of their own instead of a joined word, since another
    // language may need a different sentence for each.
    if (st.triggerOn)
        about = withArguments(st.triggerEdge == TriggerEdge::Rising
                                  ? translate("SweepText", "%1, синхронизация %2, по фронту")
                                  : translate("SweepText", "%1, синхронизация %2, по спаду"),
                              {about, triggerSourceText(st.triggerSource)});
    // A start of 0 means that the time is not known, as the dump reader gives for a date it cannot
    // read.
    if (st.wallStartNs > 0)
        about = withArguments(translate("SweepText", "%1, начата %2"),
                              {about, localTimeText(st.wallStartNs)});
    if (!backend.description.empty()) about += "; " + backend.description;
    return about;
}

}  // namespace

// The input must be 0 to 3: it indexes kLineNames unchecked. The number shown is one higher, so 0
// gives "1" and DCD.
std::string inputName(int input) {
    return withArguments(translate("SweepText", "Вх. %1 (%2)"),
                         {std::to_string(input + 1), kLineNames[input]});
}

SweepTexts sweepTexts(const CaptureRecord& record, std::uint64_t sweep) {
    const Sweep& s = record.sweep(sweep);
    return sweepTexts(sweep, s, record.backendOf(s), record.timing(sweep));
}

// Fills the lines that hold for any sweep first, then those that need measured intervals. A sweep
// without measured timing returns early, with its pace line left empty.
SweepTexts sweepTexts(std::uint64_t number, const Sweep& sweep, const RecordBackend& backend,
                      const SweepTiming& t) {
    SweepTexts texts;
    const SweepSettings& st = sweep.settings;
    texts.about = aboutText(number, sweep, backend);
    // With what RI's marks mean, since the 8250 sees only one of its edges.
    texts.resolution = resolutionText(st) + "\n" + riCountingText(st);

    texts.scheduling = schedulingNote(st);
    texts.clock = withArguments(translate("SweepText", "Заданный такт: %1"),
                                {t.requestedNs > 0 ? duration(t.requestedNs) : kDash});
    // Without measured intervals there is nothing to average or judge. The line says why instead:
    // a capture by edges has no tick at all, while other sweeps are described as coming from a
    // file.
    if (!t.measured) {
        texts.interval =
            st.kind == SweepKind::Edges
                ? translate("SweepText",
                            "Такта нет: каждый отсчёт — изменение входов в свой момент")
                : translate("SweepText", "Интервалы не измерялись: отсчёты взяты из файла");
        texts.late = withArguments(translate("SweepText", "Опоздавшие такты: %1"), {kDash});
        return texts;
    }
    // Timing can be measured and still hold no interval; a dash then avoids showing a mean of zero
    // as if it were a result.
    texts.interval =
        t.intervals == 0
            ? withArguments(translate("SweepText", "Интервал: %1"), {kDash})
            : withArguments(translate("SweepText", "Интервал: среднее %1, p99 %2, макс. %3"),
                            {duration(t.meanNs), duration(t.p99Ns), duration(t.maxNs)});
    // The merged ticks are worded as a part of the late ones, so the two numbers are not meant to
    // be added up.
    texts.late = withArguments(translate("SweepText", "Опоздавшие такты: %1 (из них слитых: %2)"),
                               {std::to_string(t.lateTicks), std::to_string(t.mergedTicks)});
    // When the timing is not complete, the same verdict is worded as resting on the samples that
    // remain.
    if (t.complete)
        texts.pace = t.asRequested ? translate("SweepText", "Отсчитана с заданным тактом")
                                   : translate("SweepText", "Отсчитана не с заданным тактом");
    else
        texts.pace =
            t.asRequested
                ? translate("SweepText", "Отсчитана с заданным тактом (по оставшимся отсчётам)")
                : translate("SweepText", "Отсчитана не с заданным тактом (по оставшимся отсчётам)");
    return texts;
}

std::string droppedText(const CaptureRecord& record) {
    if (record.dropped() == 0) return {};
    // The number of samples kept is given as the record's capacity, not as its present size.
    return withArguments(
        translate("SweepText", "Старые отсчёты отброшены: %1; хранятся последние %2"),
        {std::to_string(record.dropped()), std::to_string(record.capacity())});
}

// fromNs is worded as a duration, while fromStamp goes out as a bare number in the file's own time
// units, so that the place can be found in the file.
std::string leftOutText(std::size_t shown, std::uint64_t leftOut, std::int64_t fromNs,
                        std::uint64_t fromStamp) {
    return withArguments(translate("SweepText",
                                   "Файл длиннее записи: показаны его первые %1 моментов; не "
                                   "прочитано моментов: %2, с %3 (#%4 в файле)"),
                         {std::to_string(shown), std::to_string(leftOut), duration(fromNs),
                          std::to_string(fromStamp)});
}

// Makes the total and the list per input in one pass. Counts of {2, 0, 0, 1} give a total of 3 and
// a list that names inputs 1 and 4.
std::string glitchText(const std::array<std::size_t, 4>& perInput) {
    std::size_t total = 0;
    std::string per;
    for (std::size_t i = 0; i < perInput.size(); ++i) {
        total += perInput[i];
        if (perInput[i] == 0) continue;
        // The test is on the text so far and not on i, so that a list whose first inputs have no
        // glitches does not begin with a comma.
        if (!per.empty()) per += ", ";
        per += inputName(static_cast<int>(i)) + ": " + std::to_string(perInput[i]);
    }
    if (total == 0) return translate("SweepText", "Сбоев между отсчётами нет");
    return withArguments(translate("SweepText", "Сбои между отсчётами: %1 (%2)"),
                         {std::to_string(total), per});
}

// Words the mode first, then puts it into a template with the counts, and adds the remarks last. A
// mode outside the four cases would leave the first part empty.
std::string edgeStatusText(const LineEventStatus& status) {
    std::string how;
    switch (status.mode) {
        case LineEventMode::Interrupts:
            how = translate("SweepText", "По фронтам: каждое изменение будит драйвер");
            break;
        case LineEventMode::Sampling:
            how = translate("SweepText", "По фронтам: входы опрашиваются");
            break;
        case LineEventMode::Ended:
            how = translate("SweepText", "По фронтам: устройство пропало, запись остановлена");
            break;
        case LineEventMode::Off:
            how = translate("SweepText", "По фронтам: остановлена");
            break;
    }
    // The lost events are mentioned only when there are some, so a capture without losses reads
    // "событий 12" and no more.
    std::string about = status.overflowed > 0
                            ? withArguments(translate("SweepText", "%1; событий %2, потеряно %3"),
                                            {how, std::to_string(status.delivered),
                                             std::to_string(status.overflowed)})
                            : withArguments(translate("SweepText", "%1; событий %2"),
                                            {how, std::to_string(status.delivered)});
    for (const std::string& r : status.remarks) about += "\n" + r;
    return about;
}

}  // namespace kv
