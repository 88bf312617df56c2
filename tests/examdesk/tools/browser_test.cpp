#include "browser_fixture.h"

#include "common/foundation/Funktionen_Low_Datei.h"
#include "common/foundation/print_sample.h"
#include "examdesk/tools/Window_STD_DTA.h"
#include "platform/ui/data_window.h"
#include "support/run_context.h"
#include "support/zahl_faelle.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QToolBar>

using namespace edk::tools;

namespace
{

using browsertest::Browser;

TEST_F(Browser, OpensForeignFilesWithMarkAndHidesDeleted)
{
    struct Case {
        QString kind, cp, mark;
    };
    for (const Case& c :
         {Case{"fp", "cp1252", " (im ANSI-Format)"}, Case{"db3", "cp850", " (im ASCII-Format)"}}) {
        const QString file = standard(c.kind, c.cp);
        STDDATAWINDOW w(testsupport::context(), nullptr, file, false);
        EXPECT_EQ(w.windowTitle(), "Browser Datenbank: " + file + c.mark);
        ASSERT_EQ(w.browser().rowCount(), 3);
        EXPECT_EQ(w.browser().row(0), QStringList({"Müller", "5", "01.01.2024", "T", "erste"}));
        EXPECT_EQ(w.daten().model().data(w.daten().model().index(2, 0), Qt::DisplayRole).toString(),
                  "Bauer");
        w.close();
    }
}

TEST_F(Browser, MovementCommandsFollowEofBof)
{
    struct Case {
        QString records;
        std::array<bool, 4> top, bottom;
    };
    const Case cases[] = {
        {"", {false, false, false, false}, {false, false, false, false}},
        {R"({"NAME": "A"})", {false, false, false, false}, {false, false, false, false}},
        {R"({"NAME": "A"}, {"NAME": "B"}, {"NAME": "C"})",
         {false, false, true, true},
         {true, true, false, false}},
    };
    int i = 0;
    for (const Case& c : cases) {
        STDDATAWINDOW w(testsupport::context(), nullptr,
                        make(QString("M%1.DBF").arg(i++), "fp", "cp1252", c.records), false);
        EXPECT_EQ(moves(w), (std::array<bool, 4>{true, true, true, true})); // all enabled at first
        w.GOTOP();
        EXPECT_EQ(moves(w), c.top);
        w.GOBOTTOM();
        EXPECT_EQ(moves(w), c.bottom);
        w.close();
    }
    STDDATAWINDOW w(testsupport::context(), nullptr, standard(), false);
    w.GOBOTTOM();
    EXPECT_FALSE(w.SKIPNEXT());
    w.SATZINFO();
    EXPECT_TRUE(ui->shown(
        "Satz-Info",
        "Der aktuell selektierte Datensatz ist >5<\r\nDie Gesamtzahl der Datensätze ist >4<"));
}

// Every button of the browser's tool bar shows a picture of its own (no two alike, none blank).
TEST_F(Browser, ToolBarButtonsHaveTheirOwnPictures)
{
    STDDATAWINDOW w(testsupport::context(), nullptr, standard(), false);
    auto* bar = w.findChild<QToolBar*>("TOOLBAR");
    ASSERT_TRUE(bar);
    QList<QImage> seen;
    for (QAction* a : bar->actions()) {
        if (a->isSeparator())
            continue;
        const QImage img = a->icon().pixmap(16, 16).toImage();
        ASSERT_FALSE(img.isNull()) << a->toolTip().toStdString();
        EXPECT_FALSE(seen.contains(img)) << a->toolTip().toStdString();
        seen << img;
    }
    EXPECT_EQ(seen.size(), 15);
}

TEST_F(Browser, SearchCases)
{
    STDDATAWINDOW w(testsupport::context(), nullptr, standard(), false);
    Tabellenbrowser& b = w.browser();
    struct Case {
        const char* term;
        const char* field;
        bool forward, matchCase;
        int row; // 3 = end of file
    };
    const Case cases[] = {
        {"ller", "NAME", true, false, 0},  {"MIDT", "NAME", true, false, 1},
        {"MIDT", "NAME", true, true, 3},   {" bauer ", "NAME", true, false, 2},
        {"5", "ZAHL", true, false, 0},     {"50", "ZAHL", true, false, 2},
        {"ja", "JA", true, false, 0},      {"x", "JA", true, false, 1},
        {"kein", "AM", true, false, 1},    {"zzz", "NAME", false, false, 0},
        {"ERST", "NOTIZ", true, false, 0},
    };
    for (const Case& c : cases) {
        c.forward ? w.GOTOP() : w.GOBOTTOM();
        EXPECT_TRUE(b.GO(c.term, c.field, c.forward, c.matchCase, abbruch));
        EXPECT_EQ(b.position(), c.row) << c.term << " in " << c.field;
    }
    EXPECT_FALSE(b.GO("x", "FEHLT", true, false, abbruch));
    w.GOTOP();
    b.GO("zzz", "NAME", true, false, abbruch);
    w.EOF_BOF();
    EXPECT_FALSE(w.enabled(1250));
    EXPECT_FALSE(w.enabled(1251));
}

TEST_F(Browser, ReplaceWritesCutValuesAndRefusesNonNumbers)
{
    const QString file = standard("fp", "cp850");
    {
        STDDATAWINDOW w(testsupport::context(), nullptr, file, false);
        Tabellenbrowser& b = w.browser();
        w.GOTOP();
        EXPECT_TRUE(b.ERSETZ("Meier-Lüdenscheid", "ller", "NAME", false)); // Mü + ... cut to 10
        w.SKIPNEXT();
        EXPECT_TRUE(b.ERSETZ("X", "ller", "NAME", false)); // no term: unchanged
        EXPECT_TRUE(b.REPLACEFELD("42", "ZAHL", abbruch));
        EXPECT_FALSE(b.REPLACEFELD("vier", "ZAHL", abbruch));
        EXPECT_TRUE(ui->shown("Fehler", ">vier< ist keine Zahl."));
        w.close();
    }
    EXPECT_EQ(column("NAME", file), QStringList({"MüMeier-Lü", "Schmidt", "Bauer"}));
    EXPECT_EQ(column("ZAHL", file), QStringList({"42", "42", "42"}));

    toolstest::FaultEngine engine;
    engine.faults.refuseFileLock = true;
    ui->replies = {ui::Reply::No}; // "erneut versuchen ?" after ten tries
    {
        STDDATAWINDOW w(testsupport::context(), nullptr, file, false);
        EXPECT_FALSE(w.browser().REPLACEFELD("7", "ZAHL", abbruch));
        EXPECT_TRUE(ui->shown(
            "Fehler", "Die Tabelle konnte nicht verriegelt werden; es wurde nichts ersetzt."));
        w.close();
    }
    EXPECT_EQ(column("ZAHL", file), QStringList({"42", "42", "42"}));
}

TEST_F(Browser, DeleteMarkPacksOnCloseOnly)
{
    const QString file = standard();
    const QByteArray before = importstest::readAll(file);
    {
        STDDATAWINDOW w(testsupport::context(), nullptr, file, false);
        w.close(); // nothing marked: no pack
    }
    EXPECT_EQ(importstest::readAll(file).mid(32), before.mid(32));
    {
        STDDATAWINDOW w(testsupport::context(), nullptr, file, false);
        w.GOTOP();
        ui->replies = {ui::Reply::Yes};
        w.DELETE_SATZ();
        EXPECT_EQ(w.browser().rowCount(), 3); // shown until the next move
        w.SKIPNEXT();
        EXPECT_EQ(w.browser().rowCount(), 2);
        EXPECT_EQ(w.browser().row(w.browser().position())[0], "Schmidt");
        w.close();
    }
    EXPECT_EQ(column("NAME", file), QStringList({"Schmidt", "Bauer"}));
    QString count;
    testsupport::runProgram(
        testsupport::systemPython(),
        {"-c", "import dbfread,sys; print(len(dbfread.DBF(sys.argv[1], raw=True).deleted))", file},
        &count);
    EXPECT_EQ(count.trimmed(), "0"); // packed
}

// "Fenster schließen" of the browser's menu closes it as the close box of its frame in the main
// window's MDI area does: the frame goes with the window, no empty frame stays behind.
TEST_F(Browser, CloseCommandTakesItsMdiFrameAlong)
{
    const QString file = standard();
    for (const bool befehl : {false, true}) {
        SCOPED_TRACE(befehl ? "Fenster schließen" : "close box");
        QMdiArea bereich;
        QPointer<STDDATAWINDOW> w = new STDDATAWINDOW(testsupport::context(), nullptr, file, false);
        QMdiSubWindow* rahmen = bereich.addSubWindow(w);
        rahmen->setAttribute(Qt::WA_DeleteOnClose);
        if (befehl)
            w->befehl(1241)->trigger();
        else
            rahmen->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(bereich.subWindowList().isEmpty());
        EXPECT_TRUE(w.isNull());
    }
}

TEST_F(Browser, ReadOnlyWritesNothing)
{
    const QString file = standard();
    const QByteArray before = importstest::readAll(file);
    {
        STDDATAWINDOW w(testsupport::context(), nullptr, file, true);
        EXPECT_FALSE(w.enabled(1245));
        EXPECT_FALSE(w.enabled(1246));
        EXPECT_FALSE(w.browser().setValue(0, 0, "neu", nullptr));
        EXPECT_FALSE(w.browser().REPLACEFELD("1", "ZAHL", abbruch));
        w.close();
    }
    EXPECT_EQ(importstest::readAll(file), before);
}

TEST_F(Browser, FormEditsAndAppendDbfWithRollback)
{
    const QString file = standard("fp", "cp850");
    const QString other =
        make("O.DBF", "db3", "cp850", R"({"NAME": "Neu1", "ZAHL": 1}, {"NAME": "Neu2"})");
    {
        STDDATAWINDOW w(testsupport::context(), nullptr, file, false);
        w.VIEWFORM();
        QLineEdit* name = w.daten().form()->edit(0);
        name->setText("Geändert");
        name->setModified(true);
        emit name->editingFinished();
        ui->replies = {ui::Reply::Yes, ui::Reply::No};
        ui->paths = {other};
        w.APPEND_DBF();
        w.close();
    }
    EXPECT_EQ(column("NAME", file), QStringList({"Geändert", "Schmidt", "Bauer", "Neu1", "Neu2"}));
    EXPECT_EQ(column("NOTIZ", file).first(), "erste");

    toolstest::FaultEngine engine;
    engine.faults.failAppendFrom = true;
    {
        STDDATAWINDOW w(testsupport::context(), nullptr, file, false);
        ui->replies = {ui::Reply::Yes, ui::Reply::Yes};
        ui->paths = {other};
        w.APPEND_DBF();
        EXPECT_TRUE(ui->shown("Fehler", "Die Tabelle wurde wiederhergestellt."));
        EXPECT_EQ(w.browser().rowCount(), 5);
        w.close();
    }
    EXPECT_EQ(column("NAME", file), QStringList({"Geändert", "Schmidt", "Bauer", "Neu1", "Neu2"}));
    EXPECT_EQ(column("NOTIZ", file).first(), "erste");

    engine.faults.failAppendFrom = false;
    {
        STDDATAWINDOW w(testsupport::context(), nullptr, file, false);
        ui->replies = {ui::Reply::Yes, ui::Reply::Yes};
        ui->paths = {other};
        w.APPEND_DBF();
        w.close();
    }
    EXPECT_EQ(column("NAME", file), QStringList({"Neu1", "Neu2"}));
}

// A record held back for a character that the table's code page lacks (here a CP850 file
// appended to an ANSI table) is named in the append's protocol, whose code page lacks it too,
// with the character written as its code point ("Y[U+0131]lmaz"), never as "?"; the box shows
// it as itself.
TEST_F(Browser, TheAppendProtocolWritesACharacterItsCodePageLacksAsItsCodePoint)
{
    struct Fall {
        const char* json;           // the name as python3-dbf gets it
        const char* name;           // as the box shows it
        const char* alsCode;        // as the protocol writes it
        const char* zeichen;        // the character named, as the box shows it
        const char* zeichenAlsCode; // and as the protocol writes it
    };
    const Fall faelle[] = {
        {"Y\\u0131lmaz", "Yılmaz", "Y[U+0131]lmaz", "ı", "[U+0131]"},
        {"Ecke \\u2500 Kante", "Ecke ─ Kante", "Ecke [U+2500] Kante", "─", "[U+2500]"},
    };
    const auto befund = [](const char* zeichen, const char* name) {
        return QStringLiteral("Satz >2<: Feld NAME: Zeichen >") + QString::fromUtf8(zeichen) +
               QStringLiteral("< nicht im Zeichensatz der Tabelle >") + QString::fromUtf8(name) +
               QLatin1Char('<');
    };
    int n = 0;
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        const QString file = standard("fp", "cp1252");
        const QString other =
            fremd("O" + QString::number(++n) + ".DBF", "NAME C(20); NOTIZ M", "fp", "cp850",
                  R"({"NAME": "Gut"}, {"NAME": ")" + QString::fromLatin1(f.json) + R"("})");
        STDDATAWINDOW w(testsupport::context(), nullptr, file, false);
        ui->boxes.clear();
        ui->replies = {ui::Reply::Yes, ui::Reply::No};
        ui->paths = {other};
        w.APPEND_DBF();
        const QStringList box = ui->log().filter("Hinweis|Aus der Datei " + other);
        ASSERT_EQ(box.size(), 1) << ui->log().join('\n').toStdString();
        EXPECT_TRUE(box[0].contains(befund(f.zeichen, f.name))) << box[0].toStdString();
        const QString marke = "Das Protokoll nennt alle mit ihrem Grund:\r\n";
        ASSERT_TRUE(box[0].contains(marke)) << box[0].toStdString();
        const QByteArray protokoll =
            importstest::readAll(box[0].mid(box[0].indexOf(marke) + marke.size()));
        EXPECT_TRUE(edk::fromAnsi(protokoll).contains(befund(f.zeichenAlsCode, f.alsCode) +
                                                      ". Nicht angehängt !"))
            << protokoll.toStdString();
        EXPECT_FALSE(protokoll.contains('?')) << protokoll.toStdString();
        w.close();
    }
}

