<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>MainMenu</name>
    <message>
        <source>Center</source>
        <comment>noun</comment>
        <translation>Mitte</translation>
    </message>
    <message>
        <source>Center</source>
        <comment>verb</comment>
        <translation>Zentrieren</translation>
    </message>
    <message>
        <source>  Page List</source>
        <translation>  Seitenliste</translation>
    </message>
    <message>
        <source>	Left to Right</source>
        <translation>	Links nach rechts</translation>
    </message>
    <message>
        <source>Zoom In</source>
        <translation>Vergrößern</translation>
    </message>
</context>
<context>
    <name>Localizable</name>
    <message>
        <source>Failed to open document.</source>
        <translation>Das Dokument konnte nicht geöffnet werden.</translation>
    </message>
</context>
</TS>
