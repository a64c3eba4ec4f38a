<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_TW">
<context>
    <name>AppInfo</name>
    <message>
        <source>Ver:</source>
        <translation>Ver:</translation>
    </message>
</context>
<context>
    <name>ExecutablePath</name>
    <message>
        <source>Unable to find the program&apos;s own path: %1</source>
        <translation>Unable to find the program&apos;s own path: %1</translation>
    </message>
</context>
<context>
    <name>Headless</name>
    <message>
        <source>cannot open display &quot;%1&quot;: running without a window</source>
        <translation>cannot open display &quot;%1&quot;: running without a window</translation>
    </message>
</context>
<context>
    <name>HelpText</name>
    <message>
        <source>Arvale wakes computers over the network: it sends each one a
Wake-on-LAN magic packet.

Usage:
Arvale {[0123456789AA] [..]} [/WAKEUP] [/EXIT]

  0123456789AA   the MAC address of a network card to wake;
                 give as many as you like.
  /WAKEUP        wake the computers ticked in the list.
  /EXIT          end the program when done.

Three ways to use it:
1. In the window: Arvale
  Type the MAC address of each network card and add it to
  the list, tick the computers to wake and press the
  &quot;Wake Ticked&quot; button.

2. The list from a script: Arvale /WAKEUP /EXIT
  Wakes the computers ticked in the window&apos;s list, then
  ends.

3. Addresses from a script:
  Arvale 0123456789AA 0123456789AB /EXIT
  Wakes the computers whose MAC addresses are given, then
  ends.</source>
        <translation>本程式為利用網路傳送 MagicPacket 封包，以達到喚醒電腦
開機之工具程式。

執行方式：
Arvale.exe {[0123456789AA] [..]} [/WAKEUP] [/EXIT] 

說明： 0123456789AA     可複數個卡號。
       /WAKEUP 	        批次環境檔喚醒。
       /EXIT            執行完後結束程式。
       /HELP            顯示說明檔。

常用喚醒方式如下：
一、互動方式：  Arvale.exe    
  執行本程式，直接輸入並新增多個網卡卡號，並勾選欲喚醒
  的卡號，按下選取喚醒按鈕，即可喚醒指定卡號的電腦。

二、設定批次方式： Arvale.exe /WAKEUP
  執行本程式時，加上 /WACKUP 指令參數，以環境檔設定的
  卡號被喚醒。

三、卡號批次方式：
  執行本程式時，加上多個卡號當作參數，即可喚醒指定卡號
  的電腦。</translation>
    </message>
</context>
<context>
    <name>HelpWindow</name>
    <message>
        <source>Help</source>
        <translation>說明</translation>
    </message>
    <message>
        <source>Using Arvale</source>
        <translation>Arvale操作說明</translation>
    </message>
</context>
<context>
    <name>ListCommand</name>
    <message>
        <source>no MAC address</source>
        <translation>no MAC address</translation>
    </message>
    <message>
        <source>invalid MAC address &quot;%1&quot;</source>
        <translation>invalid MAC address &quot;%1&quot;</translation>
    </message>
    <message>
        <source>invalid check mark &quot;%1&quot; (0 or 1)</source>
        <translation>invalid check mark &quot;%1&quot; (0 or 1)</translation>
    </message>
    <message>
        <source>more fields than the header names</source>
        <translation>more fields than the header names</translation>
    </message>
    <message>
        <source>a quoted field is not closed where it should be</source>
        <translation>a quoted field is not closed where it should be</translation>
    </message>
    <message>
        <source>line break in the %1 field</source>
        <translation>line break in the %1 field</translation>
    </message>
    <message>
        <source>the name &quot;%1&quot; cannot be written in the system&apos;s code page</source>
        <translation>the name &quot;%1&quot; cannot be written in the system&apos;s code page</translation>
    </message>
    <message>
        <source>line %1: %2
</source>
        <translation>line %1: %2
</translation>
    </message>
    <message>
        <source>%1 added, %2 skipped (already in the list), %3 not valid
</source>
        <translation>%1 added, %2 skipped (already in the list), %3 not valid
</translation>
    </message>
    <message>
        <source>%1 added, %2 skipped (already in the list)
</source>
        <translation>%1 added, %2 skipped (already in the list)
</translation>
    </message>
    <message>
        <source>entry %1 left out: %2
</source>
        <translation>entry %1 left out: %2
</translation>
    </message>
    <message>
        <source>%1 exported
</source>
        <translation>%1 exported
