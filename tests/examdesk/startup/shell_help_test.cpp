// The program's help: every topic a window, control or menu item names has its page, the pages
// link only to pages that exist, the start guide is built from the first-steps pages, and the
// help commands and F1 open the help window.
#include "common/foundation/Fensterplatz.h"
#include "common/foundation/help/HelpBook.h"
#include "common/foundation/help/Window_HILFE.h"
#include "examdesk/shell/Window_PASSW.h"
#include "examdesk/shell/Window_ZUGANG.h"
#include "examdesk/support/shell_fixture.h"
#include "support/help_pages.h"

#include <QDirIterator>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QXmlStreamReader>
#include <set>

namespace
{

using shelltest::ShellTest;

QString readText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Every help topic the sources name: on a window or control, on the main window, on a menu item.
std::set<QString> topicsInTheCode()
{
    std::set<QString> topics{edk::kHelpContentsTopic};
    static const QRegularExpression setter(QStringLiteral("setHelpTopic\\(([^;]*)\\);"));
    static const QRegularExpression property(
        QStringLiteral("setProperty\\(\"helpContext\",\\s*QStringLiteral\\(\"([^\"]+)\"\\)"));
    static const QRegularExpression accessor(
        QStringLiteral("helpTopic\\(\\)\\s*\\{\\s*return QStringLiteral\\(\"([^\"]+)\"\\)"));
    static const QRegularExpression literal(QStringLiteral("QStringLiteral\\(\"([^\"]+)\"\\)"));
    for (const char* folder : {"common", "examdesk", "certdesk"}) {
        QDirIterator it(QStringLiteral(EDK_SOURCE_DIR "/") + folder, {"*.cpp", "*.h"}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString text = readText(it.next());
            for (auto m = setter.globalMatch(text); m.hasNext();)
                for (auto l = literal.globalMatch(m.next().captured(1)); l.hasNext();)
                    topics.insert(l.next().captured(1));
            for (const auto* re : {&property, &accessor})
                for (auto m = re->globalMatch(text); m.hasNext();)
                    topics.insert(m.next().captured(1));
        }
    }
    for (const auto& e : edk::shell::menuTable())
        if (*e.help)
            topics.insert(QString::fromUtf8(e.help));
    return topics;
}

// The links of a page (href of <a> and <link>); empty and `ok` false when it is not well formed.
QStringList linksOf(const QString& path, bool* ok)
{
    QXmlStreamReader xml(readText(path));
    QStringList links;
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement &&
            xml.attributes().hasAttribute(QStringLiteral("href")))
            links << xml.attributes().value(QStringLiteral("href")).toString();
    *ok = !xml.hasError();
    return links;
}

TEST(HelpPages, EveryTopicNamedInTheCodeHasItsPage)
{
    const std::set<QString> topics = topicsInTheCode();
    // The scan finds the topics of windows, controls, menu items and the shared dialogs.
    for (const char* known : {"Inhalt", "ErfassungGP1", "Haupt", "TC2", "Gruppe_G", "File_Exit",
                              "Help_Index", "Zeitbox", "Vorschau", "Formular-Druck", "Konfig"})
        EXPECT_TRUE(topics.count(known)) << known;
    for (const QString& topic : topics)
        EXPECT_TRUE(QFile::exists(testsupport::helpSource() + topic + ".html"))
            << "no page for the help topic " << topic.toStdString();
}

