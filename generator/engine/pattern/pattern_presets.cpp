#include "generator/engine/pattern/pattern_presets.h"

#include "core/translate.h"

namespace kv {

// A set bit asserts its line: on an RS-232 port the line goes positive, on a logic-level USB
// adapter its DTR# or RTS# pin goes low. The boards' reset circuits are drawn for that.
const std::vector<PatternPreset>& patternPresets() {
    static const std::vector<PatternPreset> presets{
        {"reset", KV_TRANSLATE_NOOP("PatternPresets", "Импульс сброса на DTR, 100 мс"),
         "DTR=1 RTS=0 100; DTR=0 RTS=0 100", Playback::Once},
        // The auto-reset capacitor on DTR turns the moment DTR is asserted into a short low
        // pulse on RESET; the boot loader then listens for a short while.
        {"arduino", KV_TRANSLATE_NOOP("PatternPresets", "Arduino: сброс в загрузчик"),
         "DTR=0 RTS=0 250; DTR=1 RTS=1 50", Playback::Once},
        // Boards with the two-transistor circuit: RTS drives EN, DTR drives GPIO0. The chip is
        // held in reset, then released with GPIO0 low so that it starts its serial boot loader;
        // asserting both lines at once would leave EN and GPIO0 high, so each step changes
        // them together in one write.
        {"esp32-boot", KV_TRANSLATE_NOOP("PatternPresets", "ESP32/ESP8266: вход в загрузчик"),
         "DTR=0 RTS=1 100; DTR=1 RTS=0 50; DTR=0 RTS=0 100", Playback::Once},
        {"esp32-reset", KV_TRANSLATE_NOOP("PatternPresets", "ESP32/ESP8266: перезапуск программы"),
         "DTR=0 RTS=1 100; DTR=0 RTS=0 100", Playback::Once},
        {"antiphase", KV_TRANSLATE_NOOP("PatternPresets", "DTR и RTS в противофазе, 50 Гц"),
         "DTR=1 RTS=0 10; DTR=0 RTS=1 10", Playback::Repeat},
    };
    return presets;
}

const PatternPreset* findPatternPreset(std::string_view name) {
    for (const PatternPreset& preset : patternPresets())
        if (preset.name == name) return &preset;
    return nullptr;
}

const PatternPreset* findPatternPresetTitled(std::string_view title) {
    for (const PatternPreset& preset : patternPresets())
        if (preset.title == title) return &preset;
    return nullptr;
}

}  // namespace kv
