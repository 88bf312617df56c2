// The group configuration window driven offscreen when a choice of trade area, season, year or
// part finds no weighting: every control gives a box through the same step, and leaves
// "Speichern" and "Gruppen-Standard" in the same state.
#include "examdesk/groups/ConfigContext.h"
#include "examdesk/support/groups_fixture.h"
#include "support/run_context.h"

#include <QComboBox>
#include <QDateEdit>
#include <QTest>
#include <functional>

using edk::groups::KONFIG_WND;
using namespace groupstest;

namespace
{

// The record of a part and trade area with its keys only: it holds no weighting.
Fields ohneWichtung(const Fields& r)
{
    Fields out;
    for (const char* k : {"VO", "TEIL", "KZ", "BERUF", "DATUM", "WIG"})
        out[QLatin1String(k)] = r.at(QLatin1String(k));
    return out;
}

} // namespace

// Each change of the choice (trade area, season, year, part) and "Hole Wichtungen" × the
// weighting of the new choice stored or missing. Stored: it is loaded without a box. Missing:
// when the fields showed a stored weighting of the same part, the question whether to keep it as
// a proposal comes ("Nein", the default, leaves the fields empty, "Ja" keeps them for
// "Speichern"); for another part, whose fields differ, or with nothing stored on show, a notice
// says that the fields are empty. Either way "Gruppen-Standard" is on afterwards and fills in
// what "Speichern" then writes.
TEST_F(GroupsTest, EveryChoiceWithoutAWeightingSaysSoTheSameWay)
{
    enum class Gespeichert { Ja, FehltNein, FehltJa };
    const struct Art {
        const char* name;
        std::function<void(KONFIG_WND&)> tun;
        const char* zeitraum;
        bool teil2;
        const char* beruf;
        int satz;   // index of the chosen record in standardRecords()
        bool frage; // missing: the weighting on show is offered (else a notice)
    } arten[] = {
        {"trade area",
         [](KONFIG_WND& w) {
             auto* cb = w.findChild<QComboBox*>(QStringLiteral("CB1"));
             cb->setFocus();
             QTest::keyClick(cb, Qt::Key_End);
         },
         "2024SO", false, "8", 14, true},
        {"season", [](KONFIG_WND& w) { QTest::mouseClick(check(w, "CHK1"), Qt::LeftButton); },
         "2024WI", false, "1", 0, true},
        {"year",
         [](KONFIG_WND& w) {
             auto* d = w.findChild<QDateEdit*>(QStringLiteral("DTP1"));
             d->setFocus();
             QTest::keyClick(d, Qt::Key_Up);
         },
         "2025SO", false, "1", 0, true},
        {"part", [](KONFIG_WND& w) { QTest::mouseClick(check(w, "CHK2"), Qt::LeftButton); },
         "2024SO", true, "1", 1, false},
        // The same choice again: missing, the window opened on empty fields.
        {"Hole Wichtungen",
         [](KONFIG_WND& w) { QTest::mouseClick(button(w, "PSHHOLE"), Qt::LeftButton); }, "2024SO",
         false, "1", 0, false},
    };
    for (const Art& a : arten)
        for (const Gespeichert g :
             {Gespeichert::Ja, Gespeichert::FehltNein, Gespeichert::FehltJa}) {
            // Without a question there is nothing to answer.
            if (!a.frage && g == Gespeichert::FehltJa)
                continue;
            SCOPED_TRACE(std::string(a.name) + (g == Gespeichert::Ja          ? ", stored"
                                                : g == Gespeichert::FehltNein ? ", missing, Nein"
                                                                              : ", missing, Ja"));
            const QString zeitraum = QLatin1String(a.zeitraum);
            for (const char* z : {"2024SO", "2024WI", "2025SO"})
                QDir(dp + QLatin1String(z)).removeRecursively();
            makeTable(table("2024SO"), standardRecords());
            if (zeitraum != QLatin1String("2024SO"))
                makeTable(table(zeitraum), standardRecords());
            if (g != Gespeichert::Ja) {
                auto recs = standardRecords();
                recs[size_t(a.satz)] = ohneWichtung(recs[size_t(a.satz)]);
                QFile::remove(table(zeitraum));
                makeTable(table(zeitraum), recs);
            }
            const QByteArray vorher = readAll(table(zeitraum));

            KONFIG_WND w(testsupport::context(), nullptr);
            ASSERT_TRUE(w.SETUP(QStringLiteral("2024SO")));
            w.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
            ui->boxes.clear();
            ui->replies = {g == Gespeichert::FehltJa ? ui::Reply::Yes : ui::Reply::No};
            a.tun(w);
            const QString log = ui->log().join('\n');

            // The window names the new choice.
            EXPECT_EQ(label(w, "TXT101"), table(zeitraum));
            EXPECT_EQ(label(w, "TXT104"),
                      zeitraum + QStringLiteral(" * Teil ") + (a.teil2 ? "2" : "1") +
                          QStringLiteral(" * VO2021 * ") +
                          edk::groups::berufName(testsupport::context(), QLatin1String(a.beruf)));
            const QString fehlt =
                QStringLiteral("Der Zeitraum ") + zeitraum + QStringLiteral(" hat für Teil ") +
                (a.teil2 ? "2" : "1") + QStringLiteral(", ") +
                edk::groups::berufName(testsupport::context(), QLatin1String(a.beruf)) +
                QStringLiteral(" noch keine Wichtung.");
            const bool frage = g != Gespeichert::Ja && a.frage;
            const bool hinweis = g != Gespeichert::Ja && !a.frage;
            EXPECT_EQ(ui->boxes.size(), g == Gespeichert::Ja ? 0u : 1u) << log.toStdString();
            EXPECT_EQ(ui->shown(QStringLiteral("Wichtung übernehmen"), fehlt), frage)
                << log.toStdString();
            if (frage && !ui->boxes.empty()) {
                EXPECT_EQ(ui->boxes.front().defaultReply, ui::Reply::No);
                EXPECT_TRUE(ui->shown(QStringLiteral("Wichtung übernehmen"),
                                      QStringLiteral("Sollen die Eingabefelder die Wichtung von "
                                                     "2024SO Teil 1 für Energie- und "
                                                     "Gebäudetechnik als Vorschlag behalten ?")));
            }
            EXPECT_EQ(ui->shown(QStringLiteral("Hinweis"),
                                fehlt + QStringLiteral("\r\n\r\nDie Eingabefelder sind leer.")),
                      hinweis)
                << log.toStdString();
            EXPECT_EQ(ui->replies.empty(), frage) << "only the question takes an answer";

            // What the fields show and the buttons afterwards.
            const QString titel = g == Gespeichert::Ja ? (a.teil2 ? "Kundenauftrag" : "Planung")
                                  : g == Gespeichert::FehltJa ? "Planung"
                                                              : "";
            EXPECT_EQ(field(w, 78), titel);
            EXPECT_FALSE(w.changed());
            EXPECT_EQ(button(w, "PSHSAVE")->isEnabled(), g == Gespeichert::FehltJa);
            EXPECT_TRUE(button(w, "PSHSTANDARD")->isEnabled());
            EXPECT_TRUE(button(w, "PSHCLEAR")->isEnabled());
            EXPECT_EQ(readAll(table(zeitraum)), vorher) << "nothing written yet";

            if (g == Gespeichert::FehltNein) {
                // "Gruppen-Standard" fills the empty fields, and "Speichern" takes them.
                ui->boxes.clear();
                QTest::mouseClick(button(w, "PSHSTANDARD"), Qt::LeftButton);
                EXPECT_EQ(field(w, 78), a.teil2 ? "Kundenauftrag" : "Planung");
                EXPECT_TRUE(button(w, "PSHSAVE")->isEnabled());
                ui->replies.clear();
                QTest::mouseClick(button(w, "PSHSAVE"), Qt::LeftButton);
                EXPECT_TRUE(ui->shown(QStringLiteral("Hinweis"),
                                      QStringLiteral("Die Daten wurden in der Datei -WICHTUNG- "
                                                     "gespeichert !")))
                    << ui->log().join('\n').toStdString();
                EXPECT_FALSE(ui->shown(QStringLiteral("Wichtung überschreiben")))
                    << "there was nothing to overwrite";
                EXPECT_EQ(findRecord(dbfread(table(zeitraum)), a.teil2 ? "2" : "1",
                                     QLatin1String(a.beruf))
                              .value("GT1")
                              .toString()
                              .trimmed(),
                          a.teil2 ? "Kundenauftrag" : "Planung");
            }
            w.hide();
        }
}