</translation>
    </message>
    <message>
        <source>the %1 field is longer than 2047 bytes</source>
        <translation>the %1 field is longer than 2047 bytes</translation>
    </message>
    <message>
        <source>invalid host &quot;%1&quot; (an address, a host name or *)</source>
        <translation>invalid host &quot;%1&quot; (an address, a host name or *)</translation>
    </message>
    <message>
        <source>invalid port &quot;%1&quot; (1 to 65535)</source>
        <translation>invalid port &quot;%1&quot; (1 to 65535)</translation>
    </message>
    <message>
        <source>invalid SecureOn password (12 hexadecimal digits or a dotted quad)</source>
        <translation>invalid SecureOn password (12 hexadecimal digits or a dotted quad)</translation>
    </message>
    <message>
        <source>invalid IP address &quot;%1&quot; (an address or a host name)</source>
        <translation>invalid IP address &quot;%1&quot; (an address or a host name)</translation>
    </message>
    <message>
        <source>not a lease (expiry, MAC, IP address, name and client id)</source>
        <translation>not a lease (expiry, MAC, IP address, name and client id)</translation>
    </message>
    <message>
        <source>the declaration has no closing brace</source>
        <translation>the declaration has no closing brace</translation>
    </message>
    <message>
        <source>%1 takes one file, %2 given: write %3</source>
        <translation>%1 takes one file, %2 given: write %3</translation>
    </message>
    <message>
        <source>Unable to read standard input: %1</source>
        <translation>Unable to read standard input: %1</translation>
    </message>
    <message>
        <source>entry %1 left out: %2</source>
        <translation>entry %1 left out: %2</translation>
    </message>
</context>
<context>
    <name>ListFileActions</name>
    <message>
        <source>no MAC address</source>
        <translation>沒有MAC位址</translation>
    </message>
    <message>
        <source>invalid MAC address &quot;%1&quot;</source>
        <translation>MAC位址錯誤「%1」</translation>
    </message>
    <message>
        <source>invalid check mark &quot;%1&quot; (0 or 1)</source>
        <translation>勾選欄位錯誤「%1」（應為 0 或 1）</translation>
    </message>
    <message>
        <source>more fields than the header names</source>
        <translation>欄位比標題列多</translation>
    </message>
    <message>
        <source>a quoted field is not closed where it should be</source>
        <translation>引號沒有正確結束</translation>
    </message>
    <message>
        <source>line break in the %1 field</source>
        <translation>%1 欄位含有換行</translation>
    </message>
    <message>
        <source>the name &quot;%1&quot; cannot be written in the system&apos;s code page</source>
        <translation>名稱「%1」無法以系統字碼頁表示</translation>
    </message>
    <message>
        <source>… and %1 more</source>
        <translation>……另有 %1 項</translation>
    </message>
    <message>
        <source>Import list...</source>
        <translation>匯入清單...</translation>
    </message>
    <message>
        <source>Export list...</source>
        <translation>匯出清單...</translation>
    </message>
    <message>
        <source>Import list</source>
        <translation>匯入清單</translation>
    </message>
    <message>
        <source>%1 added, %2 skipped (already in the list), %3 not valid.</source>
        <translation>已新增 %1 台電腦，略過 %2 台已在清單中的電腦，%3 行資料無效。</translation>
    </message>
    <message>
        <source>%1 added, %2 skipped (already in the list), %3 not valid:</source>
        <translation>已新增 %1 台電腦，略過 %2 台已在清單中的電腦，%3 行資料無效：</translation>
    </message>
    <message>
        <source>line %1: %2</source>
        <translation>第 %1 行：%2</translation>
    </message>
    <message>
        <source>Export list</source>
        <translation>匯出清單</translation>
    </message>
    <message>
        <source>CSV files (*.csv)</source>
        <translation>CSV 檔案 (*.csv)</translation>
    </message>
    <message>
        <source>entry %1 left out: %2</source>
        <translation>第 %1 筆未匯出：%2</translation>
    </message>
    <message>
        <source>the %1 field is longer than 2047 bytes</source>
        <translation>%1 欄位超過 2047 位元組</translation>
    </message>
    <message>
        <source>invalid host &quot;%1&quot; (an address, a host name or *)</source>
        <translation>主機錯誤「%1」（應為位址、主機名稱或 *）</translation>
    </message>
    <message>
        <source>invalid port &quot;%1&quot; (1 to 65535)</source>
        <translation>連接埠錯誤「%1」（應為 1 到 65535）</translation>
    </message>
    <message>
        <source>invalid SecureOn password (12 hexadecimal digits or a dotted quad)</source>
        <translation>SecureOn 密碼格式錯誤（應為 12 個十六進位數字，或以點分隔的四個數字）</translation>
    </message>
    <message>
        <source>invalid IP address &quot;%1&quot; (an address or a host name)</source>
        <translation>IP位址錯誤「%1」（應為位址或主機名稱）</translation>
    </message>
    <message>
        <source>not a lease (expiry, MAC, IP address, name and client id)</source>
        <translation>不是租約資料行（應為到期時間、MAC、IP位址、名稱與用戶端識別碼）</translation>
    </message>
    <message>
        <source>the declaration has no closing brace</source>
        <translation>宣告缺少結尾的「}」</translation>
    </message>
    <message>
        <source>Lists (*.csv *.txt *.leases *.conf ethers);;All files (*)</source>
        <translation>清單檔案 (*.csv *.txt *.leases *.conf ethers);;所有檔案 (*)</translation>
    </message>
    <message>
        <source>%1 exported to %2.</source>
        <translation>已匯出 %1 台電腦到 %2。</translation>
    </message>
