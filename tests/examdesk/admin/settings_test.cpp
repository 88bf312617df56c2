// The system settings dialog offscreen: the 13 page values, the data-path switch with copy,
// refused copy and nested paths, the re-derived run values, and the upper block's handlers
// (periods, digit counts, warning switch, password protection).
#include "admin_fixture.h"
#include "common/foundation/RunContext.h"
#include "common/foundation/print/PrintSettings.h"
#include "common/tables/Tabellen_Kontext.h"
#include "examdesk/admin/Systemeinstellungen.h"
#include "examdesk/admin/Window_PFAD.h"
#include "examdesk/shell/Login_Benutzer.h"
#include "platform/registry/registry.h"
#include "support/run_context.h"
#include "ui_Pfad_wnd.h"

#include <QDir>
#include <QPushButton>
#include <QRegularExpression>

using namespace edk::admin;

namespace
{

QString reg(const char* name)
{
    return edk::GETREG_EINZELWERT(testsupport::context(), nullptr, QStringLiteral("HKCU"), {},
                                  QLatin1String(name), false);
}

class Settings : public admintest::AdminTest
{
  protected:
    void SetUp() override
    {
        AdminTest::SetUp();
        testsupport::context().settings().InstallPath = dp;
        testsupport::context().settings().ZeitGP1 = QStringLiteral("2023WI");
        testsupport::context().settings().ZeitGP2 = QStringLiteral("2024SO");
    }
};

TEST_F(Settings, PageValuesAreStoredTogetherAndDefaultsComeBack)
{
    PFAD_WND w(testsupport::context(), nullptr);
    ASSERT_TRUE(w.SETUP());
    EXPECT_FALSE(w.form().PSHSAVE->isEnabled());
    w.form().SLE10->setText(QStringLiteral("times"));
    EXPECT_TRUE(w.form().PSHSAVE->isEnabled());
    w.form().SLE16->setText(QStringLiteral("120"));
    w.form().SLE22->setText(QString());
    w.form().CB1->setCurrentIndex(2);
    w.PSHSAVE();
    const std::pair<const char*, const char*> werte[] = {
        {"SName", "TIMES"}, {"OSR", "120"},   {"USR", "150"}, {"SG3", "0"},
        {"Beruf", "3"},     {"UserPath", ""}, {"TabPath", ""}};
    for (const auto& [name, wert] : werte)
        if (*wert) {
            EXPECT_EQ(reg(name), QLatin1String(wert)) << name;
        }
    EXPECT_EQ(reg("UserPath"), dp);
    EXPECT_EQ(reg("LastSession"), QStringLiteral("02.05.2024 10:15"));
    EXPECT_EQ(testsupport::context().settings().SName, QStringLiteral("TIMES"));
    EXPECT_EQ(testsupport::context().settings().margins.OSR, 120);
    // The lists print with the one margin value the dialog stored.
    EXPECT_EQ(edk::printSettings(testsupport::context()).margins,
              (edk::PageMargins{120, 150, 200, 100}));
    EXPECT_EQ(testsupport::context().settings().Beruf, QStringLiteral("3"));
    EXPECT_FALSE(w.form().PSHSAVE->isEnabled());

    w.PSHVORGABE();
    w.PSHSAVE();
    QStringList gespeichert;
    for (const char* n : {"SName", "OSR", "USR", "LSR", "RSR", "SG1", "SG2", "SG3"})
        gespeichert << reg(n);
    EXPECT_EQ(gespeichert, (QStringList{"ARIAL", "100", "150", "200", "100", "55", "35", "28"}));
    EXPECT_EQ(testsupport::context().settings().margins, edk::PageMargins{});
}

TEST_F(Settings, DataPathSwitchCopiesChecksAndRederivesTheRun)
{
    const QString neu = root.path() + QStringLiteral("/DATEN_2025/");
    QDir().mkpath(neu);
    schreibe(neu + QStringLiteral("INNR.NTX"), "eigenes Indexformat");
    schreibe(neu + QStringLiteral("FREMD.NTX"), "Index eines anderen Programms");
    PFAD_WND w(testsupport::context(), nullptr);
    ASSERT_TRUE(w.SETUP());
    ui->paths = {neu};
    w.PSHPFAD1();
    EXPECT_TRUE(w.form().CHK6->isChecked());
    EXPECT_TRUE(w.form().CHK6->isEnabled());
    ui->replies = {ui::Reply::Yes};
    w.PSHSAVE();
    EXPECT_EQ(testsupport::context().settings().UserPath, neu);
    EXPECT_EQ(reg("UserPath"), neu);
    EXPECT_EQ(testsupport::context().settings().TabPath, neu + QStringLiteral("2024SO/Tabellen/"));
    EXPECT_EQ(reg("TabPath"), neu + QStringLiteral("2024SO/Tabellen/"));
    EXPECT_EQ(tables::dataPath(testsupport::context()) + QStringLiteral("Struktur/"),
              neu + QStringLiteral("Struktur/"));
    EXPECT_EQ(testsupport::context().STANDARDTREIBER, QStringLiteral("DBFCDX"));
    // the index format re-derived: the program's own file of the other format goes, another
    // program's stays
    EXPECT_FALSE(QFileInfo::exists(neu + QStringLiteral("INNR.NTX")));
    EXPECT_TRUE(QFileInfo::exists(neu + QStringLiteral("FREMD.NTX")));
    EXPECT_TRUE(gleich(dp + QStringLiteral("2023WI"), neu + QStringLiteral("2023WI")));
    EXPECT_TRUE(gleich(dp + QStringLiteral("PRUEFUNG.DBF"), neu + QStringLiteral("PRUEFUNG.DBF")));
    EXPECT_FALSE(w.form().CHK6->isChecked());
    EXPECT_EQ(w.form().SLE1->text(), neu);
}

// A copy that fails stores nothing and removes what it wrote; a new path inside the old one is
// refused; a name that does not begin with DATEN is refused by the name check.
TEST_F(Settings, RefusedSwitchesStoreNothing)
{
    const QString neu = root.path() + QStringLiteral("/DATEN_kaputt/");
    QDir().mkpath(neu + QStringLiteral("BERUFE.DBF")); // a folder where the copy wants a file
    const QString innen = dp + QStringLiteral("DATEN_innen/");
    QDir().mkpath(innen);
    const QString falsch = root.path() + QStringLiteral("/MEINEDATEN/");
    QDir().mkpath(falsch);
    struct Fall {
        QString pfad;
        const char* meldung;
    };
    for (const Fall& f : {Fall{neu, "nicht vollständig"}, Fall{innen, "nicht im bisherigen"},
                          Fall{falsch, "ist so nicht zulässig"}}) {
        PFAD_WND w(testsupport::context(), nullptr);
        ASSERT_TRUE(w.SETUP());
        ui->paths = {f.pfad};
        ui->replies = {ui::Reply::Yes};
        w.PSHPFAD1();
        w.PSHSAVE();
        EXPECT_TRUE(ui->log().join('\n').contains(QString::fromUtf8(f.meldung))) << f.meldung;
        EXPECT_EQ(testsupport::context().settings().UserPath, dp);
        EXPECT_NE(reg("UserPath"), f.pfad);
        EXPECT_EQ(w.form().SLE1->text(), dp);
    }
    EXPECT_EQ(eintraege(neu), QStringList{QStringLiteral("BERUFE.DBF")});
}

TEST_F(Settings, UpperBlockHandlers)
{
    PFAD_WND w(testsupport::context(), nullptr);
    ASSERT_TRUE(w.SETUP());
    // Digit counts: outside 1..5 becomes "2".
    const std::pair<const char*, const char*> stellen[] = {
        {"3", "3"}, {"0", "2"}, {"7", "2"}, {"", "2"}};
    for (const auto& [ein, aus] : stellen) {
        w.form().SLE23->setText(QLatin1String(ein));
        EXPECT_EQ(reg("PruefNrLaengeT1"), QLatin1String(aus)) << ein;
    }
    // A year without its period folder (2024WI) keeps the previous period.
    ASSERT_TRUE(w.form().CHK4->isChecked());
    w.form().DTP4->setDate(QDate(2024, 1, 1));
    EXPECT_TRUE(ui->shown(QStringLiteral("Einstellung der Zeiträume"), QStringLiteral("GP1")));
    EXPECT_EQ(reg("ZeitGP1"), QStringLiteral("2023WI"));
    EXPECT_EQ(w.form().DTP4->date().year(), 2023);
    w.form().CHK4->click(); // 2023SO, not tested for its folder
    EXPECT_EQ(reg("ZeitGP1"), QStringLiteral("2023SO"));
    EXPECT_EQ(w.form().CHK4->text(), QStringLiteral("SOMMER [W]"));
    // The grouping-data warning is off for today only.
    w.form().CHK8->setChecked(true);
    w.form().CHK8->click();
    EXPECT_EQ(reg("WarnGrDat"), QStringLiteral("FALSE-02.05.2024"));
    EXPECT_FALSE(testsupport::context().settings().WarnGrDat);
}

// The program choosers take executables only; a cancelled choice asks whether to clear.
TEST_F(Settings, ProgramChoosersOfferExecutables)
{
    const QString text = root.file(QStringLiteral("notiz.txt"));
    schreibe(text, "kein Programm");
    PFAD_WND w(testsupport::context(), nullptr);
    ASSERT_TRUE(w.SETUP());
    ui->paths = {QStringLiteral("/bin/sh")};
    w.programmWahl(4);
    EXPECT_EQ(reg("TabellenProg"), QStringLiteral("/bin/sh"));
    EXPECT_EQ(testsupport::context().settings().TabellenProg, QStringLiteral("/bin/sh"));
    ui->paths = {text};
    ui->replies = {ui::Reply::No};
    w.programmWahl(4);
    EXPECT_TRUE(ui->shown(QStringLiteral("Hinweis"), QStringLiteral("kein ausführbares Programm")));
    EXPECT_EQ(reg("TabellenProg"), QStringLiteral("/bin/sh"));
    ui->replies = {ui::Reply::Yes};
    w.programmWahl(6);
    EXPECT_EQ(reg("TextProg"), QString());
}

// A cancelled "Wahl" asks whether to clear the setting, which is stored at once: the default
// answer ("Nein", what Return gives) keeps the value chosen before, on every chooser.
TEST_F(Settings, ACancelledChoiceKeepsTheSettingByDefault)
{
    const QString ordner = root.file(QStringLiteral("Sicherung"));
    QDir().mkpath(ordner);
    const struct {
        const char* knopf;
        const char* wert; // the setting it stores
        QString vorher;   // what the first choice picks
    } faelle[] = {
        {"PSHPFAD3", "SichPath", ordner},
        {"PSHPFAD2", "IMExportPath", ordner},
        {"PSHPFAD5", "TempPath", ordner},
        {"PSHPFAD4", "TabellenProg", QStringLiteral("/bin/sh")},
        {"PSHPFAD6", "TextProg", QStringLiteral("/bin/sh")},
    };
    PFAD_WND w(testsupport::context(), nullptr);
    ASSERT_TRUE(w.SETUP());
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.knopf);
        auto* knopf = w.findChild<QPushButton*>(QLatin1String(f.knopf));
        ASSERT_TRUE(knopf);
        ui->paths = {f.vorher};
        knopf->click();
        const QString gewaehlt = reg(f.wert);
        ASSERT_FALSE(gewaehlt.isEmpty());
        ui->boxes.clear();
        ui->replies.clear();
        ui->paths = {QString()}; // the dialog is cancelled
        knopf->click();
        const auto frage =
            std::find_if(ui->boxes.begin(), ui->boxes.end(), [](const ui::ShownBox& b) {
                return b.text.contains(QStringLiteral("den Eintrag löschen [JA]"));
            });
        ASSERT_NE(frage, ui->boxes.end()) << ui->log().join('\n').toStdString();
        EXPECT_EQ(frage->reply, ui::Reply::No);
        EXPECT_EQ(reg(f.wert), gewaehlt);
    }
}