TEST(HelpPages, PagesAreWellFormedLinkOnlyToPagesAndAreReachable)
{
    const QString source = testsupport::helpSource();
    const QStringList pages = QDir(source).entryList({"*.html"}, QDir::Files);
    ASSERT_FALSE(pages.isEmpty());
    std::map<QString, QStringList> links;
    for (const QString& page : pages) {
        // the pages are XHTML; libxml2 reads them as the help window and the PDF tool do
        QString out;
        EXPECT_EQ(testsupport::runProgram("xmllint", {"--noout", source + page}, &out), 0)
            << page.toStdString() << out.toStdString();
        bool ok = false;
        links[page] = linksOf(source + page, &ok);
        EXPECT_TRUE(ok) << page.toStdString();
        for (const QString& link : links[page]) {
            const QString file = link.section(QLatin1Char('#'), 0, 0);
            EXPECT_FALSE(link.contains(QLatin1Char(':')))
                << page.toStdString() << " -> " << link.toStdString();
            EXPECT_TRUE(QFile::exists(source + file))
                << page.toStdString() << " -> " << link.toStdString();
        }
    }
    // every page can be reached from the contents
    std::set<QString> seen{"Inhalt.html"};
    QStringList queue{"Inhalt.html"};
    while (!queue.isEmpty())
        for (const QString& link : links[queue.takeFirst()]) {
            const QString file = link.section(QLatin1Char('#'), 0, 0);
            if (file.endsWith(".html") && seen.insert(file).second)
                queue << file;
        }
    for (const QString& page : pages)
        EXPECT_TRUE(seen.count(page)) << page.toStdString() << " is not reachable";
    // the book answers every page with its title and lists it under an index word
    const edk::HelpBook book = edk::HelpBook::load(source);
    std::set<QString> indexed;
    for (const auto& e : book.index())
        indexed.insert(e.page);
    for (const QString& page : pages) {
        EXPECT_FALSE(book.title(page).isEmpty()) << page.toStdString();
        EXPECT_TRUE(indexed.count(page)) << page.toStdString() << " has no index word";
    }
}

TEST(HelpPages, BuildLaysDownThePagesAndTheStartGuide)
{
    const QString program = QStringLiteral(EDK_PROGRAM_DIR);
    for (const QString& page : QDir(testsupport::helpSource()).entryList({"*.html", "*.css"}))
        EXPECT_EQ(shelltest::readFile(program + "Hilfe/" + page),
                  shelltest::readFile(testsupport::helpSource() + page))
            << page.toStdString();
    const QString guide = program + "StarthilfeTorvex.PDF";
    ASSERT_TRUE(QFile::exists(guide));
    QString text;
    ASSERT_EQ(testsupport::runProgram("pdftotext", {guide, "-"}, &text), 0) << text.toStdString();
    // the headings of the first-steps pages, in their order
    static const QRegularExpression heading(QStringLiteral("<h1>([^<]+)</h1>"));
    qsizetype at = 0;
    const QStringList steps = QDir(testsupport::helpSource()).entryList({"Start_*.html"});
    ASSERT_EQ(steps.size(), 8);
    const QString flat = text.simplified();
    for (const QString& step : steps) {
        const QString h1 = heading.match(readText(testsupport::helpSource() + step)).captured(1);
        ASSERT_FALSE(h1.isEmpty()) << step.toStdString();
        const qsizetype found = flat.indexOf(h1, at);
        EXPECT_GE(found, at) << h1.toStdString();
        if (found >= 0)
            at = found;
    }
    for (const char* topic : {"Zugang Nutzer", "Datensicherung", "Gruppenkonfiguration"})
        EXPECT_TRUE(flat.contains(topic)) << topic;
    // the start hints say how a new installation begins and which menu holds the backup
    const QString hints =
        readText(QStringLiteral(EDK_SOURCE_DIR "/resources/program/info21.txt")).simplified();
    for (const char* part :
         {"\"Optionen - Zugang Nutzer\" den ersten Administrator",
          "Zugangsdatenbank nicht vohanden !", "\"Datenbanken - Datensicherung\""})
        EXPECT_TRUE(hints.contains(QString::fromUtf8(part))) << part;
    EXPECT_FALSE(hints.contains("Programm - Datensicherung"));
}

