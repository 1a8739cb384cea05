#!/bin/sh
# The program refuses, in its own words and with its exit code, what it cannot honour; the
# toolkit's own options keep working. Usage: command_line_refusals.sh KVILLAR WORKDIR
kvillar=$1
work=$2
failures=0

chmod -R u+w "$work" 2>/dev/null
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
: >a-file
mkdir read-only && chmod 555 read-only
mkdir -p taken/main-window.png

# expect CODE TEXT ARGUMENTS...: exit code CODE and TEXT on the error output.
expect() {
    code=$1
    text=$2
    shift 2
    timeout 30 "$kvillar" "$@" >out.txt 2>err.txt
    got=$?
    if [ "$got" -ne "$code" ] || ! grep -qF -- "$text" err.txt; then
        echo "kvillar $*: exit $got, expected $code with «$text»; it said:"
        cat err.txt
        failures=$((failures + 1))
    fi
}

expect 2 "Параметр --screenshot требует имени папки" --screenshot=
expect 2 "Параметр --screenshot требует имени папки" --screenshot ""
expect 2 "Неизвестный параметр командной строки: «-backend»" -backend sim
expect 2 "Неизвестный параметр командной строки: «--bogus»" --bogus
expect 2 "Неизвестный параметр командной строки: «--bogus»" --backend sim a.vcd --bogus
expect 2 "Можно открыть только один файл записи; лишний: «b.vcd»" --backend sim a.vcd b.vcd
expect 2 "«capture» — команда, она пишется первой" --backend sim capture
# After "--" a word is the file, even one that starts with "-".
expect 2 "Параметр --screenshot и файл записи нельзя задавать вместе" --screenshot shots -- -x.vcd
expect 1 "Не удалось записать снимки окон в папку «a-file/shots»: на этом пути файл, а не папка" \
    --screenshot a-file/shots
expect 1 "Не удалось записать снимки окон в папку «read-only/shots»: нет прав на запись" \
    --screenshot read-only/shots
expect 1 "Не удалось записать снимок «main-window.png» в папку «taken»: с таким именем уже есть папка" \
    --screenshot taken
# The toolkit's options with a value it would abort on (SIGABRT) are refused first.
expect 2 "Параметр -platform ожидает имя графической платформы" -platform = --backend sim
expect 2 "Параметр -platform ожидает имя графической платформы" -platform "" --backend sim
expect 2 "а не «nosuch»" -platform nosuch --backend sim
# A toolkit that cannot start at all (no display) says so in the program's words, status 1.
expect 1 "Не удалось открыть окна: графическая платформа «xcb» не запустилась" \
    -platform xcb -display :987 --backend sim
if grep -q "qt.qpa\|Aborted\|This application failed" err.txt; then
    echo "the toolkit's own text reached the user:"; cat err.txt; failures=$((failures + 1))
fi
# A value of 100,000 characters is not echoed whole.
long=$(head -c 100000 /dev/zero | tr '\0' x)
expect 2 "«xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx…»" --backend "$long"
[ "$(wc -c <err.txt)" -lt 2000 ] || { echo "a long value echoed whole"; failures=$((failures + 1)); }
expect 0 "" -platform offscreen -reverse --screenshot shots
[ -s shots/about-window.png ] || { echo "no pictures with the toolkit's options"; failures=$((failures + 1)); }

chmod -R u+w "$work"
exit "$failures"
