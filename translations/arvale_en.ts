<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>MainWindow</name>
    <message numerus="yes">
        <source>Wake %n ticked computer(s)?</source>
        <translation>
            <numerusform>Wake %n ticked computer?</numerusform>
            <numerusform>Wake %n ticked computers?</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Wake-up sent to %n computer(s)!</source>
        <translation>
            <numerusform>Wake-up sent to %n computer!</numerusform>
            <numerusform>Wake-up sent to %n computers!</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>PacketListener</name>
    <message numerus="yes">
        <source>%n datagram(s) lost to port %1</source>
        <translation>
            <numerusform>%n datagram lost to port %1</numerusform>
            <numerusform>%n datagrams lost to port %1</numerusform>
        </translation>
    </message>
</context>
</TS>
