#include "analyzer/ui/window_keys.h"

#include <QStringList>

namespace kv {

namespace {

constexpr Qt::KeyboardModifiers kNone = Qt::NoModifier;
constexpr Qt::KeyboardModifiers kShift = Qt::ShiftModifier;
constexpr Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers kAlt = Qt::AltModifier;

QKeyCombination key(Qt::Key k, Qt::KeyboardModifiers modifiers = kNone) {
    return QKeyCombination(modifiers, k);
}

// A mnemonic: Alt and the underlined letter of a caption (Qt's key code is the capital's).
QKeyCombination alt(char16_t letter) {
    return QKeyCombination(kAlt, static_cast<Qt::Key>(letter));
}

std::vector<QKeyCombination> both(Qt::Key a, Qt::Key b, Qt::KeyboardModifiers modifiers = kNone) {
    return {key(a, modifiers), key(b, modifiers)};
}

const std::vector<QKeyCombination> kArrows = {key(Qt::Key_Left), key(Qt::Key_Right),
                                              key(Qt::Key_Up), key(Qt::Key_Down)};
const std::vector<QKeyCombination> kTab = {key(Qt::Key_Tab), key(Qt::Key_Tab, kShift)};

const KeyUse kCloseWithEscape = {{key(Qt::Key_Escape)}, "закрыть окно"};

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
            return QStringLiteral("Пробел");
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return QStringLiteral("Enter");
        case Qt::Key_Alt:
            return QStringLiteral("Alt");
        default:
            break;
    }
    if (k >= Qt::Key_F1 && k <= Qt::Key_F35) return QStringLiteral("F%1").arg(k - Qt::Key_F1 + 1);
    return QString(QChar(static_cast<char16_t>(k)));
}

QString modifiersText(Qt::KeyboardModifiers modifiers) {
    QString text;
    if (modifiers & kCtrl) text += QStringLiteral("Ctrl+");
    if (modifiers & kShift) text += QStringLiteral("Shift+");
    if (modifiers & kAlt) text += QStringLiteral("Alt+");
    return text;
}

}  // namespace

QString keysText(const std::vector<QKeyCombination>& keys) {
    QStringList groups;
    for (std::size_t i = 0; i < keys.size();) {
        const Qt::KeyboardModifiers modifiers = keys[i].keyboardModifiers();
        QStringList names;
        for (; i < keys.size() && keys[i].keyboardModifiers() == modifiers; ++i)
            names << keyName(keys[i].key());
        groups << modifiersText(modifiers) + names.join(QLatin1Char('/'));
    }
    return groups.join(QStringLiteral(", "));
}