// Another program's records pass the check of incoming values on their way in: a record with a
// control character or a line break in a one-line field, more than the field holds or a
// character the table's code page lacks is held back and named with its record, field and
// reason in the box and in the protocol; the others are appended with their notes as written.
// When every record would be held back, the table stays as it was, also with "empty first".
TEST_F(Browser, AppendDbfHoldsBackAndNamesWhatWouldNotArriveAsWritten)
{
    const QString file = standard("fp", "cp850");
    const QString other = fremd("O.DBF", "NAME C(20); ZAHL N(5,0); NOTIZ M", "fp", "cp1252",
                                R"({"NAME": "Gut1", "ZAHL": 1, "NOTIZ": "zwei\r\nZeilen"},)"
                                R"({"NAME": "Steuer\u0001"},)"
                                R"({"NAME": "Hof\r\nHaus"},)"
                                R"({"NAME": "Viel zu langer Name"},)"
                                R"({"NAME": "5 \u20ac"},)"
                                R"({"NAME": "Gut2", "ZAHL": 2},)"
                                R"({"NAME": "Weg\u0001"})",
                                "6");
    const QStringList vorher{"Müller", "Schmidt", "Bauer"};
    const QStringList befunde{
        "Satz >2<: Feld NAME: Steuerzeichen (Zeichen 0x01) >Steuer[0x01]<",
        "Satz >3<: Feld NAME: Zeilenumbruch (Zeichen 0x0D) in einem einzeiligen Feld "
        ">Hof[0x0D][0x0A]Haus<",
        "Satz >4<: Feld NAME: Wert mit 19 Zeichen, das Feld fasst 10 >Viel zu la...<",
        "Satz >5<: Feld NAME: Zeichen >€< nicht im Zeichensatz der Tabelle >5 €<"};
    {
        STDDATAWINDOW w(testsupport::context(), nullptr, file, false);
        ui->replies = {ui::Reply::Yes, ui::Reply::No};
        ui->paths = {other};
        w.APPEND_DBF();
        EXPECT_EQ(w.browser().rowCount(), 5);
        const QStringList box = ui->log().filter("Hinweis|Aus der Datei " + other);
        ASSERT_EQ(box.size(), 1) << ui->log().join('\n').toStdString();
        EXPECT_TRUE(box[0].contains(" wurden 2 Datensätze angehängt.\r\n\r\n4 Datensätze wurden "
                                    "nicht übernommen:\r\n- " +
                                    befunde.join("\r\n- ")))
            << box[0].toStdString();
        // The protocol names every record held back.
        const QString marke = "Das Protokoll nennt alle mit ihrem Grund:\r\n";
        ASSERT_TRUE(box[0].contains(marke)) << box[0].toStdString();
        const QString protokoll = box[0].mid(box[0].indexOf(marke) + marke.size());
        const QString text = edk::fromAnsi(importstest::readAll(protokoll));
        for (const QString& b : befunde)
            EXPECT_TRUE(text.contains(b + ". Nicht angehängt !")) << text.toStdString();
        EXPECT_FALSE(text.contains("Weg"));
        w.close();
    }
    EXPECT_EQ(column("NAME", file), vorher + QStringList({"Gut1", "Gut2"}));
    EXPECT_EQ(column("NOTIZ", file).mid(3), QStringList({"zwei\r\nZeilen", ""}));

    // Emptied first: the records held back stay out of the new content as well.
    {
        STDDATAWINDOW w(testsupport::context(), nullptr, file, false);
        ui->boxes.clear();
        ui->replies = {ui::Reply::Yes, ui::Reply::Yes};
        ui->paths = {other};
        w.APPEND_DBF();
        EXPECT_TRUE(ui->shown("Hinweis", " wurden 2 Datensätze angehängt."));
        w.close();
    }
    EXPECT_EQ(column("NAME", file), QStringList({"Gut1", "Gut2"}));

    // Nothing of the file would arrive as written: nothing is emptied or appended.
    const QString schlecht =
        fremd("S.DBF", "NAME C(20); NOTIZ M", "fp", "cp1252", R"({"NAME": "A\u0001"})");
    const QByteArray stand = importstest::readAll(file);
    {
        STDDATAWINDOW w(testsupport::context(), nullptr, file, false);
        ui->boxes.clear();
        ui->replies = {ui::Reply::Yes, ui::Reply::Yes};
        ui->paths = {schlecht};
        w.APPEND_DBF();
        EXPECT_TRUE(ui->shown("Hinweis", "Aus der Datei " + schlecht +
                                             " wurden 0 Datensätze angehängt.\r\n\r\n1 "
                                             "Datensatz wurde nicht übernommen:\r\n- Satz >1<: "
                                             "Feld NAME: Steuerzeichen (Zeichen 0x01) >A[0x01]<"))
            << ui->log().join('\n').toStdString();
        EXPECT_EQ(w.browser().rowCount(), 2);
        w.close();
    }
    EXPECT_EQ(importstest::readAll(file), stand);
}

