// Every date field of both programs' forms takes a date as people type it: with dots, without,
// with one-digit day and month, or pasted; anything else is refused where the user sees it and
// the previous date stays. The fields are read from the forms themselves, so a date field added
// to a form is in the table too.
#include "common/foundation/Datumsfeld.h"
#include "platform/ui/scripted_ui.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QXmlStreamReader>
#include <functional>
#include <gtest/gtest.h>

using edk::Datumsfeld;

namespace
{

struct Feld {
    QString form;
    QString name;
    QString klasse;
    QString format;
    QString bezeichnung; // the accessible name a refused command names it by
};

// The date fields of every form under resources/forms.
std::vector<Feld> datumsfelder()
{
    std::vector<Feld> out;
    const QDir forms(QStringLiteral(EDK_SOURCE_DIR "/resources/forms"));
    for (const QString& datei : forms.entryList({QStringLiteral("*.ui")}, QDir::Files)) {
        QFile f(forms.filePath(datei));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << datei.toStdString();
        QXmlStreamReader xml(&f);
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement() || xml.name() != QLatin1String("widget"))
                continue;
            const QString klasse = xml.attributes().value(QLatin1String("class")).toString();
            if (!klasse.contains(QLatin1String("Date")) &&
                klasse != QLatin1String("edk::Datumsfeld"))
                continue;
            Feld feld{datei, xml.attributes().value(QLatin1String("name")).toString(), klasse,
                      QStringLiteral("dd.MM.yy"), // without a format: the toolkit's short form
                      QString()};
            // The field's own properties, up to its end.
            for (int tiefe = 1; tiefe > 0 && !xml.atEnd();) {
                xml.readNext();
                if (xml.isEndElement())
                    --tiefe;
                if (!xml.isStartElement())
                    continue;
                ++tiefe;
                if (tiefe == 2 && xml.name() == QLatin1String("property")) {
                    const auto eigenschaft = xml.attributes().value(QLatin1String("name"));
                    QString* ziel = eigenschaft == QLatin1String("displayFormat") ? &feld.format
                                    : eigenschaft == QLatin1String("accessibleName")
                                        ? &feld.bezeichnung
                                        : nullptr;
                    if (ziel) {
                        xml.readNextStartElement();    // <string>
                        *ziel = xml.readElementText(); // up to </string>
                    }
                }
            }
            out.push_back(feld);
        }
        EXPECT_FALSE(xml.hasError()) << datei.toStdString();
    }
    return out;
}

struct Eingabe {
    const char* was;
    QString text;
    bool einfuegen;        // pasted with Ctrl+V instead of typed
    QDate tag;             // the date taken; invalid: refused
    const char* nurFormat; // the display format the case is for
};

const QDate kVorher(2000, 1, 1);

const Eingabe kEingaben[] = {
    {"with dots", QStringLiteral("10.06.2004"), false, QDate(2004, 6, 10), "dd.MM.yyyy"},
    {"without dots", QStringLiteral("10062004"), false, QDate(2004, 6, 10), "dd.MM.yyyy"},
    {"one-digit month", QStringLiteral("10.6.2004"), false, QDate(2004, 6, 10), "dd.MM.yyyy"},
    {"one-digit day and month", QStringLiteral("1.6.2004"), false, QDate(2004, 6, 1), "dd.MM.yyyy"},
    {"pasted with dots", QStringLiteral("10.06.2004"), true, QDate(2004, 6, 10), "dd.MM.yyyy"},
    {"pasted without dots, blanks around", QStringLiteral(" 10062004 "), true, QDate(2004, 6, 10),
     "dd.MM.yyyy"},
    {"two-digit year", QStringLiteral("10.06.04"), false, QDate(), "dd.MM.yyyy"},
    {"no such day", QStringLiteral("31.02.2004"), false, QDate(), "dd.MM.yyyy"},
    {"too few digits", QStringLiteral("1062004"), false, QDate(), "dd.MM.yyyy"},
    {"pasted word", QStringLiteral("zehnter Juni"), true, QDate(), "dd.MM.yyyy"},
    {"year", QStringLiteral("2004"), false, QDate(2004, 1, 1), "yyyy"},
    {"pasted year", QStringLiteral("2004"), true, QDate(2004, 1, 1), "yyyy"},
    {"whole date into a year field", QStringLiteral("10.06.2004"), false, QDate(), "yyyy"},
    {"pasted whole date into a year field", QStringLiteral("10.06.2004"), true, QDate(), "yyyy"},
};

} // namespace