// A change of the year to a period whose group file is empty (0 bytes), cut off inside its
// header, holds no record, or is missing: one box says what is wrong, no second one follows for
// the same cause, and nothing is written (no file made, the file there left as it is).
TEST_F(GroupsTest, AYearWithAnEmptyOrMissingGroupFileGivesOneBox)
{
    const struct {
        const char* name;
        const char* inhalt; // nullptr: a table without records; "-": no file
        const char* titel;
        const char* text;
    } cases[] = {
        {"0 bytes", "", "Die Gruppendatei ist nicht lesbar",
         "ist leer oder beschädigt und kann nicht gelesen werden !"},
        {"cut off", "\x03\x7c\x05\x02", "Die Gruppendatei ist nicht lesbar",
         "ist leer oder beschädigt und kann nicht gelesen werden !"},
        // The question whether to keep the weighting on show as a proposal ("Nein").
        {"no record", nullptr, "Wichtung übernehmen", "noch keine Wichtung.\r\n\r\nSollen"},
        {"missing", "-", "Wichtung übernehmen", "Es gibt noch keine Gruppen-Datei:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* z : {"2024SO", "2025SO"})
            QDir(dp + QLatin1String(z)).removeRecursively();
        makeTable(table(QStringLiteral("2024SO")), standardRecords());
        const QString ziel = table(QStringLiteral("2025SO"));
        const bool fehlt = c.inhalt && QByteArray(c.inhalt) == "-";
        if (!c.inhalt) {
            makeTable(ziel, {});
        } else if (!fehlt) {
            QDir().mkpath(QFileInfo(ziel).absolutePath());
            QFile f(ziel);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.inhalt);
        }
        const QByteArray vorher = readAll(ziel);

        KONFIG_WND w(testsupport::context(), nullptr);
        ASSERT_TRUE(w.SETUP(QStringLiteral("2024SO")));
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        ui->boxes.clear();
        ui->replies = {ui::Reply::No, ui::Reply::No, ui::Reply::No};
        auto* jahr = w.findChild<QDateEdit*>(QStringLiteral("DTP1"));
        jahr->setFocus();
        QTest::keyClick(jahr, Qt::Key_Up);
        const std::string log = ui->log().join('\n').toStdString();

        EXPECT_EQ(ui->boxes.size(), 1u) << log;
        EXPECT_TRUE(ui->shown(QString::fromUtf8(c.titel), QString::fromUtf8(c.text))) << log;
        EXPECT_EQ(QFileInfo::exists(ziel), !fehlt) << "nothing made";
        EXPECT_EQ(readAll(ziel), vorher) << "nothing written";
        EXPECT_FALSE(button(w, "PSHSAVE")->isEnabled());
        EXPECT_EQ(label(w, "TXT101"), ziel);
        w.hide();
    }
}