// Switching the login off needs the administrator and keeps the accounts: the user table becomes a
// dated copy beside it. A data path protected in the machine's installation values keeps its
// login and its table.
TEST_F(Settings, PasswordSwitchNeedsTheAdministratorAndKeepsTheUserTableAsADatedCopy)
{
    schreibe(edk::shell::zugang::tableFile(testsupport::context()), "users");
    testsupport::context().settings().PWStart = true;
    PFAD_WND w(testsupport::context(), nullptr);
    ASSERT_TRUE(w.SETUP());
    ASSERT_TRUE(w.form().CHK10->isChecked());

    testsupport::context().RECHTESTRING = QStringLiteral("NJJJ");
    w.form().CHK10->click();
    EXPECT_TRUE(w.form().CHK10->isChecked());
    EXPECT_TRUE(QFileInfo::exists(edk::shell::zugang::tableFile(testsupport::context())));

    testsupport::context().RECHTESTRING = QStringLiteral("J ");
    ui->replies = {ui::Reply::No};
    w.form().CHK10->click();
    EXPECT_TRUE(w.form().CHK10->isChecked());
    EXPECT_EQ(reg("PWStart"), QStringLiteral("TRUE"));

    {
        // The machine's values protect the data path: the switch stays on, the table stays.
        struct Machine {
            Machine()
            {
                edk::SAVEREG_EINZELWERT(testsupport::context(), nullptr, QStringLiteral("HKLM"),
                                        QString(), QStringLiteral("PWPfade"),
                                        testsupport::context().settings().UserPath, false);
            }
            ~Machine()
            {
                registry::deleteValue(registry::Hive::LocalMachine,
                                      edk::settingsKey(testsupport::context()),
                                      QStringLiteral("PWPfade"));
            }
        } machine;
        ui->replies = {ui::Reply::Yes};
        w.form().CHK10->click();
        EXPECT_TRUE(w.form().CHK10->isChecked());
        EXPECT_TRUE(QFileInfo::exists(edk::shell::zugang::tableFile(testsupport::context())));
        EXPECT_EQ(reg("PWStart"), QStringLiteral("TRUE"));
        EXPECT_TRUE(ui->shown(QStringLiteral("Hinweis"),
                              QStringLiteral("Installationswerten des Rechners")));
    }
    EXPECT_FALSE(edk::shell::zugang::protectedDataPath(testsupport::context()));

    ui->boxes.clear();
    ui->replies = {ui::Reply::Yes};
    w.form().CHK10->click();
    EXPECT_FALSE(QFileInfo::exists(edk::shell::zugang::tableFile(testsupport::context())));
    EXPECT_EQ(reg("PWStart"), QStringLiteral("FALSE"));
    const QStringList kopien = QDir(dp).entryList({QStringLiteral("ZUGANG_*.DBF")}, QDir::Files);
    ASSERT_EQ(kopien.size(), 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^ZUGANG_\\d{8}_\\d{6}\\.DBF$"))
                    .match(kopien.first())
                    .hasMatch())
        << kopien.first().toStdString();
    QFile kopie(dp + kopien.first());
    ASSERT_TRUE(kopie.open(QIODevice::ReadOnly));
    EXPECT_EQ(kopie.readAll(), QByteArray("users"));
    EXPECT_TRUE(ui->shown(QStringLiteral("Hinweis"),
                          kopien.first() + QStringLiteral(" im Datenpfad aufbewahrt")));

    ui->replies = {ui::Reply::Yes};
    w.form().CHK10->click();
    EXPECT_EQ(reg("PWStart"), QStringLiteral("TRUE"));
    EXPECT_EQ(reg("Ident"), QStringLiteral("ADMIN"));
}

} // namespace