</context>
<context>
    <name>ListFiles</name>
    <message>
        <source>that is the program&apos;s own settings file</source>
        <translation>that is the program&apos;s own settings file</translation>
    </message>
    <message>
        <source>that is the program itself</source>
        <translation>that is the program itself</translation>
    </message>
    <message>
        <source>%1 is not a list Arvale reads: %2</source>
        <translation>%1 is not a list Arvale reads: %2</translation>
    </message>
    <message>
        <source>the first line has no MAC column</source>
        <translation>the first line has no MAC column</translation>
    </message>
    <message>
        <source>the first line, &quot;%1&quot;, has no MAC address</source>
        <translation>the first line, &quot;%1&quot;, has no MAC address</translation>
    </message>
    <message>
        <source>it is in UTF-16, not UTF-8</source>
        <translation>it is in UTF-16, not UTF-8</translation>
    </message>
    <message>
        <source>it is in UTF-32, not UTF-8</source>
        <translation>it is in UTF-32, not UTF-8</translation>
    </message>
</context>
<context>
    <name>ListenCommand</name>
    <message>
        <source>Invalid port &quot;%1&quot;</source>
        <translation>Invalid port &quot;%1&quot;</translation>
    </message>
    <message>
        <source>Unable to listen on UDP port %1: %2</source>
        <translation>Unable to listen on UDP port %1: %2</translation>
    </message>
    <message>
        <source>listening on UDP port %1 of every IPv4 address</source>
        <translation>listening on UDP port %1 of every IPv4 address</translation>
    </message>
    <message>
        <source>Unable to write to standard output: %1</source>
        <translation>Unable to write to standard output: %1</translation>
    </message>
</context>
<context>
    <name>MacText</name>
    <message>
        <source>Invalid MAC address %1</source>
        <translation>Invalid MAC address %1</translation>
    </message>
</context>
<context>
    <name>MachinePropertiesDialog</name>
    <message>
        <source>Properties</source>
        <translation>內容</translation>
    </message>
    <message>
        <source>MAC address:</source>
        <translation>MAC位址：</translation>
    </message>
    <message>
        <source>Name:</source>
        <translation>命名：</translation>
    </message>
    <message>
        <source>Broadcast IP:</source>
        <translation>廣播IP：</translation>
    </message>
    <message>
        <source>Port:</source>
        <translation>連接埠：</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>密碼：</translation>
    </message>
    <message>
        <source>Machine&apos;s own IP (for its status):</source>
        <translation>電腦IP：</translation>
    </message>
    <message>
        <source>Leave a box empty to use the main window&apos;s setting.</source>
        <translation>空白表示依主視窗設定</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>確定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>The port must be 1 to 65535!</source>
        <translation>連接埠須為 1 到 65535！</translation>
    </message>
    <message>
        <source>The password is not in a valid form!</source>
        <translation>密碼格式錯誤！</translation>
    </message>
    <message>
        <source>The broadcast IP is neither an address nor a host name!</source>
        <translation>廣播IP 不是位址也不是主機名稱！</translation>
    </message>
    <message>
        <source>The computer IP is neither an address nor a host name!</source>
        <translation>電腦IP 不是位址也不是主機名稱！</translation>
    </message>
    <message>
        <source>Groups:</source>
        <translation>群組：</translation>
    </message>