// A spreadsheet's DBF holds every field as text: a text that names a number, a date or a
// logical arrives in the number, date and logical field by the rules of every import; one that
// names none holds its record back, named, and not counted as appended. Written by python3-dbf,
// read back with dbfread.
TEST_F(Browser, AppendDbfConvertsTextIntoTheFieldsType)
{
    const QString file = standard();
    const QString other =
        fremd("TEXT.DBF", "NAME C(10); ZAHL C(10); AM C(10); JA C(1)", "db3", "cp1252",
              R"({"NAME": "Text1", "ZAHL": "12", "AM": "24.12.2025", "JA": "T"},)"
              R"({"NAME": "Text2", "ZAHL": " 7 ", "AM": "20260115", "JA": "F"},)"
              R"({"NAME": "Falsch", "ZAHL": "zwölf"},)"
              R"({"NAME": "Datum", "AM": "31.02.2025"},)"
              R"({"NAME": "Ja", "JA": "j"},)"
              R"({"NAME": "Logik", "JA": "?"},)"
              R"({"NAME": "Vielleich", "JA": "v"})");
    {
        STDDATAWINDOW w(testsupport::context(), nullptr, file, false);
        ui->replies = {ui::Reply::Yes, ui::Reply::No};
        ui->paths = {other};
        w.APPEND_DBF();
        const QStringList box = ui->log().filter("Hinweis|Aus der Datei " + other);
        ASSERT_EQ(box.size(), 1) << ui->log().join('\n').toStdString();
        EXPECT_TRUE(box[0].contains(
            " wurden 4 Datensätze angehängt.\r\n\r\n3 Datensätze wurden nicht übernommen:\r\n"
            "- Satz >3<: Feld ZAHL: Wert >zwölf< passt nicht in ein Feld vom Typ N\r\n"
            "- Satz >4<: Feld AM: Wert >31.02.2025< passt nicht in ein Feld vom Typ D\r\n"
            "- Satz >7<: Feld JA: Wert >v< passt nicht in ein Feld vom Typ L"))
            << box[0].toStdString();
        w.close();
    }
    EXPECT_EQ(column("NAME", file).mid(3), QStringList({"Text1", "Text2", "Ja", "Logik"}));
    EXPECT_EQ(column("ZAHL", file).mid(3), QStringList({"12", "7", "0", "0"}));
    EXPECT_EQ(column("AM", file).mid(3), QStringList({"2025-12-24", "2026-01-15", "", ""}));
    EXPECT_EQ(column("JA", file).mid(3), QStringList({"T", "F", "T", "F"}));
}

