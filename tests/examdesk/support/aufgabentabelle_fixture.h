// Shared set-up of the task-table tests: the group fixture's data path and settings, a period
// folder 2024SO with its task-table folders and markers, a stand-in capture window with one
// group page (the interfaces of the task-table window), and helpers that check written files
// with outside tools (iconv, python csv, pdftotext).
#pragma once

#include "common/foundation/RunContext.h"
#include "common/tables/Tabellenschluessel.h"
#include "common/tables/Zeitraumordner.h"
#include "examdesk/groups/Aufgabentabelle_Datei.h"
#include "examdesk/groups/Services.h"
#include "examdesk/groups/Window_SLEGRP.h"
#include "groups_fixture.h"
#include "support/run_context.h"

#include <QTabWidget>
#include <QVBoxLayout>

namespace tasktest
{

// The name key's separator, and the one of tables written before.
inline const QChar kKey = tables::kTaskTableKeySeparator;
inline const QChar kAlterKey = tables::kOldTaskTableKeySeparator;

// A group page: records what the task-table window hands back.
class StubSeite : public QWidget, public edk::groups::AufgabentabelleSeite
{
  public:
    QString titel = QStringLiteral("Planung");
    edk::Textzeilen gruppe = edk::Textzeilen(9);
    edk::groups::AufgabentabelleErfassung* erfassung = nullptr;
    std::vector<std::pair<QString, QStringList>> updates;
    bool annehmen = true; // false: the page refuses the values handed to it

    StubSeite()
    {
        gruppe[0] = {QStringLiteral("1-4"), QStringLiteral("Schaltplan"), QStringLiteral("50")};
        gruppe[1] = {QStringLiteral("5-9"), QStringLiteral("Stückliste"), QStringLiteral("50")};
        gruppe[3] = {QStringLiteral("11"), QStringLiteral("Prüfprotokoll"), QStringLiteral("0")};
        gruppe[7] = {QString(), titel, QStringLiteral("20")};
    }
    QString seitenTitel() const override { return titel; }
    edk::Textzeilen GRUPPE() const override { return gruppe; }
    bool SLEUPDATE(const QString& field, const QStringList& values) override
    {
        updates.emplace_back(field, values);
        return annehmen;
    }
    edk::groups::AufgabentabelleErfassung* ERFASSUNGSFENSTER() const override { return erfassung; }
};

// A capture window with a tab control holding one page.
class StubErfassung : public QWidget, public edk::groups::AufgabentabelleErfassung
{
  public:
    QTabWidget* tab = new QTabWidget(this);
    StubSeite* seite = new StubSeite;
    QStringList pruefung = {QStringLiteral("Müller-Lüdenscheidt, Jörg"),
                            QStringLiteral("0815"),
                            QStringLiteral("Prüfer Eins"),
                            QStringLiteral("Prüfer Zwei"),
                            QStringLiteral("Prüfer Drei"),
                            QStringLiteral("SOMMER 2024"),
                            QStringLiteral("12.345")};
    bool checkFails = false;
    int checks = 0;
    int modeUpdates = 0;

    StubErfassung()
    {
        seite->erfassung = this;
        tab->addTab(seite, seite->titel);
        (new QVBoxLayout(this))->addWidget(tab);
    }
    QString FENSTER() const override { return QStringLiteral("GP1"); }
    QString ZEITRAUM() const override { return pruefung.value(5); }
    QStringList PRUEFUNG() const override { return pruefung; }
    QTabWidget* TAB() const override { return tab; }
    bool PRUEFCBEX() override
    {
        ++checks;
        if (checkFails)
            testsupport::context().ui().information(
                this, QStringLiteral("Prüfer"),
                QStringLiteral("Es müssen 3 Prüfer erfasst sein !"));
        return checkFails;
    }
    void UPDATEERFMODUS() override { ++modeUpdates; }
};

class TaskTest : public groupstest::GroupsTest
{
  protected:
    using GroupsTest::GroupsTest;
    QString tabellen; // the 2024SO task-table folder of trade area 1

    void SetUp() override
    {
        GroupsTest::SetUp();
        testsupport::context().settings().ErfassModus = QStringLiteral("3");
        ASSERT_TRUE(
            tables::createPeriodFolder(testsupport::context(), nullptr, QStringLiteral("2024SO")));
        tabellen = dp + QStringLiteral("2024SO/Tabellen/1_EnGeb/");
        ASSERT_TRUE(QFileInfo(tabellen).isDir());
    }

    // Writes a file as ANSI bytes.
    static void schreibe(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // A task table of `rows` lines "W;;p1;p2;p3;w;;;;;text".
    static QByteArray tabelle(const std::vector<std::array<const char*, 5>>& rows,
                              const QByteArray& head = "T;01.05.2024 10:00:00\r\nT;GP1;Beruf;"
                                                       "SOMMER 2024\r\nT;Planung Zeile 1: "
                                                       "Schaltplan\r\n")
    {
        QByteArray out = head + "T;Nr;P1;P2;P3;%;Summe;P1%;P2%;P3%;Aufgabe\r\n";
        for (const auto& r : rows)
            out += QByteArray("W;;") + r[0] + ';' + r[1] + ';' + r[2] + ';' + r[3] + ";;;;;" +
                   r[4] + "\r\n";
        return out;
    }

    // Runs python3 with a script and the arguments; its output.
    static QString python(const QString& script, const QStringList& args)
    {
        QString out;
        const int rc = testsupport::runProgram(
            testsupport::systemPython(), QStringList{QStringLiteral("-c"), script} + args, &out);
        EXPECT_EQ(rc, 0) << out.toStdString();
        return out.trimmed();
    }
};

} // namespace tasktest