</context>
<context>
    <name>MachineStatusMarks</name>
    <message>
        <source>waking since %1</source>
        <translation>自 %1 起喚醒中</translation>
    </message>
    <message>
        <source>answered at %1</source>
        <translation>%1 時有回應</translation>
    </message>
    <message>
        <source>no answer since %1</source>
        <translation>自 %1 起沒有回應</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Add</source>
        <translation>新增清單</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>刪除項目</translation>
    </message>
    <message>
        <source>Tick All</source>
        <translation>全部選取</translation>
    </message>
    <message>
        <source>Untick All</source>
        <translation>全部清除</translation>
    </message>
    <message>
        <source>Wake
Ticked</source>
        <translation>選取喚醒</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>說明</translation>
    </message>
    <message>
        <source>Send to</source>
        <translation>廣播IP：</translation>
    </message>
    <message>
        <source>Alias</source>
        <translation>命名</translation>
    </message>
    <message>
        <source>Properties...</source>
        <translation>內容...</translation>
    </message>
    <message>
        <source>Wake target: %1 (with password)</source>
        <translation>喚醒目標：%1（含密碼）</translation>
    </message>
    <message>
        <source>Wake target: %1</source>
        <translation>喚醒目標：%1</translation>
    </message>
    <message>
        <source>A MAC address has 12 characters!</source>
        <translation>MAC位址資料長度錯誤！</translation>
    </message>
    <message>
        <source>A MAC address holds only the digits 0-9 and the letters A-F!</source>
        <translation>MAC位址資料內容錯誤！</translation>
    </message>
    <message>
        <source>No computer is ticked!</source>
        <translation>未選取任何電腦！</translation>
    </message>
    <message numerus="yes">
        <source>Wake %n ticked computer(s)?</source>
        <translation>
            <numerusform>共有 %n 台電腦要喚醒？</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Wake-up sent to %n computer(s)!</source>
        <translation>
            <numerusform>已經傳送 %n 台電腦喚醒訊息！</numerusform>
        </translation>
    </message>
    <message>
        <source>Tick group</source>
        <translation>勾選群組</translation>
    </message>
    <message>
        <source>Another entry has this MAC address, with other settings!</source>
        <translation>其他項目已使用這個網卡卡號，設定卻不同！</translation>
    </message>
    <message>
        <source>Sending the wake-up rounds...</source>
        <translation>正在傳送喚醒封包…</translation>
    </message>
    <message>
        <source>MAC address</source>
        <translation>網卡卡號</translation>
    </message>
    <message>
        <source>Machine list</source>
        <translation>電腦清單</translation>
    </message>
</context>
<context>
    <name>MessageBoxes</name>
    <message>
        <source>Confirm</source>
        <translation>Confirm</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>&amp;Yes</source>
        <translation>&amp;Yes</translation>
    </message>
    <message>
        <source>&amp;No</source>
        <translation>&amp;No</translation>
    </message>
</context>
<context>
    <name>NeighbourTable</name>
    <message>
        <source>Unable to read the neighbour table: %1</source>
        <translation>Unable to read the neighbour table: %1</translation>
    </message>
</context>
<context>
    <name>PacketListener</name>
    <message>
        <source>%1 password %2</source>
        <translation>%1 password %2</translation>
    </message>
    <message>
        <source>not a magic packet (%1 bytes)</source>
        <translation>not a magic packet (%1 bytes)</translation>
    </message>
    <message>
        <source>%1 from %2:%3 to port %4: %5</source>
        <translation>%1 from %2:%3 to port %4: %5</translation>
    </message>
    <message numerus="yes">
        <source>%n datagram(s) lost to port %1</source>
        <translation>
            <numerusform>%n datagrams lost to port %1</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>Run</name>
    <message>
        <source>ended by a signal before all arguments were handled</source>
        <translation>ended by a signal before all arguments were handled</translation>
    </message>
    <message>
        <source>no display: ending as with /EXIT</source>
        <translation>no display: ending as with /EXIT</translation>
    </message>
