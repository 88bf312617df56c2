// The run context: everything one run of a program holds beside its windows and tables. The
// program's identity (title, version date, product word), its folders, the logged-in user and
// rights, the run flags, the settings read from the settings store, the table engine and the
// message-box layer the run talks through, the main window's services the common modules ask
// for, and the file and network steps tests replace.
//
// The composition root of each program builds one context at start and hands it to the windows
// and services it builds; a test builds a fresh one per test (see tests/support), so no value
// leaks from one test into the next and nothing needs saving or restoring.
//
// Paths end with the platform's separator '/'. The member names that stand in capitals are the
// names the program's rules use for these values.
#pragma once

#include "common/foundation/Funktionen_REG.h"

#include <QBrush>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace tables
{
class Engine;
struct RunTables;
} // namespace tables
namespace ui
{
class Ui;
}
namespace http
{
class WINHTTP;
}

namespace edk
{

class MainWindowServices;

class RunContext
{
  public:
    // A context with the start values of examdesk: its title, version date and product word,
    // PROGRAMMPFAD from the running executable, the flags as at the very start of a run,
    // RECHTESTRING "J " (administrator) and no user, its own table engine and the Qt
    // message boxes.
    RunContext();
    ~RunContext();
    // Puts back the values of the very start of a run (a program's START begins with it): the
    // identity, PROGRAMMPFAD (`programFolder` when given, else the running executable's),
    // RESSOURCEN_HINWEIS true, RECHTESTRING "J " and no user, and the main window ends without
    // its closing questions.
    void setStartValues(const QString& programFolder = {});
    // Keeps memory the process frees for its next use (set once for the process).
    static void keepFreedMemory();
    RunContext(const RunContext&) = delete;
    RunContext& operator=(const RunContext&) = delete;

    // --- Identity of the program ----------------------------------------------------------
    QString PROGRAMMTITEL; // part of the caption and of the single-instance check
    QString VERSIONSDATUM; // yy/mm/dd; compared with the setting `Setup`
    QString PRODUKTWORT;   // word of the settings key ("Software\KARNO\" + word + "\INIFolder")
    // certdesk: text of the notice "Hinweis nach der Installation" after the administrator's
    // values were taken over into the user's key; empty: the list of the taken values.
    QString INSTALLATIONSHINWEIS;

    // --- Folders --------------------------------------------------------------------------
    QString PROGRAMMPFAD;   // folder of the executable
    QString STARTDATENPFAD; // the data path as it was at start
    // Writable temporary folder, or empty. The program's start-up decides it from the settings
    // (setTempFolder); the path settings window moves it when the user picks another.
    const QString& tempFolder() const { return tempFolder_; }
    void setTempFolder(const QString& folder) { tempFolder_ = folder; }
    // The files this run wrote into the temp folder for the user to take along (full paths): the
    // end of the program removes (examdesk) or offers to delete (certdesk) these and no others.
    QStringList& tempDateien() { return tempDateien_; }
    // Default table driver of the run: "DBFCDX" (CDX index, FPT memo) or "DBFNTX" (NTX index,
    // DBT memo); the start-up decides it from the data path.
    QString STANDARDTREIBER = QStringLiteral("DBFCDX");

    // --- User and run state ---------------------------------------------------------------
    QString RECHTESTRING = QStringLiteral("J "); // rights of the user; "J " = administrator
    QString BENUTZERNAME;                        // logged-in user; empty without login
    bool RESSOURCEN_HINWEIS = true;              // the low-resources warning may be shown
    // Indentation of the xHandwerk XML export: false until that export first runs, then true
    // for the rest of the run.
    bool XML_EINRUECKUNG = false;

    // --- Backgrounds of fields (the start-up sets them from the visual style) --------------
    QBrush PINSEL_EINGABE{QColor(255, 255, 225)};  // editable fields
    QBrush PINSEL_NURLESEN{QColor(240, 240, 240)}; // read-only fields of the capture pages
    QBrush PINSEL_WEISS{QColor(255, 255, 255)};    // fields made read-only by CLEARCONTROL
    QBrush PINSEL_FARBE2{QColor(170, 235, 170)};   // light green
    QBrush PINSEL_FARBE3{QColor(170, 240, 240)};   // cyan
    QBrush PINSEL_FARBE4{QColor(255, 80, 80)};     // red
    QBrush PINSEL_ORANGE{QColor(255, 128, 0)};

    // --- Settings -------------------------------------------------------------------------
    // The settings of the run as REGDATENAUSLESEN read them.
    Settings& settings() { return settings_; }
    const Settings& settings() const { return settings_; }

    // --- Engine and message boxes ---------------------------------------------------------
    // The table engine of the run: the one set with setEngine, else this context's own xBase
    // engine (made on first use; it opens and creates tables with this context's driver and
    // open options, whatever other contexts use).
    tables::Engine& engine() const;
    void setEngine(tables::Engine* engine) { engine_ = engine; } // not owned; nullptr: own
    tables::Engine* engineOverride() const { return engine_; }
    // The run's own table state: how it opens its tables (made on first use).
    tables::RunTables& runTables() const;
    // The message-box layer of the run: the one set with setUi (which the platform's own
    // widgets then use as well), else the platform's (the Qt message boxes unless a test of the
    // platform layer installed another).
    ui::Ui& ui() const;
    void setUi(ui::Ui* ui); // not owned; nullptr: the platform's

    // --- Main window -----------------------------------------------------------------------
    // The main window's services (progress, reports, wait box, menu, status text, dialogs'
    // helpers, MDI area of the previews): the one set with setMainWindow, else the defaults of
    // MainWindowServices.
    MainWindowServices& mainWindow() const;
    void setMainWindow(MainWindowServices* services) { mainWindow_ = services; } // not owned

    // --- Steps a test makes fail or redirect ------------------------------------------------
    // Renames a file (the reorganisation's swap, the move-out's set-aside step); QFile::rename.
    std::function<bool(const QString& from, const QString& to)> renameFile;
    // Applied to every HTTP client of the update downloads before the request (tests trust
    // their own certificate and map the server name to a local address); empty in the
    // programs.
    std::function<void(http::WINHTTP&)> configureHttp;

  private:
    friend class ScopedRunUi;
    Settings settings_;
    QString tempFolder_;
    QStringList tempDateien_;
    tables::Engine* engine_ = nullptr;
    // The table layer makes and destroys these two (the context itself knows no table layer).
    // The tables go before the engine that opened them.
    template <typename T> using Owned = std::unique_ptr<T, void (*)(T*)>;
    mutable Owned<tables::Engine> ownEngine_{nullptr, nullptr};
    mutable Owned<tables::RunTables> runTables_{nullptr, nullptr};
    ui::Ui* ui_ = nullptr;
    MainWindowServices* mainWindow_ = nullptr;
    std::unique_ptr<MainWindowServices> defaultMainWindow_;
};

// Routes the boxes of a run through `ui` for the object's life and puts back the run's own layer
// after; the platform's widgets keep theirs.
class ScopedRunUi
{
  public:
    ScopedRunUi(RunContext& context, ui::Ui& ui) : context_(context), previous_(context.ui_)
    {
        context.ui_ = &ui;
    }
    ~ScopedRunUi() { context_.ui_ = previous_; }
    ScopedRunUi(const ScopedRunUi&) = delete;
    ScopedRunUi& operator=(const ScopedRunUi&) = delete;

  private:
    RunContext& context_;
    ui::Ui* previous_;
};

} // namespace edk