TEST(Datumsfelder, EveryFormUsesTheDateFieldThatTakesTypedDates)
{
    const std::vector<Feld> felder = datumsfelder();
    ASSERT_FALSE(felder.empty());
    for (const Feld& f : felder) {
        EXPECT_EQ(f.klasse, QStringLiteral("edk::Datumsfeld"))
            << f.form.toStdString() << " " << f.name.toStdString();
        // A command stopped by the field names it as the form labels it.
        EXPECT_FALSE(f.bezeichnung.isEmpty())
            << f.form.toStdString() << " " << f.name.toStdString();
    }
}

TEST(Datumsfelder, EveryDateFieldTakesATypedDateOrRefusesItVisibly)
{
    QWidget fenster;
    auto* layout = new QVBoxLayout(&fenster);
    auto* feld = new Datumsfeld;
    auto* danach = new QLineEdit;
    layout->addWidget(feld);
    layout->addWidget(danach);
    fenster.show();
    QApplication::setActiveWindow(&fenster);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&fenster));
    const QString clipboard = QApplication::clipboard()->text();

    for (const Feld& f : datumsfelder()) {
        feld->setDisplayFormat(f.format);
        for (const Eingabe& e : kEingaben) {
            if (f.format != QLatin1String(e.nurFormat))
                continue;
            SCOPED_TRACE(f.form.toStdString() + " " + f.name.toStdString() + ": " + e.was);
            feld->setDate(kVorher);
            feld->setFocus();
            if (e.einfuegen) {
                QApplication::clipboard()->setText(e.text);
                QTest::keyClick(feld, Qt::Key_V, Qt::ControlModifier);
            } else {
                QTest::keyClicks(feld, e.text);
            }
            danach->setFocus(); // leaves the field, as Tab does
            QCoreApplication::processEvents();
            if (e.tag.isValid()) {
                EXPECT_EQ(feld->date(), e.tag);
                EXPECT_TRUE(feld->abgelehnt().isEmpty());
                EXPECT_EQ(feld->text(), e.tag.toString(f.format));
            } else {
                EXPECT_EQ(feld->date(), kVorher);
                EXPECT_EQ(feld->text(), kVorher.toString(f.format));
                // Refused where the user sees it: the field says what it did not take.
                EXPECT_FALSE(feld->abgelehnt().isEmpty());
                EXPECT_TRUE(feld->toolTip().contains(QString::fromUtf8("kein gültiges Datum")));
                EXPECT_NE(feld->palette().color(QPalette::Base),
                          danach->palette().color(QPalette::Base));
            }
        }
    }
    QApplication::clipboard()->setText(clipboard);
}

// A date field of the format "dd.MM.yyyy" alone in `fenster`, shown, active and in focus.
static Datumsfeld* feldImFenster(QWidget& fenster)
{
    auto* layout = new QVBoxLayout(&fenster);
    auto* feld = new Datumsfeld;
    feld->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    layout->addWidget(feld);
    fenster.show();
    QApplication::setActiveWindow(&fenster);
    if (QTest::qWaitForWindowActive(&fenster))
        feld->setFocus();
    return feld;
}

// Return takes the date typed; Escape while typing puts the previous one back; the arrow keys
// still step the section under the cursor.
TEST(Datumsfelder, ReturnTakesEscapeRestoresArrowsStep)
{
    QWidget fenster;
    Datumsfeld* feld = feldImFenster(fenster);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&fenster));

    feld->setDate(kVorher);
    QTest::keyClicks(feld, QStringLiteral("10.6.2004"));
    QTest::keyClick(feld, Qt::Key_Return);
    EXPECT_EQ(feld->date(), QDate(2004, 6, 10));

    QTest::keyClicks(feld, QStringLiteral("11.07.20"));
    QTest::keyClick(feld, Qt::Key_Escape);
    EXPECT_EQ(feld->date(), QDate(2004, 6, 10));
    EXPECT_EQ(feld->text(), QStringLiteral("10.06.2004"));
    EXPECT_TRUE(feld->abgelehnt().isEmpty());

    // Within limits, as a birthday field has them.
    feld->setDateRange(QDate(1926, 12, 16), QDate(2016, 12, 16));
    for (const char* text : {"10062004", "10.06.2004"}) {
        feld->setDate(QDate(2006, 12, 16));
        QTest::keyClicks(feld, QString::fromLatin1(text));
        QTest::keyClick(feld, Qt::Key_Tab);
        EXPECT_EQ(feld->date(), QDate(2004, 6, 10)) << text;
    }
    feld->clearMaximumDate();
    feld->clearMinimumDate();

    feld->setDate(kVorher);
    feld->setSelectedSection(QDateTimeEdit::DaySection);
    QTest::keyClick(feld, Qt::Key_Up);
    EXPECT_EQ(feld->date(), QDate(2000, 1, 2));
}