// A number arrives in a number field with all its digits, or its record is held back and named
// in the protocol: the spreadsheet's texts of the cases every import shares, into ZAHL N(5,0).
TEST_F(Browser, AppendDbfTakesANumberOnlyWithAllItsDigits)
{
    const QString file = standard();
    QStringList saetze, namen, zahlen, befunde;
    for (const testsupport::ZahlFall& f : testsupport::kZahlFaelle) {
        const QString name = QStringLiteral("N%1").arg(saetze.size() + 1);
        saetze << QStringLiteral(R"({"NAME": "%1", "ZAHL": "%2"})")
                      .arg(name, QString::fromUtf8(f.text));
        if (f.ganzzahl) {
            namen << name;
            zahlen << QString::number(*f.ganzzahl);
        } else {
            befunde << QStringLiteral("Satz >%1<: Feld ZAHL: ").arg(saetze.size()) +
                           QString::fromUtf8(f.befund);
        }
    }
    const QString other =
        fremd("ZAHLEN.DBF", "NAME C(10); ZAHL C(10)", "db3", "cp1252", saetze.join(','));
    {
        STDDATAWINDOW w(testsupport::context(), nullptr, file, false);
        ui->replies = {ui::Reply::Yes, ui::Reply::No};
        ui->paths = {other};
        w.APPEND_DBF();
        const QStringList box = ui->log().filter("Hinweis|Aus der Datei " + other);
        ASSERT_EQ(box.size(), 1) << ui->log().join('\n').toStdString();
        EXPECT_TRUE(
            box[0].contains(QStringLiteral(" wurden %1 Datensätze angehängt.").arg(namen.size())))
            << box[0].toStdString();
        const QString marke = "Das Protokoll nennt alle mit ihrem Grund:\r\n";
        ASSERT_TRUE(box[0].contains(marke)) << box[0].toStdString();
        const QString text =
            edk::fromAnsi(importstest::readAll(box[0].mid(box[0].indexOf(marke) + marke.size())));
        for (const QString& b : befunde)
            EXPECT_TRUE(text.contains(b)) << b.toStdString() << "\n" << text.toStdString();
        w.close();
    }
    EXPECT_EQ(column("NAME", file).mid(3), namen);
    EXPECT_EQ(column("ZAHL", file).mid(3), zahlen);
}

