// Maintenance commands of the main menu that work on the tables of the data path: new empty
// candidate and examiner tables, the rebuild of all index files, and the manual update check.
// Each checks the user's right for its command itself, so a command reached another way than
// through the menu is still refused.
#pragma once

namespace edk::shell
{

class STANDARDSHELLWINDOW;

// Command 28763 "&Index neu": asks, then rebuilds every index file of the data path.
void INDEXNEU(STANDARDSHELLWINDOW& shell);
// Command 28764: after a warning, offers to replace PRUEFUNG and then PRUEFER by empty tables of
// the current structure; when one was replaced, rebuilds the index files without asking, and
// when the candidates are gone offers to erase their task tables (TABELLENLOESCH).
void DBFNEU(STANDARDSHELLWINDOW& shell);
// Command 28802: the update check with its report switched on; when it started an installer,
// the main window closes without its closing questions.
void MANUELLUPDATE(STANDARDSHELLWINDOW& shell);

} // namespace edk::shell
