// A temporary data path for the document tests: PRUEFUNG and VORLAGEN made by the table engine,
// the sample templates in "Formular/", the settings in a private file, boxes answered by a
// ScriptedUi; and a stand-in for the main window that the print run drives.
#pragma once

#include "certdesk/Context.h"
#include "certdesk/Druckausgabe.h"
#include "certdesk/Vorlagen_Tabelle.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/tables/Berufe.h"
#include "common/tables/Funktionen_Datei.h"
#include "common/tables/Tabellen_Engine.h"
#include "common/tables/Tabellen_Kontext.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "platform/registry/registry.h"
#include "platform/ui/scripted_ui.h"
#include "support/run_context.h"
#include "support/temp_env.h"

#include <QDir>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>
#include <map>

namespace docs
{

using Felder = std::map<QString, QString>;

// Each test gets its own folder tree, but the run context, its tables and its settings are reached
// through testsupport::context() and outlive the test object. That is why bereite() sets them anew
// and TearDown() lets go of them. Records must be added after the last bereite(), since it makes
// the tables again and earlier record numbers then point at nothing.
class DocsFixture : public ::testing::Test
{
  public:
    // Declared first and so destroyed last: the folder is still there while the members below are
    // torn down.
    testsupport::TempDir root;
    // Ends with a slash, so file and folder names are appended to it directly.
    QString dp;
    ui::ScopedUi ui;
    // certdesk's own run values over the test's run context.
    edk::certdesk::Context kontext{testsupport::context()};

    void SetUp() override { bereite(); }
    // A fresh data path: the tables empty, the sample templates in "Formular/".
    void bereite()
    {
        // Tables still open from an earlier pass are closed before their files are deleted and
        // made again under the same path.
        tables::DATABASECLOSE(testsupport::context());
        dp = root.path() + QStringLiteral("/DATEN/");
        QDir(dp).removeRecursively();
        QDir().mkpath(dp + QStringLiteral("Formular"));
        tables::setDataPath(testsupport::context(), dp);
        testsupport::context().settings().Beruf = QStringLiteral("1");
        // Both settings files are named through root, not dp, so deleting the data path does not
        // take them along.
        registry::setLocations(root.file(QStringLiteral("user.ini")),
                               root.file(QStringLiteral("machine.ini")));
        // The list belongs to the shared run tables; without the clear, a second bereite() in one
        // test would append every entry again.
        testsupport::context().runTables().BERUFSLISTE.clear();
        for (const tables::BuiltInBeruf& b : tables::builtInBerufe())
            testsupport::context().runTables().BERUFSLISTE << b.beruf;
        // A failed ASSERT leaves only bereite(). Called from SetUp() it also keeps the test body
        // from running; called from inside a test, the caller carries on.
        ASSERT_TRUE(testsupport::context().engine().create(dp + QStringLiteral("PRUEFUNG.DBF"),
                                                           tables::DBSTRUC_PRUEFUNG(), true));
        ASSERT_TRUE(testsupport::context().engine().create(dp + QStringLiteral("VORLAGEN.DBF"),
                                                           tables::DBSTRUC_VORLAGEN(), false));
        // QFile::copy refuses to overwrite, so this relies on the folder having been removed
        // above.
        for (const char* f : {"Zeugnis.dotx", "Zeugnis_nb.dotx", "Niederschrift_T1.dotx",
                              "Niederschrift_T2.dotx", "Start.dotm"})
            ASSERT_TRUE(QFile::copy(QStringLiteral(EDK_SOURCE_DIR "/resources/program/Formular/") +
                                        QLatin1String(f),
                                    dp + QStringLiteral("Formular/") + QLatin1String(f)));
    }
    void TearDown() override
    {
        // Must come before root is destroyed, which would otherwise delete files the engine still
        // holds open.
        tables::DATABASECLOSE(testsupport::context());
        registry::setLocations(QString(), QString());
    }