// The append into the candidate table checks every record before the first is appended: a
// number of a wider field, or with places VRECNO N(6,0) does not keep, holds its record back,
// named; the others are appended whole, with the personal number and time index every new
// candidate record gets. Written by python3-dbf, read back with dbfread.
TEST_F(Browser, AppendDbfChecksEveryRecordFirstAndGivesNewCandidatesTheirFields)
{
    const QString other = fremd("BREIT.DBF", "NAME C(40); VRECNO N(9,1)", "db3", "cp1252",
                                R"({"NAME": "Erster", "VRECNO": 0},)"
                                R"({"NAME": "Halb", "VRECNO": 12.5},)"
                                R"({"NAME": "Breit", "VRECNO": 1234567},)"
                                R"({"NAME": "Vierter", "VRECNO": 0})");
    const QString pruefung = dp + "PRUEFUNG.DBF";
    {
        STDDATAWINDOW w(testsupport::context(), nullptr, pruefung, false);
        ui->replies = {ui::Reply::Yes, ui::Reply::No};
        ui->paths = {other};
        w.APPEND_DBF();
        const QStringList box = ui->log().filter("Hinweis|Aus der Datei " + other);
        ASSERT_EQ(box.size(), 1) << ui->log().join('\n').toStdString();
        EXPECT_TRUE(box[0].contains(
            " wurden 2 Datensätze angehängt.\r\n\r\n2 Datensätze wurden nicht übernommen:\r\n"
            "- Satz >2<: Feld VRECNO: Wert >12,5< hat mehr Nachkommastellen, als das Feld "
            "N(6,0) fasst\r\n"
            "- Satz >3<: Feld VRECNO: Wert >1234567< braucht 7 Stellen, das Feld N(6,0) "
            "fasst 6"))
            << box[0].toStdString();
        EXPECT_TRUE(ui->log().filter("Fehler|").isEmpty()) << ui->log().join('\n').toStdString();
        w.close();
    }
    const QJsonArray recs = dbfread(pruefung);
    ASSERT_EQ(recs.size(), 2);
    const QRegularExpression tindex(QStringLiteral("^[0-9]{8}_[0-9]{6}_00000([12])_00$"));
    for (int i = 0; i < 2; ++i) {
        const QJsonObject r = recs[i].toObject();
        EXPECT_EQ(r["NAME"].toString(), i == 0 ? "Erster" : "Vierter");
        EXPECT_EQ(r["VRECNO"].toString(), "0");
        EXPECT_EQ(r["PERSNR"].toString(), QStringLiteral("D%1_000").arg(i + 1, 10, 10, QChar('0')));
        const QRegularExpressionMatch m = tindex.match(r["TINDEX"].toString());
        ASSERT_TRUE(m.hasMatch()) << r["TINDEX"].toString().toStdString();
        EXPECT_EQ(m.captured(1), QString::number(i + 1));
    }
}