// A whole date typed is the field's date at once, before the field is left: a window that
// enables its "Speichern" on a changed date does so while the user still stands in the field.
TEST(Datumsfelder, AWholeTypedDateIsTakenBeforeTheFieldIsLeft)
{
    QWidget fenster;
    Datumsfeld* feld = feldImFenster(fenster);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&fenster));
    for (const char* text : {"10062004", "10.06.2004", "10.6.2004"}) {
        SCOPED_TRACE(text);
        feld->setDate(QDate(2006, 1, 1));
        QList<QDate> gemeldet;
        const auto verbindung =
            QObject::connect(feld, &QDateEdit::dateChanged, [&](QDate d) { gemeldet << d; });
        QTest::keyClicks(feld, QString::fromLatin1(text));
        QObject::disconnect(verbindung);
        ASSERT_FALSE(gemeldet.isEmpty());
        EXPECT_EQ(gemeldet.last(), QDate(2004, 6, 10));
        EXPECT_EQ(feld->date(), QDate(2004, 6, 10));
        QTest::keyClick(feld, Qt::Key_Tab);
        feld->setFocus();
    }
}

// Tab and Shift+Tab after a typed date leave the field, as they leave any other field: the date
// typed is taken or refused visibly first, a day the month has not is never turned into its last
// day, and the focus goes to the neighbour, not to another section of the same field.
TEST(Datumsfelder, TabAfterATypedDateTakesOrRefusesItAndLeavesTheField)
{
    struct Fall {
        const char* text;
        Qt::Key taste;
        QDate tag;  // invalid: refused
        bool shift; // Shift pressed on its own first, as a keyboard sends Shift+Tab
    };
    const Fall faelle[] = {
        {"10.06.2004", Qt::Key_Tab, QDate(2004, 6, 10), false},
        {"10062004", Qt::Key_Tab, QDate(2004, 6, 10), false},
        {"1.6.2004", Qt::Key_Backtab, QDate(2004, 6, 1), false},
        {"31.02.2004", Qt::Key_Tab, QDate(), false},
        {"31.02.2004", Qt::Key_Backtab, QDate(), false},
        {"10.06.04", Qt::Key_Tab, QDate(), false},
        {"10062004", Qt::Key_Backtab, QDate(2004, 6, 10), true},
        {"31022004", Qt::Key_Backtab, QDate(), true},
    };
    QWidget fenster;
    auto* layout = new QVBoxLayout(&fenster);
    auto* davor = new QLineEdit;
    auto* feld = new Datumsfeld;
    auto* danach = new QLineEdit;
    feld->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    layout->addWidget(davor);
    layout->addWidget(feld);
    layout->addWidget(danach);
    fenster.show();
    QApplication::setActiveWindow(&fenster);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&fenster));
    for (const Fall& f : faelle) {
        SCOPED_TRACE(std::string(f.text) + (f.taste == Qt::Key_Tab ? " Tab" : " Shift+Tab") +
                     (f.shift ? " with Shift pressed" : ""));
        feld->setDate(kVorher);
        feld->setFocus();
        // Into the day, as a click at the start of the field puts the cursor.
        feld->setSelectedSection(QDateTimeEdit::DaySection);
        QTest::keyClicks(feld, QString::fromLatin1(f.text));
        if (f.shift) {
            QTest::keyPress(feld, Qt::Key_Shift, Qt::ShiftModifier);
            QTest::keyClick(feld, f.taste, Qt::ShiftModifier);
            QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Shift);
        } else {
            QTest::keyClick(feld, f.taste);
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(QApplication::focusWidget(), f.taste == Qt::Key_Tab ? danach : davor);
        const QDate erwartet = f.tag.isValid() ? f.tag : kVorher;
        EXPECT_EQ(feld->date(), erwartet);
        EXPECT_EQ(feld->text(), erwartet.toString(QStringLiteral("dd.MM.yyyy")));
        EXPECT_EQ(feld->abgelehnt().isEmpty(), f.tag.isValid());
    }
}