    // Adds one record and returns its number, or 0 if the table cannot be opened. Two keys are
    // special: "*" marks the record deleted, whatever its value, and "OK" is stored as a logical,
    // true for "T" alone. The map hands out its keys sorted, so "*" comes before names made of
    // letters: the record is marked first and its fields are filled afterwards.
    uint32_t append(const QString& file, const Felder& felder)
    {
        auto db = testsupport::context().engine().open(file, tables::Share::Exclusive);
        EXPECT_TRUE(db && db->isOpen());
        // EXPECT does not stop the function, and ASSERT cannot be used in one that returns a
        // value, so the null case needs its own exit.
        if (!db)
            return 0;
        EXPECT_TRUE(db->appendBlank());
        for (const auto& [k, v] : felder) {
            if (k == QLatin1String("*"))
                EXPECT_TRUE(db->deleteRecord());
            else if (k == QLatin1String("OK"))
                EXPECT_TRUE(db->putLog(k, v == QLatin1String("T")));
            else
                EXPECT_TRUE(db->putStr(k, v)) << k.toStdString();
        }
        // Read while the table is still open; liste_aus() takes these numbers.
        const uint32_t r = db->recno();
        EXPECT_TRUE(db->close());
        return r;
    }
    uint32_t kandidat(const Felder& f) { return append(dp + QStringLiteral("PRUEFUNG.DBF"), f); }
    uint32_t vorlage(const QString& begriff, const QString& datei, const QString& fachb,
                     const QString& art, const QString& pos = QStringLiteral("01"))
    {
        return append(dp + QStringLiteral("VORLAGEN.DBF"), {{QStringLiteral("BEGRIFF"), begriff},
                                                            {QStringLiteral("DATEI"), datei},
                                                            {QStringLiteral("FACHB"), fachb},
                                                            {QStringLiteral("ART"), art},
                                                            {QStringLiteral("POS"), pos}});
    }
    // Looks in "Temp" below the data path, a different folder from the tempPfad that
    // einstellungen() hands out. A missing folder gives an empty list.
    QStringList tempFiles() const
    {
        return QDir(dp + QStringLiteral("Temp")).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    // Also creates the temp folder, although const. That folder lies beside the data path, so
    // files in it survive a bereite() within the same test. The list of berufe is taken as it
    // stands at the call.
    edk::certdesk::Laufeinstellungen einstellungen(bool docx = true) const
    {
        edk::certdesk::Laufeinstellungen e;
        e.datenpfad = dp;
        e.tempPfad = root.path() + QStringLiteral("/tmp/");
        QDir().mkpath(e.tempPfad);
        e.beruf = QStringLiteral("1");
        e.berufe = testsupport::context().runTables().BERUFSLISTE;
        e.officeDocx = docx;
        e.schutzPasswort = QStringLiteral("Test-Kennwort-12345!");
        return e;
    }
};

// The main window as the run sees it: controls set by the test, value builders that write the
// candidate's name and number, grading answers chosen by the test.
class Fenster : public edk::certdesk::DruckFenster
{
  public:
    edk::certdesk::FormularArt art = edk::certdesk::FormularArt::Zeugnis;
    bool nurAuswahl = false;
    QString gruppe;
    bool teil2 = true;
    QString zeit = QStringLiteral("2024SO");
    bool ortDrucken = true;
    QString ort = QStringLiteral("Musterstadt");
    QDate tag{2024, 7, 1};
    bool vorlageDrucken = false;
    edk::certdesk::Zeilen zeilen;
    // Runs parallel to zeilen by index; liste_aus() does not touch it.
    std::vector<bool> auswahl;
    std::vector<std::pair<int, QString>> fortschritte;
    // Files are only noted here, not opened. The list grows over several runs, so a test that
    // loops clears it itself.
    QStringList geoeffnet;
    bool definitionFehlt = false;
    QString gewichtsDifferenz;
    std::vector<edk::Matrixzeile> matrix; // rows of the stand-in result matrix

