#pragma once

// On Windows, a run started by Arvale.com (what cmd and PowerShell start for
// "Arvale") joins that console: Ctrl+C and the console's close then reach it
// as they reach any console program, while its output goes to the handles
// Arvale.com handed it. Started from anywhere else (Explorer, a shortcut,
// Arvale.exe typed whole) it stays without a console, as a GUI program is.
// Elsewhere nothing is done.
void joinStartingConsole();