TEST_F(ShellTest, HelpCommandsAndF1OpenTheHelpWindow)
{
    makeShell();
    testsupport::installHelp(env->programDir);
    shell->show();
    shell->runCommand(28807);
    edk::HILFE_WND* help = shell->help().window();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->currentPage(), "Inhalt.html");
    EXPECT_EQ(help->currentTab(), edk::HILFE_WND::Tab::Contents);
    shell->runCommand(28808);
    EXPECT_EQ(shell->help().window(), help);
    EXPECT_EQ(help->currentTab(), edk::HILFE_WND::Tab::Index);
    // "&Starthilfe" hands the start guide of the program folder to the desktop
    ASSERT_TRUE(QFile::copy(QStringLiteral(EDK_PROGRAM_DIR "StarthilfeTorvex.PDF"),
                            env->programDir + "StarthilfeTorvex.PDF"));
    shell->runCommand(28806);
    ASSERT_FALSE(opener.urls.isEmpty());
    EXPECT_EQ(opener.urls.last().toLocalFile(),
              QDir(env->programDir).filePath("StarthilfeTorvex.PDF"));

    // F1 in a sample of windows opens each one's page
    edk::shell::PASSW_WND login(testsupport::context(), shell.get(),
                                edk::shell::PASSW_WND::Use::Command);
    edk::shell::ZUGANG_WND access(testsupport::context(), shell.get());
    const struct {
        QWidget* window;
        const char* page;
    } cases[] = {{shell.get(), "Inhalt.html"}, {&login, "Passwort.html"}, {&access, "Zugang.html"}};
    for (const auto& c : cases) {
        c.window->setAttribute(Qt::WA_DontShowOnScreen);
        c.window->show();
        QTest::keyClick(c.window, Qt::Key_F1);
        EXPECT_EQ(shell->help().window()->currentPage(), c.page);
    }
    EXPECT_TRUE(ui->boxes.empty());
}

} // namespace

// The help window is placed like the program's other windows (inside the main window's client
// area, below its tool bar), and Escape closes it.
TEST_F(ShellTest, HelpWindowIsPlacedLikeOtherWindowsAndEscapeClosesIt)
{
    makeShell();
    testsupport::installHelp(env->programDir);
    shell->setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
    shell->show();
    shell->runCommand(28807);
    edk::HILFE_WND* help = shell->help().window();
    ASSERT_NE(help, nullptr);
    const QRect client = edk::clientAreaOf(*shell);
    EXPECT_GE(help->frameGeometry().top(), client.top());
    EXPECT_GE(help->frameGeometry().left(), client.left());
    QTest::keyClick(help, Qt::Key_Escape);
    EXPECT_FALSE(help->isVisible());
}

// F1 in a modal dialog opens the help centred on the main window's client area (it fits on the
// screen), not at the screen's top left corner.
TEST_F(ShellTest, HelpFromADialogOpensCentredOnTheMainWindow)
{
    makeShell();
    testsupport::installHelp(env->programDir);
    shell->setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
    shell->show();
    edk::shell::ZUGANG_WND dialog(testsupport::context(), shell.get());
    dialog.setModal(true);
    dialog.show();
    ASSERT_EQ(QApplication::activeModalWidget(), &dialog);
    QTest::keyClick(&dialog, Qt::Key_F1);
    edk::HILFE_WND* help = shell->help().window();
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->parentWidget(), &dialog) << "above the dialog, so that it takes input";
    const QRect frame = help->frameGeometry();
    const QRect client = edk::clientAreaOf(*shell);
    EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(frame));
    EXPECT_NEAR(frame.center().x(), client.center().x(), 1);
    EXPECT_GE(frame.top(), client.top());
    EXPECT_GT(frame.left(), client.left());
    dialog.hide();
}