// The append into the candidate table checks the exam numbers as every import does: a record
// whose number a stored candidate holds in its period (Teil 1 or Teil 2), or an earlier record
// of the file, is held back and named; with the table emptied first, only the file's own
// numbers count.
TEST_F(Browser, AppendDbfKeepsExamNumbersUniqueInTheirPeriod)
{
    makeCandidates({toolstest::kandidat("2026WI", "01"),
                    toolstest::kandidat("2026SO", "02", {{"JAHR_G", "2027WI"}, {"PNR_G", "11"}})});
    const QString other = fremd(
        "NUMMERN.DBF", "NAME C(40); JAHR C(6); PNR C(5); JAHR_G C(6); PNR_G C(5)", "db3", "cp1252",
        R"({"NAME": "Doppelt1", "JAHR": "2026WI", "PNR": "01"},)"
        R"({"NAME": "Doppelt2", "JAHR_G": "2027WI", "PNR_G": "11"},)"
        R"({"NAME": "Frei", "JAHR": "2026WI", "PNR": "03"},)"
        R"({"NAME": "Zweimal", "JAHR": "2026WI", "PNR": "3"})");
    const QString pruefung = dp + "PRUEFUNG.DBF";
    {
        STDDATAWINDOW w(testsupport::context(), nullptr, pruefung, false);
        ui->replies = {ui::Reply::Yes, ui::Reply::No};
        ui->paths = {other};
        w.APPEND_DBF();
        EXPECT_TRUE(ui->shown("Hinweis", " wurde 1 Datensatz angehängt."))
            << ui->log().join('\n').toStdString();
        for (const char* satz : {"Satz >1<: ", "Satz >2<: ", "Satz >4<: "})
            EXPECT_TRUE(ui->shown("Hinweis", QString::fromUtf8(satz)))
                << satz << ui->log().join('\n').toStdString();
        w.close();
    }
    EXPECT_EQ(column("NAME", pruefung), QStringList({"Name 01", "Name 02", "Frei"}));
    // Emptied first: the stored numbers go, the file's second "3" still stays out.
    {
        STDDATAWINDOW w(testsupport::context(), nullptr, pruefung, false);
        ui->boxes.clear();
        ui->replies = {ui::Reply::Yes, ui::Reply::Yes};
        ui->paths = {other};
        w.APPEND_DBF();
        EXPECT_TRUE(ui->shown("Hinweis", " wurden 3 Datensätze angehängt."))
            << ui->log().join('\n').toStdString();
        w.close();
    }
    EXPECT_EQ(column("NAME", pruefung), QStringList({"Doppelt1", "Doppelt2", "Frei"}));
}