const std::vector<WindowKeys>& windowKeys() {
    static const std::vector<WindowKeys> windows = {
        {"Все окна",
         "",
         {
             {{key(Qt::Key_F1)}, "справка по окну, в котором нажата клавиша"},
             {kTab, "к следующему и предыдущему элементу окна"},
             {{key(Qt::Key_Space)}, "нажать кнопку или переключить флажок, на котором фокус"},
             {kArrows,
              "в группе кнопок, из которых нажата одна: к соседней кнопке, ничего не нажимая"},
         }},
        {"Квиллар",
         "Form1",
         {
             {kTab, "«Вкл. светодиоды», «Вкл. синхрониз.», кнопки пуска"},
             {kArrows, "кнопки «Непрерывно», «Однократно», «Стоп»: к соседней"},
             {{key(Qt::Key_Space)}, "нажать кнопку пуска, переключить флажок"},
             {{key(Qt::Key_Alt)},
              "меню; ←/→ — по пунктам, ↓ или Enter — открыть (меню «?» показывает и окно "
              "«О программе»)"},
             {{key(Qt::Key_O, kCtrl)}, "Открыть запись…"},
             {{key(Qt::Key_S, kCtrl)}, "Сохранить запись…"},
             {{key(Qt::Key_F1)}, "Справка"},
         }},
        {"Развертка",
         "Form2",
         {
             {kTab, "такт анализа, число тактов, «Применить», период анализа"},
             {{key(Qt::Key_Return)}, "«Применить»"},
             kCloseWithEscape,
         }},
        {"Синхронизация",
         "Form4",
         {
             {kTab, "от источника к фронту или спаду и обратно"},
             {kArrows, "к соседней кнопке группы"},
             {{key(Qt::Key_Space)}, "выбрать кнопку в фокусе"},
             kCloseWithEscape,
         }},
        {"Режимы выходных линий",
         "Form3",
         {
             {kTab,
              "форма, разряды делителя, режимы выхода 1, размер и период пачки, ВЫХ. 2, ВЫХ. 3"},
             {both(Qt::Key_Up, Qt::Key_Down), "разряд делителя: больше, меньше", "UpDown5"},
             {kArrows, "в группе кнопок: к соседней"},
             {{key(Qt::Key_Space)}, "нажать кнопку в фокусе"},
             kCloseWithEscape,
         }},
        {"Произвольный сигнал на DTR и RTS",
         "PatternWindow",
         {
             {{alt(u'Ш'), alt(u'У')}, "список шаблонов; удалить сохранённый шаблон"},
             {{alt(u'Д'), alt(u'Б')}, "добавить шаг после выбранного; убрать выбранный шаг"},
             {{alt(u'Т')}, "текст шаблона"},
             {{alt(u'И'), alt(u'Х')}, "имя шаблона; сохранить под этим именем"},
             {{alt(u'О')}, "«Повторять»"},
             {{alt(u'П'), alt(u'С')}, "«Пуск»; «Стоп»"},
             {kArrows, "таблица шагов: от ячейки к ячейке"},
             {{key(Qt::Key_Space)}, "таблица шагов: переключить уровень DTR или RTS"},
             {{key(Qt::Key_F2)}, "таблица шагов: изменить длительность (или просто набрать число)"},
             {{key(Qt::Key_Return), key(Qt::Key_Escape)}, "закончить изменение; отменить его"},
             kCloseWithEscape,
         }},
        {"Запись",
         "RecordWindow",
         {
             {kTab, "кнопки, дорожки, прокрутка, таблица измерений"},
             {both(Qt::Key_Left, Qt::Key_Right), "дорожки: сдвиг на восьмую часть ширины",
              "RecordLanes"},
             {both(Qt::Key_PageUp, Qt::Key_PageDown), "дорожки: сдвиг на ширину", "RecordLanes"},
             {{key(Qt::Key_Home)}, "дорожки: к началу записи", "RecordLanes"},
             {{key(Qt::Key_End)}, "дорожки: к новым отсчётам и «Следить»", "RecordLanes"},
             {both(Qt::Key_Plus, Qt::Key_Equal), "дорожки: крупнее", "RecordLanes"},
             {both(Qt::Key_Minus, Qt::Key_Underscore), "дорожки: мельче", "RecordLanes"},
             {{key(Qt::Key_0)}, "дорожки: вписать запись", "RecordLanes"},
             {both(Qt::Key_1, Qt::Key_2), "выбрать курсор t1 или t2", "RecordLanes"},
             {both(Qt::Key_Left, Qt::Key_Right, kShift), "курсор на пиксель", "RecordLanes"},
             {both(Qt::Key_Left, Qt::Key_Right, kCtrl | kShift), "курсор на 10 пикселей",
              "RecordLanes"},
             {both(Qt::Key_Left, Qt::Key_Right, kCtrl), "курсор к ближайшему изменению входа",
              "RecordLanes"},
             {{key(Qt::Key_Escape)}, "убрать курсоры", "RecordLanes"},
             {{key(Qt::Key_Left), key(Qt::Key_Right), key(Qt::Key_PageUp), key(Qt::Key_PageDown)},
              "прокрутка: сдвиг по времени",
              "TimeScroll"},
             {kArrows, "таблица измерений: от ячейки к ячейке"},
             {{key(Qt::Key_O, kCtrl)}, "Открыть запись…"},
             {{key(Qt::Key_S, kCtrl)}, "Сохранить запись…"},
         }},
        {"Проверка портов",
         "PortsWindow",
         {
             {kTab, "отчёт, «Проверить снова», «Закрыть»"},
             {{key(Qt::Key_Return)}, "«Закрыть»"},
             kCloseWithEscape,
         }},
        {"О программе",
         "About",
         {
             {{key(Qt::Key_Return), key(Qt::Key_Space)}, "OK"},
             kCloseWithEscape,
         }},
        {"Справка",
         "HelpWindow",
         {
             {both(Qt::Key_Up, Qt::Key_Down), "список окон: выбрать окно", "SectionList"},
             {kTab, "список окон, клавиши окна, «Закрыть»"},
             kCloseWithEscape,
         }},
    };
    return windows;
}

}  // namespace kv