</context>
<context>
    <name>Session</name>
    <message>
        <source>Invalid wait &quot;%1&quot;: give 1 to 3600 seconds</source>
        <translation>Invalid wait &quot;%1&quot;: give 1 to 3600 seconds</translation>
    </message>
    <message>
        <source>nothing to wait for: no machine woken so far has an address in [IpList]</source>
        <translation>nothing to wait for: no machine woken so far has an address in [IpList]</translation>
    </message>
    <message>
        <source>%1 &quot;%2&quot; at %3 did not answer within %4 s</source>
        <translation>%1 &quot;%2&quot; at %3 did not answer within %4 s</translation>
    </message>
    <message>
        <source>Invalid switch &quot;%1&quot;: write %2</source>
        <translation>Invalid switch &quot;%1&quot;: write %2</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a MAC address: use /WAKE:&quot;%2&quot;</source>
        <translation>&quot;%1&quot; is not a MAC address: use /WAKE:&quot;%2&quot;</translation>
    </message>
    <message>
        <source>no machine or group is named &quot;%1&quot;</source>
        <translation>no machine or group is named &quot;%1&quot;</translation>
    </message>
</context>
<context>
    <name>Settings</name>
    <message>
        <source>not a regular file</source>
        <translation>not a regular file</translation>
    </message>
    <message>
        <source>file too large</source>
        <translation>file too large</translation>
    </message>
    <message>
        <source>Invalid value &quot;%1&quot; of %2 in [%3]: not a number from %4 to %5</source>
        <translation>Invalid value &quot;%1&quot; of %2 in [%3]: not a number from %4 to %5</translation>
    </message>
    <message>
        <source>Unable to read %1: %2</source>
        <translation>Unable to read %1: %2</translation>
    </message>
    <message>
        <source>locked by another process</source>
        <translation>locked by another process</translation>
    </message>
    <message>
        <source>a symbolic link of another user in a shared folder</source>
        <translation>a symbolic link of another user in a shared folder</translation>
    </message>
</context>
<context>
    <name>UdpSender</name>
    <message>
        <source>No network interface to broadcast on</source>
        <translation>No network interface to broadcast on</translation>
    </message>
    <message>
        <source>Unable to send to %1: %2</source>
        <translation>Unable to send to %1: %2</translation>
    </message>
</context>
<context>
    <name>Usage</name>
    <message>
        <source>wake it: 0123456789AA, 01:23:45:67:89:AA, 0123.4567.89AA</source>
        <translation>喚醒該網卡：0123456789AA、01:23:45:67:89:AA、0123.4567.89AA</translation>
    </message>
    <message>
        <source>wake the computers ticked in the list</source>
        <translation>喚醒清單中已勾選的電腦</translation>
    </message>
    <message>
        <source>wake the computers of that name or group</source>
        <translation>喚醒該名稱或群組的電腦</translation>
    </message>
    <message>
        <source>send the MAC addresses after it to that address</source>
        <translation>其後的卡號送往該位址</translation>
    </message>
    <message>
        <source>send the MAC addresses after it to that UDP port</source>
        <translation>其後的卡號送往該 UDP 連接埠</translation>
    </message>
    <message>
        <source>wait up to 1 to 3600 s for the woken computers to answer</source>
        <translation>等候已喚醒的電腦回應，最多 1 到 3600 秒</translation>
    </message>
    <message>
        <source>print a line for each datagram sent</source>
        <translation>每送出一個封包即顯示一行</translation>
    </message>
    <message>
        <source>end the program when done</source>
        <translation>執行完後結束程式</translation>
    </message>
    <message>
        <source>print this text</source>
        <translation>顯示本說明</translation>
    </message>
    <message>
        <source>print the version</source>
        <translation>顯示版本</translation>
    </message>
    <message>
        <source>print what arrives on UDP ports (7, 9 and 80)</source>
        <translation>顯示 UDP 連接埠（7、9 與 80）收到的封包</translation>
    </message>
    <message>
        <source>add the machines of a list file (- for standard input)</source>
        <translation>匯入清單檔的電腦（- 為標準輸入）</translation>
    </message>
    <message>
        <source>add the machines of the system&apos;s neighbour table</source>
        <translation>匯入系統鄰居表中的電腦</translation>
    </message>
    <message>
        <source>write the list as CSV (- for standard output)</source>
        <translation>將清單匯出為 CSV（- 為標準輸出）</translation>
    </message>
    <message>
        <source>Switches and commands:</source>
        <translation>參數與指令：</translation>
    </message>
</context>
<context>
    <name>WakeTarget</name>
    <message>
        <source>The port &quot;%1&quot; of &quot;%2&quot; is not a number from 1 to 65535</source>
        <translation>The port &quot;%1&quot; of &quot;%2&quot; is not a number from 1 to 65535</translation>
    </message>
    <message>
        <source>The SecureOn password of &quot;%1&quot; is not in a valid form</source>
        <translation>The SecureOn password of &quot;%1&quot; is not in a valid form</translation>
    </message>
</context>
</TS>