TEST_F(Browser, PrintPreviewMinimisesAndRestoresThroughTheMethodName)
{
    STDDATAWINDOW w(testsupport::context(), nullptr, standard(), false);
    w.show();
    EXPECT_TRUE(QMetaObject::invokeMethod(&w, "ICONIZECHILD"));
    EXPECT_TRUE(w.isMinimized());
    EXPECT_TRUE(QMetaObject::invokeMethod(&w, "RESIZECHILD"));
    EXPECT_FALSE(w.isMinimized());
    w.close();
}

// "Fenster-Druck" goes through the print dialog as every print of the program: the PDF file
// chosen there gets the view, in the table view and in the form view; a cell too wide even in
// the smallest type ends with the mark of its cut; a dialog closed without a choice prints
// nothing and shows no box.
TEST_F(Browser, PrintsThroughThePrintDialogIntoAPdfFile)
{
    const QString lang = QString(60, QLatin1Char('W')) + QStringLiteral("ENDE");
    const QString file =
        make("T.DBF", "fp", "cp1252",
             R"({"NAME": "Müller", "ZAHL": 5, "AM": "20240101", "JA": "T", "NOTIZ": "erste"},)"
             R"({"NAME": "Schmidt", "ZAHL": 15, "JA": "F", "NOTIZ": ")" +
                 lang + R"("})");
    STDDATAWINDOW w(testsupport::context(), nullptr, file, false);
    w.resize(800, 500);
    struct Fall {
        const char* name;
        bool maske;
        QRegularExpression kopf, satz;
    };
    const Fall faelle[] = {
        {"table view", false, QRegularExpression("NAME +ZAHL +AM +JA +NOTIZ"),
         QRegularExpression("Schmidt +15")},
        {"form view", true, QRegularExpression("NAME +Schmidt"), QRegularExpression("ZAHL +15")},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        if (f.maske) {
            w.GOBOTTOM();
            w.VIEWFORM();
        }
        const QString pdf = root.file(QString("druck-%1.pdf").arg(f.maske));
        printtest::Offered angeboten;
        ui->dialogHandlers.push_back(printtest::answer({"toFile", pdf}, &angeboten));
        ui->boxes.clear();
        EXPECT_TRUE(w.FILEPRINT()) << ui->log().join("\n").toStdString();
        EXPECT_TRUE(angeboten.shown);
        EXPECT_TRUE(ui->boxes.empty()) << ui->log().join("\n").toStdString();
        QString text;
        ASSERT_EQ(testsupport::runProgram("pdftotext", {"-layout", pdf, "-"}, &text), 0);
        EXPECT_TRUE(text.contains(f.kopf)) << text.toStdString();
        EXPECT_TRUE(text.contains(f.satz)) << text.toStdString();
        // In the table the note is cut where its column ends, with its mark; the form has room
        // for all of it.
        EXPECT_EQ(text.contains(QString::fromUtf8("WWWW\u2026")), !f.maske) << text.toStdString();
        EXPECT_EQ(text.contains("WWWWENDE"), f.maske) << text.toStdString();
    }
    ui->dialogHandlers.push_back(printtest::cancel());
    ui->boxes.clear();
    EXPECT_FALSE(w.FILEPRINT());
    EXPECT_TRUE(ui->boxes.empty()) << ui->log().join("\n").toStdString();
    w.close();
}

} // namespace