// A refusal says what the field takes: a field with limits of its own names them (an example
// outside them would lead nowhere), any other shows an example of its format.
TEST(Datumsfelder, ARefusalNamesTheLimitsOrAnExample)
{
    struct Fall {
        const char* format;
        QDate von, bis; // invalid: the field's defaults
        const char* text;
        const char* hilfe;
    };
    const Fall faelle[] = {
        {"yyyy", QDate(2026, 1, 1), QDate(2026, 12, 31), "2025", "(erlaubt: 2026 bis 2026)"},
        {"dd.MM.yyyy", QDate(1926, 12, 16), QDate(2016, 12, 16), "10.06.2020",
         "(erlaubt: 16.12.1926 bis 16.12.2016)"},
        {"dd.MM.yyyy", QDate(), QDate(), "31.02.2004", "(Beispiel: 10.06.2004)"},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.text);
        QWidget fenster;
        Datumsfeld* feld = feldImFenster(fenster);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&fenster));
        feld->setDisplayFormat(QString::fromLatin1(f.format));
        if (f.von.isValid())
            feld->setDateRange(f.von, f.bis);
        feld->setDate(f.von.isValid() ? f.von : kVorher);
        feld->setFocus();
        QTest::keyClicks(feld, QString::fromLatin1(f.text));
        QTest::keyClick(feld, Qt::Key_Return);
        EXPECT_TRUE(feld->toolTip().contains(QString::fromLatin1(f.hilfe)))
            << feld->toolTip().toStdString();
    }
}

// Before a command a window asks its date fields: a field that refuses its text (left, or still
// being typed when a shortcut starts the command) stops it, named in one box, and gets the focus;
// a date taken in any way (typed, arrow keys, set by the program) ends the refusal; a locked
// field does not stop what the user cannot correct.
TEST(Datumsfelder, ARefusedFieldStopsTheCommandOfItsWindow)
{
    struct Fall {
        const char* was;
        std::function<void(Datumsfeld&, QLineEdit&)> danach; // after "31022004" typed
        bool haelt;
    };
    const Fall faelle[] = {
        {"left", [](Datumsfeld&, QLineEdit& weiter) { weiter.setFocus(); }, true},
        {"still typed", [](Datumsfeld&, QLineEdit&) {}, true},
        {"locked after",
         [](Datumsfeld& f, QLineEdit& weiter) {
             weiter.setFocus();
             f.setEnabled(false);
         },
         false},
        {"arrow key after",
         [](Datumsfeld& f, QLineEdit& weiter) {
             weiter.setFocus();
             f.setFocus();
             f.setSelectedSection(QDateTimeEdit::DaySection);
             QTest::keyClick(&f, Qt::Key_Up);
             weiter.setFocus();
         },
         false},
        {"set by the program",
         [](Datumsfeld& f, QLineEdit& weiter) {
             weiter.setFocus();
             f.setDate(QDate(2010, 5, 5));
         },
         false},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.was);
        ui::ScriptedUi fragen;
        QWidget fenster;
        auto* layout = new QVBoxLayout(&fenster);
        auto* anderes = new Datumsfeld;
        auto* feld = new Datumsfeld;
        auto* weiter = new QLineEdit;
        for (Datumsfeld* d : {anderes, feld}) {
            d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
            d->setDate(kVorher);
            layout->addWidget(d);
        }
        feld->setAccessibleName(QStringLiteral("Beginn der Lehrzeit"));
        layout->addWidget(weiter);
        fenster.show();
        QApplication::setActiveWindow(&fenster);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&fenster));
        feld->setFocus();
        QTest::keyClicks(feld, QStringLiteral("31022004"));
        f.danach(*feld, *weiter);
        EXPECT_EQ(edk::datumsfelderGenommen(fenster, fragen), !f.haelt);
        if (f.haelt) {
            ASSERT_EQ(fragen.boxes.size(), 1u);
            EXPECT_EQ(fragen.boxes[0].caption, QStringLiteral("Hinweis"));
            EXPECT_EQ(fragen.boxes[0].text,
                      QString::fromUtf8("Im Feld -Beginn der Lehrzeit- steht kein gültiges "
                                        "Datum: 31022004\r\n\r\nBitte korrigieren Sie das Datum. "
                                        "Der Vorgang wurde nicht gestartet."));
            EXPECT_EQ(feld->date(), kVorher);
            EXPECT_EQ(QApplication::focusWidget(), feld);
        } else {
            EXPECT_TRUE(fragen.boxes.empty());
        }
    }
}
