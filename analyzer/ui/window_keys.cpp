/*
 * Holds the table of keys that work in the program's windows, for the help, and turns lists of key
 * combinations into readable text. windowKeys() hands out the table, which buildWindowKeys() makes
 * on the first call and again after a change of language. Descriptions stay in the source
 * language, marked for translation, so whoever shows them has to translate them in the
 * "kv::HelpWindow" context. The Alt mnemonics are different: their letters are taken from
 * translated captions while the table is being built, which is why it can go stale. keysText() is
 * independent of the table and formats whatever list it is given.
 */
#include "analyzer/ui/window_keys.h"

#include <QCoreApplication>
#include <QStringList>

namespace kv {

namespace {

// Kept as the flags type, so they can be combined, compared and used as masks without casts.
constexpr Qt::KeyboardModifiers kNone = Qt::NoModifier;
constexpr Qt::KeyboardModifiers kShift = Qt::ShiftModifier;
constexpr Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers kAlt = Qt::AltModifier;

// Takes the key first, the other way round from QKeyCombination, so that the modifiers can be left
// out in the table.
QKeyCombination key(Qt::Key k, Qt::KeyboardModifiers modifiers = kNone) {
    return QKeyCombination(modifiers, k);
}

// A mnemonic: Alt and the underlined letter of a caption of the pattern editor, as the program's
// language writes it (Qt's key code is the capital's).
QKeyCombination alt(const char* caption) {
    // The caption must be spelled exactly as the pattern editor's source text: translate() returns
    // an unknown text unchanged, and the letter would then be that of the source language.
    const QString shown = QCoreApplication::translate("kv::PatternWindow", caption);
    const qsizetype amp = shown.indexOf(QLatin1Char('&'));
    // For "У&брать шаг" left untranslated, the '&' is at index 1 and the letter after it is "б",
    // giving Alt+Б. Without an '&', or with one as the last character, the letter is null and the
    // key code 0.
    const QChar letter = amp >= 0 && amp + 1 < shown.size() ? shown.at(amp + 1).toUpper() : QChar();
    return QKeyCombination(kAlt, static_cast<Qt::Key>(letter.unicode()));
}

// Two keys under the same modifiers, which keysText() writes as one group: Left and Right with
// Ctrl and Shift become "Ctrl+Shift+←/→".
std::vector<QKeyCombination> both(Qt::Key a, Qt::Key b, Qt::KeyboardModifiers modifiers = kNone) {
    return {key(a, modifiers), key(b, modifiers)};
}

// This and the two constants below are initialised before main() runs, when no translation is
// loaded yet. Nothing here may use alt(), whose letter depends on the language.
const std::vector<QKeyCombination> kArrows = {key(Qt::Key_Left), key(Qt::Key_Right),
                                              key(Qt::Key_Up), key(Qt::Key_Down)};
// The modifiers differ, so this pair is written as two groups: "Tab, Shift+Tab".
const std::vector<QKeyCombination> kTab = {key(Qt::Key_Tab), key(Qt::Key_Tab, kShift)};

// The description is only marked here, not translated, so it can be shared by several windows and
// survives a change of language.
const KeyUse kCloseWithEscape = {{key(Qt::Key_Escape)},
                                 QT_TRANSLATE_NOOP("kv::HelpWindow", "закрыть окно")};

// Keys whose code is not a printable character need a case here; the rest are handled after the
// switch.
QString keyName(Qt::Key k) {
    switch (k) {
        case Qt::Key_Left:
            return QStringLiteral("←");
        case Qt::Key_Right:
            return QStringLiteral("→");
        case Qt::Key_Up:
            return QStringLiteral("↑");
        case Qt::Key_Down:
            return QStringLiteral("↓");
        case Qt::Key_PageUp:
            return QStringLiteral("PgUp");
        case Qt::Key_PageDown:
            return QStringLiteral("PgDn");
        case Qt::Key_Home:
            return QStringLiteral("Home");
        case Qt::Key_End:
            return QStringLiteral("End");
        case Qt::Key_Escape:
            return QStringLiteral("Esc");
        case Qt::Key_Tab:
            return QStringLiteral("Tab");
        case Qt::Key_Space:
            // Named in words because the character itself would be invisible, and translated here
            // since the result goes straight into the shown text.
            return QCoreApplication::translate("kv::HelpWindow", "Пробел");
        // Qt tells the main Enter key (Key_Return) from the keypad's (Key_Enter); the reader sees
        // one name for both.
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return QStringLiteral("Enter");
        case Qt::Key_Alt:
            return QStringLiteral("Alt");
        default:
            break;
    }
    // The codes of the function keys are consecutive, so the distance from F1 gives the number:
    // for Key_F2 it is 1 + 1 = 2, hence "F2".
    if (k >= Qt::Key_F1 && k <= Qt::Key_F35) return QStringLiteral("F%1").arg(k - Qt::Key_F1 + 1);
    // For a printable key Qt's code is its Unicode character, so Key_O gives "O" and a Cyrillic
    // mnemonic its capital letter. The cast keeps 16 bits, and Qt's special keys lie above that:
    // one added to the table without a case in the switch would come out as a meaningless
    // character.
    return QString(QChar(static_cast<char16_t>(k)));
}

// The order is fixed whatever way the flags were combined. Each name brings its own "+", so the
// key name can follow directly, and no modifiers give an empty text. Modifiers other than these
// three are left out.
QString modifiersText(Qt::KeyboardModifiers modifiers) {
    QString text;
    if (modifiers & kCtrl) text += QStringLiteral("Ctrl+");
    if (modifiers & kShift) text += QStringLiteral("Shift+");
    if (modifiers & kAlt) text += QStringLiteral("Alt+");
    return text;
}

}  // namespace

// Joins neighbouring keys with equal modifiers into one group, the modifiers written once: Alt+Ш
// and Alt+У become "Alt+Ш/У". Only neighbours are joined, so the order of the list decides the
// grouping. An empty list gives an empty text.
QString keysText(const std::vector<QKeyCombination>& keys) {
    QStringList groups;
    // The index is advanced by the inner loop alone. That loop takes at least one key, as keys[i]
    // matches its own modifiers, so the outer loop always ends.
    for (std::size_t i = 0; i < keys.size();) {
        const Qt::KeyboardModifiers modifiers = keys[i].keyboardModifiers();
        QStringList names;
        for (; i < keys.size() && keys[i].keyboardModifiers() == modifiers; ++i)
            names << keyName(keys[i].key());
        groups << modifiersText(modifiers) + names.join(QLatin1Char('/'));
    }
    return groups.join(QStringLiteral(", "));
}

namespace {

// One entry per window: its title, its object name and its key uses, in the order listed. The
// first entry has an empty object name because its keys hold for all windows. A use may end with
// the name of the control that must have the focus, such as "RecordLanes". The texts have to stay
// literals inside QT_TRANSLATE_NOOP for the translation tools to find them. Captions given to
// alt() are marked in the "kv::PatternWindow" context instead, where alt() looks them up.
std::vector<WindowKeys> buildWindowKeys() {
    return {
        {QT_TRANSLATE_NOOP("kv::HelpWindow", "Все окна"),
         "",
         {
             {{key(Qt::Key_F1)},
              QT_TRANSLATE_NOOP("kv::HelpWindow", "справка по окну, в котором нажата клавиша")},
             {kTab,
              QT_TRANSLATE_NOOP("kv::HelpWindow", "к следующему и предыдущему элементу окна")},
             {{key(Qt::Key_Space)},
              QT_TRANSLATE_NOOP("kv::HelpWindow",
                                "нажать кнопку или переключить флажок, на котором фокус")},
             {kArrows,
              QT_TRANSLATE_NOOP(
                  "kv::HelpWindow",
                  "в группе кнопок, из которых нажата одна: к соседней кнопке, ничего не нажимая")},
         }},
        {QT_TRANSLATE_NOOP("kv::HelpWindow", "Квиллар"),
         "Form1",
         {
             {kTab, QT_TRANSLATE_NOOP("kv::HelpWindow",
                                      "«Вкл. светодиоды», «Вкл. синхрониз.», кнопки пуска")},
             {kArrows, QT_TRANSLATE_NOOP("kv::HelpWindow",
                                         "кнопки «Непрерывно», «Однократно», «Стоп»: к соседней")},
             {{key(Qt::Key_Space)},
              QT_TRANSLATE_NOOP("kv::HelpWindow", "нажать кнопку пуска, переключить флажок")},
             {{key(Qt::Key_Alt)},
              QT_TRANSLATE_NOOP(
                  "kv::HelpWindow",
                  "меню; ←/→ — по пунктам, ↓ или Enter — открыть (меню «?» показывает и окно "
                  "«О программе»)")},
             {{key(Qt::Key_O, kCtrl)}, QT_TRANSLATE_NOOP("kv::HelpWindow", "Открыть запись…")},
             {{key(Qt::Key_S, kCtrl)}, QT_TRANSLATE_NOOP("kv::HelpWindow", "Сохранить запись…")},
             {{key(Qt::Key_F1)}, QT_TRANSLATE_NOOP("kv::HelpWindow", "Справка")},
         }},
        {QT_TRANSLATE_NOOP("kv::HelpWindow", "Развертка"),
         "Form2",
         {
             {kTab, QT_TRANSLATE_NOOP("kv::HelpWindow",
                                      "такт анализа, число тактов, «Применить», период анализа")},
             {{key(Qt::Key_Return)}, QT_TRANSLATE_NOOP("kv::HelpWindow", "«Применить»")},
             kCloseWithEscape,
         }},
        {QT_TRANSLATE_NOOP("kv::HelpWindow", "Синхронизация"),
         "Form4",
         {
             {kTab,
              QT_TRANSLATE_NOOP("kv::HelpWindow", "от источника к фронту или спаду и обратно")},
             {kArrows, QT_TRANSLATE_NOOP("kv::HelpWindow", "к соседней кнопке группы")},
             {{key(Qt::Key_Space)}, QT_TRANSLATE_NOOP("kv::HelpWindow", "выбрать кнопку в фокусе")},
             kCloseWithEscape,
         }},
        {QT_TRANSLATE_NOOP("kv::HelpWindow", "Режимы выходных линий"),
         "Form3",
         {
             {kTab, QT_TRANSLATE_NOOP("kv::HelpWindow",
                                      "форма, разряды делителя, режимы выхода 1, размер и период "
                                      "пачки, ВЫХ. 2, ВЫХ. 3")},
             {both(Qt::Key_Up, Qt::Key_Down),
              QT_TRANSLATE_NOOP("kv::HelpWindow", "разряд делителя: больше, меньше"), "UpDown5"},
             {kArrows, QT_TRANSLATE_NOOP("kv::HelpWindow", "в группе кнопок: к соседней")},
             {{key(Qt::Key_Space)}, QT_TRANSLATE_NOOP("kv::HelpWindow", "нажать кнопку в фокусе")},
             kCloseWithEscape,
         }},
        {QT_TRANSLATE_NOOP("kv::HelpWindow", "Произвольный сигнал на DTR и RTS"),
         "PatternWindow",
         {
             {{alt(QT_TRANSLATE_NOOP("kv::PatternWindow", "&Шаблон:")),
               alt(QT_TRANSLATE_NOOP("kv::PatternWindow", "&Удалить"))},
              QT_TRANSLATE_NOOP("kv::HelpWindow", "список шаблонов; удалить сохранённый шаблон")},
             {{alt(QT_TRANSLATE_NOOP("kv::PatternWindow", "&Добавить шаг")),
               alt(QT_TRANSLATE_NOOP("kv::PatternWindow", "У&брать шаг"))},
              QT_TRANSLATE_NOOP("kv::HelpWindow",
                                "добавить шаг после выбранного; убрать выбранный шаг")},
             {{alt(QT_TRANSLATE_NOOP("kv::PatternWindow", "&Текст:"))},
              QT_TRANSLATE_NOOP("kv::HelpWindow", "текст шаблона")},
             {{alt(QT_TRANSLATE_NOOP("kv::PatternWindow", "&Имя:")),
               alt(QT_TRANSLATE_NOOP("kv::PatternWindow", "Со&хранить"))},
              QT_TRANSLATE_NOOP("kv::HelpWindow", "имя шаблона; сохранить под этим именем")},
             {{alt(QT_TRANSLATE_NOOP("kv::PatternWindow", "П&овторять"))},
              QT_TRANSLATE_NOOP("kv::HelpWindow", "«Повторять»")},
             {{alt(QT_TRANSLATE_NOOP("kv::PatternWindow", "&Пуск")),
               alt(QT_TRANSLATE_NOOP("kv::PatternWindow", "&Стоп"))},
              QT_TRANSLATE_NOOP("kv::HelpWindow", "«Пуск»; «Стоп»")},
             {kArrows, QT_TRANSLATE_NOOP("kv::HelpWindow", "таблица шагов: от ячейки к ячейке")},
             {{key(Qt::Key_Space)},
              QT_TRANSLATE_NOOP("kv::HelpWindow",
                                "таблица шагов: переключить уровень DTR или RTS")},
             {{key(Qt::Key_F2)},
              QT_TRANSLATE_NOOP("kv::HelpWindow",
                                "таблица шагов: изменить длительность (или просто набрать число)")},
             {{key(Qt::Key_Return), key(Qt::Key_Escape)},
              QT_TRANSLATE_NOOP("kv::HelpWindow", "закончить изменение; отменить его")},
             kCloseWithEscape,
         }},
        {QT_TRANSLATE_NOOP("kv::HelpWindow", "Запись"),
         "RecordWindow",
         {
             {kTab,
              QT_TRANSLATE_NOOP("kv::HelpWindow", "кнопки, дорожки, прокрутка, таблица измерений")},
             {both(Qt::Key_Left, Qt::Key_Right),
              QT_TRANSLATE_NOOP("kv::HelpWindow", "дорожки: сдвиг на восьмую часть ширины"),
              "RecordLanes"},
             {both(Qt::Key_PageUp, Qt::Key_PageDown),
              QT_TRANSLATE_NOOP("kv::HelpWindow", "дорожки: сдвиг на ширину"), "RecordLanes"},
             {{key(Qt::Key_Home)},
              QT_TRANSLATE_NOOP("kv::HelpWindow", "дорожки: к началу записи"),
              "RecordLanes"},
             {{key(Qt::Key_End)},
              QT_TRANSLATE_NOOP("kv::HelpWindow", "дорожки: к новым отсчётам и «Следить»"),
              "RecordLanes"},
             {both(Qt::Key_Plus, Qt::Key_Equal),
              QT_TRANSLATE_NOOP("kv::HelpWindow", "дорожки: крупнее"), "RecordLanes"},
             {both(Qt::Key_Minus, Qt::Key_Underscore),
              QT_TRANSLATE_NOOP("kv::HelpWindow", "дорожки: мельче"), "RecordLanes"},
             {{key(Qt::Key_0)},
              QT_TRANSLATE_NOOP("kv::HelpWindow", "дорожки: вписать запись"),
              "RecordLanes"},
             {both(Qt::Key_1, Qt::Key_2),
              QT_TRANSLATE_NOOP("kv::HelpWindow", "выбрать курсор t1 или t2"), "RecordLanes"},
             {both(Qt::Key_Left, Qt::Key_Right, kShift),
              QT_TRANSLATE_NOOP("kv::HelpWindow", "курсор на пиксель"), "RecordLanes"},
             {both(Qt::Key_Left, Qt::Key_Right, kCtrl | kShift),
              QT_TRANSLATE_NOOP("kv::HelpWindow", "курсор на 10 пикселей"), "RecordLanes"},
             {both(Qt::Key_Left, Qt::Key_Right, kCtrl),
              QT_TRANSLATE_NOOP("kv::HelpWindow", "курсор к ближайшему изменению входа"),
              "RecordLanes"},
             {{key(Qt::Key_Escape)},
              QT_TRANSLATE_NOOP("kv::HelpWindow", "убрать курсоры"),
              "RecordLanes"},
             {{key(Qt::Key_Left), key(Qt::Key_Right), key(Qt::Key_PageUp), key(Qt::Key_PageDown)},
              QT_TRANSLATE_NOOP("kv::HelpWindow", "прокрутка: сдвиг по времени"),
              "TimeScroll"},
             {kArrows,
              QT_TRANSLATE_NOOP("kv::HelpWindow", "таблица измерений: от ячейки к ячейке")},
             {{key(Qt::Key_O, kCtrl)}, QT_TRANSLATE_NOOP("kv::HelpWindow", "Открыть запись…")},
             {{key(Qt::Key_S, kCtrl)}, QT_TRANSLATE_NOOP("kv::HelpWindow", "Сохранить запись…")},
         }},
        {QT_TRANSLATE_NOOP("kv::HelpWindow", "Проверка портов"),
         "PortsWindow",
         {
             {kTab, QT_TRANSLATE_NOOP("kv::HelpWindow", "отчёт, «Проверить снова», «Закрыть»")},
             {{key(Qt::Key_Return)}, QT_TRANSLATE_NOOP("kv::HelpWindow", "«Закрыть»")},
             kCloseWithEscape,
         }},
        {QT_TRANSLATE_NOOP("kv::HelpWindow", "О программе"),
         "About",
         {
             {{key(Qt::Key_Return), key(Qt::Key_Space)}, "OK"},
             kCloseWithEscape,
         }},
        {QT_TRANSLATE_NOOP("kv::HelpWindow", "Справка"),
         "HelpWindow",
         {
             {both(Qt::Key_Up, Qt::Key_Down),
              QT_TRANSLATE_NOOP("kv::HelpWindow", "список окон: выбрать окно"), "SectionList"},
             {kTab, QT_TRANSLATE_NOOP("kv::HelpWindow", "список окон, клавиши окна, «Закрыть»")},
             kCloseWithEscape,
         }},
    };
}

}  // namespace

// The returned reference stays good, but a rebuild replaces the elements, so pointers or iterators
// into the table must not be kept across a change of language. The rebuild takes no lock; calls
// belong on one thread.
const std::vector<WindowKeys>& windowKeys() {
    // Built again when the language has changed, which the mnemonics follow.
    static std::vector<WindowKeys> windows;
    static QString builtFor;
    // One translated caption stands for the whole language: a switch is noticed when this text
    // changes, so its translations have to differ between languages.
    const QString language = QCoreApplication::translate("kv::PatternWindow", "&Шаблон:");
    // The test for an empty table makes the first call build it, whatever the caption reads.
    if (windows.empty() || language != builtFor) {
        windows = buildWindowKeys();
        // Set after the table is built: if building throws, the old text stays and the next call
        // tries again.
        builtFor = language;
    }
    return windows;
}

}  // namespace kv