// A DBF without a code-page mark (byte 29 is 0, as DOS tools leave it) names none: its texts are
// weighed over the whole file. An OEM file whose only letter beyond ASCII is "ß" (ANSI "á") fits
// both code pages: its record is held back with both readings named, never appended as
// "Strauá"; an ANSI file whose letters only ANSI has is appended as written. Written by
// python3-dbf, its mark then cleared.
TEST_F(Browser, AppendDbfWeighsTheTextsOfAFileWithoutACodePageMark)
{
    struct Fall {
        const char* codepage;
        const char* records;
        QStringList angehaengt;
        QString befund; // the box's line of the record held back
    };
    const Fall faelle[] = {
        {"cp850",
         R"({"NAME": "Strauß"},{"NAME": "Paul"})",
         {"Paul"},
         "Satz >1<: Feld NAME: Der Text passt zu den Zeichensätzen ANSI (CP1252) und OEM (CP850) "
         "gleich gut und die Datei nennt ihren Zeichensatz nicht: als ANSI (CP1252) gelesen "
         ">Strauá<, als OEM (CP850) gelesen >Strauß<"},
        {"cp1252", R"({"NAME": "Jörg Groß"},{"NAME": "Paul"})", {"Jörg Groß", "Paul"}, {}},
    };
    const QString file = standard("fp", "cp850");
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.codepage);
        const QString other = fremd(QStringLiteral("U_%1.DBF").arg(f.codepage), "NAME C(20)", "db3",
                                    f.codepage, f.records);
        {
            QFile kopf(other);
            ASSERT_TRUE(kopf.open(QIODevice::ReadWrite) && kopf.seek(29) &&
                        kopf.write(QByteArray(1, '\0')) == 1);
        }
        const QStringList vorher = column("NAME", file);
        {
            STDDATAWINDOW w(testsupport::context(), nullptr, file, false);
            ui->boxes.clear();
            ui->replies = {ui::Reply::Yes, ui::Reply::No};
            ui->paths = {other};
            w.APPEND_DBF();
            if (!f.befund.isEmpty()) {
                EXPECT_TRUE(ui->shown("Hinweis", f.befund)) << ui->log().join('\n').toStdString();
            }
            w.close();
        }
        EXPECT_EQ(column("NAME", file), vorher + f.angehaengt);
    }
}