    edk::RunContext& context() override { return testsupport::context(); }
    QWidget* widget() override { return nullptr; }
    edk::certdesk::FormularArt formularArt() const override { return art; }
    bool nurAusgewaehlte() const override { return nurAuswahl; }
    QString gruppenFeld() const override { return gruppe; }
    bool teil2Angekreuzt() const override { return teil2; }
    QString zeitraum() const override { return zeit; }
    bool ortUndDatum() const override { return ortDrucken; }
    QString ortText() const override { return ort; }
    QDate pruefungsTag() const override { return tag; }
    bool druckVorlage() const override { return vorlageDrucken; }
    const edk::certdesk::Zeilen& liste() const override { return zeilen; }
    bool zeileAusgewaehlt(int i) const override
    {
        // A row beyond the end of auswahl counts as not selected: with {true, false}, row 2 gives
        // false without reading past the vector.
        return i < static_cast<int>(auswahl.size()) && auswahl[static_cast<size_t>(i)];
    }
    int anzahlAusgewaehlt() const override
    {
        // Counts the marks, not the rows, so marks beyond the end of zeilen are counted too.
        return static_cast<int>(std::count(auswahl.begin(), auswahl.end(), true));
    }
    int abbrechenNach = 0; // the cancel button pressed after this many candidates (0: never)
    void fortschritt(int p, const QString& z) override
    {
        fortschritte.emplace_back(p, z);
        // With abbrechenNach = 2, the text "1" is only recorded and "2" requests the cancel,
        // provided LTURN_ is set. Text that is no number converts to 0 and never matches.
        if (abbrechenNach > 0 && z.toInt() == abbrechenNach && LTURN_)
            cancel.request(); // what the window's cancel button does in a run
    }
    void fuelle(tables::Db& db)
    {
        // BERUF is the same for every candidate and holds a line break, so each filled document
        // also carries a two-line value.
        TEXTMARKE({{QStringLiteral("AZUBI"), db.str(QStringLiteral("NAME")).trimmed()},
                   {QStringLiteral("BERUF"), QStringLiteral("Elektroniker\r\nFachrichtung: X")},
                   {QStringLiteral("AVNR"), db.str(QStringLiteral("AVNR")).trimmed()}});
    }
    void DRUCK_NIEDERSCHRIFT(tables::Db& satz) override { fuelle(satz); }
    void DRUCK_ZEUGNIS(tables::Db& satz) override { fuelle(satz); }
    void oeffne(const QString& file) override { geoeffnet << file; }
    bool echteBewertung = false; // grading from the data path's tables (the window's defaults)
    edk::Textzeilen holeGruppe(const QString& z, const QString& b, const QString& v) override
    {
        // Tested first, so echteBewertung overrides definitionFehlt.
        if (echteBewertung)
            return DruckFenster::holeGruppe(z, b, v);
        if (definitionFehlt) {
            cancel.request();
            return {};
        }
        edk::Textzeilen t(34);
        // Row numbers count from 1: 28 to 31 fill t[27] to t[30], each with "25" as third entry,
        // 100 together. The other rows stay empty.
        for (int r : {28, 29, 30, 31})
            t[static_cast<size_t>(r - 1)] = {QString(), QString(), QStringLiteral("25")};
        return t;
    }
    QString wichtungsvergleich(tables::Db& satz, const std::vector<double>& g) override
    {
        return echteBewertung ? DruckFenster::wichtungsvergleich(satz, g) : gewichtsDifferenz;
    }
    // Stays set until replaced, so a hook that captures locals by reference must be reset before
    // they go out of scope. It runs again for each further candidate and has to cope with its own
    // earlier effect.
    std::function<void()> vorDerMatrix; // called before each candidate's matrix is built
    edk::Ergebnismatrix ausgabematrix(tables::Db& satz, bool teil2,
                                      const QString& zeitraum) override
    {
        // Calling an empty std::function throws, hence the check. The hook runs with real grading
        // as well.
        if (vorDerMatrix)
            vorDerMatrix();
        if (echteBewertung)
            return DruckFenster::ausgabematrix(satz, teil2, zeitraum);
        edk::Ergebnismatrix m;
        m.zeilen = matrix;
        return m;
    }
    // Replaces the list, keeping the order of recnos. Each row copies zeit as it is now, so a test
    // that wants another period sets zeit before this call. The texts between period and record
    // number stay empty.
    void liste_aus(const std::vector<uint32_t>& recnos)
    {
        zeilen.clear();
        for (uint32_t r : recnos)
            zeilen.push_back({zeit, QString(), QString(), QString(), QString(), QString(), r});
    }
};

} // namespace docs
