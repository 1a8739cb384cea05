<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ru">
<context>
    <name>OptionParser</name>
    <message>
        <source>Параметр --lang ожидает ru или en, а не «%1»</source>
        <translation>--lang takes ru or en, not “%1”</translation>
    </message>
</context>
</TS>
