#pragma once
// The program's one updater. It is made asleep once the options are read (it needs the folders
// and the server address) and ended before they are, since its thread may be writing into the
// program's folders.

class TAutoUpdater;

extern TAutoUpdater* AutoUpdater; // null outside CreateProgramUpdater … DestroyProgramUpdater

void CreateProgramUpdater();
// A start with "/autoupdate": installs the downloaded update before any window exists and logs
// the result. Ends the process at once when the installation takes more than 180 s.
void InstallDownloadedUpdate();
void DestroyProgramUpdater();