// The help describes the half-year box as the program shows it (ticked = winter, "WINTER [S]";
// empty = summer, "SOMMER [W]") and says where the password protection is switched on, quoting
// the caption of its box in the settings form.
TEST(HelpPages, HalfYearBoxAndPasswordProtectionAsTheProgramHasThem)
{
    QString all;
    for (const QString& page : QDir(testsupport::helpSource()).entryList({"*.html"}))
        all += readText(testsupport::helpSource() + page).simplified() + '\n';
    for (const char* wrong :
         {"leer bedeutet Winter", "markiert bedeutet Sommer",
          // promises the windows do not keep
          "„Punkte an“ übernimmt die Punkte", "Rot hinterlegt ist eine Note unter",
          "Registerkarten zeigen; „Prüfung“ nennt den eingestellten Zeitraum",
          "„OK“ zeigt die Auswahl", "Haben Sie seit dem Start Daten geändert"})
        EXPECT_FALSE(all.contains(QString::fromUtf8(wrong))) << wrong;
    EXPECT_TRUE(all.contains(QString::fromUtf8(
        "markiert bedeutet Winter (Beschriftung „WINTER [S]“), leer bedeutet Sommer")));
    const QString form = readText(QStringLiteral(EDK_SOURCE_DIR "/resources/forms/Pfad_wnd.ui"));
    static const QRegularExpression caption(
        QStringLiteral("<string>(Passwortschutz[^<]*)</string>"));
    const QString box = caption.match(form).captured(1);
    ASSERT_FALSE(box.isEmpty());
    const QString start = readText(testsupport::helpSource() + "Start_1_Administrator.html");
    EXPECT_TRUE(start.contains(QString::fromUtf8("(F4) mit dem Kästchen „") + box + "“"));
}

TEST(HelpPages, MessagesAreQuotedAsTheProgramShowsThemAndNoPageSpeaksOfWindowsOnlyThings)
{
    // A page that names a message of the program names the text the program shows.
    const struct {
        const char* page;
        const char* quote;
        const char* source;
    } cases[] = {
        {"ErfassungGP1.html", "Fehlende Wichtung", "common/grading/Wichtungspruefung.cpp"},
        {"ErfassungGP2.html", "Fehlende Wichtung", "common/grading/Wichtungspruefung.cpp"},
        {"ErfassungGP2.html", "Fehlerhafte Wichtung", "common/grading/Wichtungspruefung.cpp"},
        {"Passwort.html", "3 mal wurde ein falscher Benutzer oder ein falsches Passwort",
         "examdesk/shell/Window_PASSW.cpp"},
        {"Start_1_Administrator.html", "Es gibt keinen Administrator mit Passwort.",
         "examdesk/shell/Login.cpp"},
        {"DBF_In.html", "unzulässig, nicht zugefügt.",
         "examdesk/imports/dbf/Dbfimport_Zeilenimport_Pruefen.cpp"},
        {"DB_Filter.html", "SETFILTER konnte in der Tabelle nicht ausgeführt werden.",
         "examdesk/tools/Window_FILT.cpp"},
        {"EDIT_PERSNR.html", "Änderung der Personalnummer für ",
         "examdesk/tools/Personalnummer.cpp"},
        {"ESCAPE_In.html", "Im Feld 'PERIODE' der ESCAPE-Datei steht",
         "examdesk/escape_odav/Window_ESC.cpp"},
        {"ESCAPE_Out.html", "Das könnte passen ! Klicken Sie den OK-Button !",
         "examdesk/escape_odav/Window_ESCOUT.cpp"},
        {"ESCAPE_Out.html", "Bitte erfassen Sie zuerst die Parameter für ESCAPE !",
         "examdesk/escape_odav/Window_ESCOUT.cpp"},
        {"GP1zu.html", "Der GP1-Wert wurde gespeichert !", "examdesk/capture_gp2/GP1Zuwert.cpp"},
        {"KPLIMPORT.html", "Die Datensicherung wurde nicht eingespielt; der Datenpfad ist",
         "examdesk/admin/Window_KPL_SICH_IMPORT.cpp"},
        {"Plausibilitaet.html", "Satzfolge korrigieren", "common/tables/Satzfolge.cpp"},
        {"Plausibilitaet.html", "Anforderungen korrigieren", "common/grading/Anforderungen.cpp"},
        {"Reorg.html", "Satzfolge korrigieren", "common/tables/Satzfolge.cpp"},
        {"PunkteImport.html", "unzulässig, keine Daten an die Zieldatei übergeben.",
         "examdesk/imports/Punkteimport_Lauf.cpp"},
        {"Wiederholung.html", "Der Wiederholer kann jetzt angelegt werden",
         "examdesk/candidates/Window_WIEDERHOLUNG.cpp"},
        {"Wiederholung.html", "Der Kundenauftrag muss wiederholt werden, da mit ",
         "examdesk/candidates/Wiederholung.cpp"},
        {"ErfassungGP2.html", "hat ein Problem mit der Anzahl der Anforderungen.",
         "common/grading/Anforderungen.cpp"},
        {"ErfassungGP2.html", "Soll das Problem jetzt korrigiert werden ?",
         "common/grading/Anforderungen.cpp"},
        {"ErfassungGP2.html", " ist zu alt !", "common/grading/Gruppe.cpp"},
        {"Plausibilitaet.html", " doppelt vorhanden !!", "examdesk/tools/Plausibilitaet.cpp"},
        {"Plausibilitaet.html", "Prot_Plaus_", "examdesk/tools/Plausibilitaet.cpp"},
        {"Such.html", "Gesellenprüfung Teil 2  [1]", "examdesk/candidates/Window_PRUEFLING.cpp"},
        {"Zeitbox.html", "Geänderte Daten wurden gespeichert !",
         "examdesk/capture_gp1/ErfassungGP1_Speichern.cpp"},
        {"Zugang.html", "Der erste Administrator kann nicht gelöscht werden !",
         "examdesk/shell/Login_Benutzer.cpp"},
        {"Passwort.html", "ist laut den Installationswerten dieses Rechners durch die",
         "examdesk/shell/Login_Benutzer.cpp"},
        {"System.html", "im Datenpfad aufbewahrt.", "examdesk/admin/Window_PFAD.cpp"},
        {"JahrWahl.html", "Ein neuer Datenpfad wird nur in einem leeren Ordner angelegt.",
         "examdesk/admin/Window_JAHRWAHL.cpp"},
        {"File_Exit.html", "ist nicht der Standard-Daten-Installationspfad",
         "examdesk/shell/Standard_Shell.cpp"},
        {"Such.html", "Die Dateien werden beim Beenden des Programms gelöscht",
         "examdesk/candidates/Pruefling_Export.cpp"},
        {"CSVImport.html", "Ohne gültigen Prüfzeitraum ist keine Übernahme möglich.",
         "examdesk/imports/Csvimport.cpp"},
        {"CSVImport.html", "Der Prüfzeitraum Teil 1 ist nicht gewählt !",
         "examdesk/imports/Csvimport.cpp"},
        {"CSVImport.html", "nicht im Zeichensatz der Tabelle", "common/tables/Importwerte.cpp"},
        {"CSVImport.html", "Steuerzeichen (Zeichen ", "common/tables/Importwerte.cpp"},
        {"Konfig.html", "Die Wichtung für das Fachgespräch ",
         "examdesk/groups/Wichtung_Eingabe.cpp"},
        {"Tools.html", "Der Satz konnte zur Speicherung nicht verriegelt werden",
         "common/tables/Tabellen_Zugriff.cpp"},
        {"Replace.html", "Die Tabelle konnte nicht verriegelt werden; es wurde nichts ersetzt.",
         "examdesk/tools/Tabellenbrowser.cpp"},
        {"Start_7_Zeugnisse.html", "Möchten Sie das Torvex-Erfassungsprogramm jetzt wieder",
         "certdesk/Druck_Ende.cpp"},
    };
    for (const auto& c : cases) {
        const QString quote = QString::fromUtf8(c.quote);
        EXPECT_TRUE(readText(testsupport::helpSource() + c.page).contains(quote))
            << c.page << ": " << c.quote;
        EXPECT_TRUE(readText(QStringLiteral(EDK_SOURCE_DIR "/") + c.source).contains(quote))
            << c.source << ": " << c.quote;
    }
    // The settings live in a settings file and folders open in the desktop's file manager; no
    // page sends the user to a registry, an Explorer or a drive.
    for (const QString& page : QDir(testsupport::helpSource()).entryList({"*.html"}))
        for (const char* word : {"Registry", "HKEY", "HKCU", "HKLM", "Explorer", "Laufwerk"})
            EXPECT_FALSE(readText(testsupport::helpSource() + page).contains(word))
                << page.toStdString() << ": " << word;
}

// What a first season meets in each window stands on the window's page: the messages and
// questions it shows on a new data path, for a new period and at a first save, quoted as the
// window's source has them, and what the window does on a key (no source: the page's own words).
TEST(HelpPages, FirstSeasonMessagesOfEachWindowAreOnItsPage)
{
    const struct {
        const char* page;
        const char* quote;
        const char* source; // nullptr: a statement of the page alone
    } cases[] = {
        {"Konfig.html", "Die Gruppen-Datei für die Bewertung bzw. der Ordner fehlt.",
         "examdesk/groups/WeightingTableFolder.cpp"},
        {"Konfig.html", "Soll diese Datei/Ordner jetzt automatisch angelegt werden ?",
         "examdesk/groups/WeightingTableFolder.cpp"},
        {"Konfig.html", "Editieren Sie jetzt die Anforderungen.",
         "examdesk/groups/WeightingTableFolder.cpp"},
        {"Konfig.html", "Es bestehen keine Einträge in der Parameter-Datenbank !",
         "examdesk/groups/DefaultGroups.cpp"},
        {"Konfig.html", "Parameter-Datenbank", "examdesk/groups/DefaultGroups.cpp"},
        {"Konfig.html", "Wichtung überschreiben", "examdesk/groups/Window_KONFIG.cpp"},
        {"Konfig.html", "Die bestehenden Einträge in der Gruppen-Datei",
         "examdesk/groups/Window_KONFIG.cpp"},
        {"Konfig.html", "als Vorschlag behalten ?", "examdesk/groups/Window_KONFIG_Laden.cpp"},
        {"Konfig.html", "Die Eingabefelder sind leer.", "examdesk/groups/Window_KONFIG_Laden.cpp"},
        {"Konfig.html", "Die Daten wurden in der Datei -WICHTUNG- gespeichert !",
         "examdesk/groups/Window_KONFIG.cpp"},
        {"ErfassungGP1.html", "Es soll ein in der Prüfer-Datenbank nicht bekannter",
         "examdesk/capture/Prueferfamilie.cpp"},
        {"ErfassungGP1.html", "Möchten Sie diesen Prüfer in die Datenbank",
         "examdesk/capture/Prueferfamilie.cpp"},
        {"ErfassungGP1.html", "suche in der Prüflings-Datenbank", "resources/forms/ERFGP1_WND.ui"},
        {"ErfassungGP1.html", "Fehlende Wichtung", "common/grading/Wichtungspruefung.cpp"},
        {"Vorschau.html", "die Taste Esc tut dasselbe", nullptr},
        {"File_Printer_Setup.html",
         "für jede Liste, ob sie auf den Drucker, in eine Datei oder in "
         "die Vorschau geht",
         nullptr},
        {"File_Printer_Setup.html", "(kein Drucker eingerichtet – Ausgabe als Datei)",
         "platform/printkit/print_dialog.cpp"},
    };
    for (const auto& c : cases) {
        const QString quote = QString::fromUtf8(c.quote);
        EXPECT_TRUE(readText(testsupport::helpSource() + c.page).simplified().contains(quote))
            << c.page << ": " << c.quote;
        if (c.source) {
            EXPECT_TRUE(readText(QStringLiteral(EDK_SOURCE_DIR "/") + c.source).contains(quote))
                << c.source << ": " << c.quote;
        }
    }
    // The search button of the Teil-1 capture shows an icon only: the page does not send the
    // user to a button labelled "Suchen".
    EXPECT_FALSE(readText(testsupport::helpSource() + "ErfassungGP1.html")
                     .contains(QString::fromUtf8("oder „Suchen“")));
}
