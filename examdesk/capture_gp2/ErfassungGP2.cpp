// The part-2 capture window's model: set-up, loading by record number, save, recomputation and
// the call-backs of the area pages.
#include "examdesk/capture_gp2/ErfassungGP2.h"

#include "common/foundation/Funktionen_Diverse.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/grading/Gruppensatz.h"
#include "common/tables/Tabellen_Kontext.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "examdesk/capture_gp1/ErfassungGP1.h"
#include "examdesk/capture_gp1/Satzsicht.h"
#include "examdesk/capture_gp2/LadenGP2.h"
#include "examdesk/capture_gp2/SpeichernGP2.h"
#include "platform/ui/ui.h"

namespace edk::gp2
{

ErfassungGP2::ErfassungGP2(Gp2Dienste dienste) : d_(std::move(dienste))
{
    if (!d_.bereichsquelle)
        d_.bereichsquelle = bereichsquelleAusTabellen(d_.besitzer);
    for (int a = 1; a <= 4; ++a)
        seiten_[static_cast<size_t>(a - 1)] =
            std::make_unique<Bereichsseite>(a, *this, d_.bereichsquelle);
    z_.setAktiv(QStringLiteral("PSHSAVE"), false);
    z_.setAktiv(QStringLiteral("PSHWERT"), false);
}

ErfassungGP2::~ErfassungGP2() = default;

bool ErfassungGP2::SETUP(const QString& period)
{
    period_ = period;
    z_.setText(QStringLiteral("TXT100"), gp1::zeitraumText(period));
    bool ok = true;
    for (int a = 1; a <= 4; ++a) {
        const bool bereit = seite(a).SETUP(a, period);
        if (a == 1)
            ok = bereit && !ABBRUCH_ANGEFORDERT;
    }
    return ok;
}

void ErfassungGP2::laden(int recno)
{
    if (EINGABE_GEAENDERT && nrecno_ > 0 &&
        ui::askYesNo(d_.besitzer, QStringLiteral("Anfrage"),
                     QStringLiteral("Sie haben Daten erfasst bzw. geändert !") + kCrLf + kCrLf +
                         QStringLiteral("Möchten Sie die Daten vor der Wahl eines anderen "
                                        "Prüflings speichern ?"))) {
        // A save that stored nothing keeps the input and the candidate shown.
        if (!PSHSAVE(false))
            return;
    }
    lturn_ = true;
    ABBRUCH_ANGEFORDERT = false;
    panel_.zuruecksetzen();
    if (!tables::OPENDB(QStringLiteral("PRUEFUNG"))) {
        lturn_ = false;
        return;
    }
    tables::Db& db = *tables::SERVER_PRUEFUNG;
    auto schliessen = [this]() {
        tables::SERVER_PRUEFUNG->close();
        tables::SERVER_PRUEFUNG.reset();
        lturn_ = false;
    };
    if (recno <= 0 || !db.goTo(static_cast<uint32_t>(recno)) || db.deleted()) {
        schliessen();
        return;
    }
    const gp1::DbSatz satz(db);
    if (gp1::fachbereichAbgelehnt(d_.besitzer, satz.text(QStringLiteral("BERUF")).trimmed())) {
        // Refused: no candidate counts as loaded, so no save writes the pages into this record.
        nrecno_ = 0;
        z_.setAktiv(QStringLiteral("PSHSAVE"), false);
        EINGABE_GEAENDERT = false;
        schliessen();
        return;
    }
    nrecno_ = recno;
    panel_.lwiso = wisoBefreit(satz);
    cneu_ = satz.text(QStringLiteral("VERSION")).trimmed();
    panel_.cneu = cneu_;
    z_.setText(QStringLiteral("TXT122"), verordnungsDatum(cneu_));
    z_.setText(QStringLiteral("TXT25"), QString::number(recno));
    z_.setText(QStringLiteral("SLE2"), satz.text(QStringLiteral("PNR_G")).trimmed());
    z_.setText(QStringLiteral("SLE1"), satz.text(QStringLiteral("NAME")).trimmed());
    z_.setText(QStringLiteral("TXT27"), anrechnungT1(satz.text(QStringLiteral("PP")), panel_.lwiso));
    z_.setText(QStringLiteral("TXT28"), QString());
    for (int i = 1; i <= 3; ++i)
        z_.setText(QStringLiteral("CBEX%1").arg(i),
                   satz.text(QStringLiteral("P%1_G").arg(i)).trimmed());
    ereignisse();
    cwh_ = satz.text(QStringLiteral("G5_G")).left(4);
    for (int a = 1; a <= 4; ++a) {
        if (cwh_.mid(a - 1, 1) == QLatin1String("1"))
            seite(a).UPWHOLER(satz);
        else
            seite(a).UPDATE(satz);
    }
    // The sums stored for print and export must be what the pages show.
    const QString ggw = satz.text(QStringLiteral("GGW_G"));
    if (cwh_.trimmed().isEmpty() && !ggw.trimmed().isEmpty() &&
        ggw.leftJustified(105, QLatin1Char(' ')) !=
            gewsummenDerSeiten({&seite(1), &seite(2), &seite(3), &seite(4)})) {
        ui::information(d_.besitzer, QStringLiteral("Hinweis"),
                        QStringLiteral("Die gespeicherten Daten für den Druck und Export über "
                                       "die Schnittstellen") +
                            kCrLf +
                            QStringLiteral("stimmen nicht mit den angezeigten Daten der TABs "
                                           "überein.") +
                            kCrLf + QStringLiteral("Bitte überschreiben Sie ein Feld und "
                                                   "speichern erneut."));
    }
    const bool ohneT1 = satz.text(QStringLiteral("PP")).trimmed().isEmpty();
    schliessen();
    if (ohneT1 && d_.gp1Wert) {
        // The dialog writes through its own table object after the load has closed its own.
        const QString t1 = formatPlain(settings().WichtungT1);
        if (ui::askYesNo(d_.besitzer, QStringLiteral("Wichtiger Hinweis"),
                         QStringLiteral("Für den Prüfling wurden bisher keine Daten zur GP1 "
                                        "erfasst !") +
                             kCrLf + QStringLiteral("Möchten Sie das ") + t1 +
                             QStringLiteral("% Ergebnis der GP1 manuell eintragen, ohne die "
                                            "Einzeldaten zu erfassen ?"))) {
            d_.gp1Wert(recno);
            if (tables::OPENDB(QStringLiteral("PRUEFUNG"))) {
                if (tables::SERVER_PRUEFUNG->goTo(static_cast<uint32_t>(recno)))
                    z_.setText(QStringLiteral("TXT27"),
                               anrechnungT1(tables::SERVER_PRUEFUNG->str(QStringLiteral("PP")),
                                            panel_.lwiso, false));
                tables::SERVER_PRUEFUNG->close();
                tables::SERVER_PRUEFUNG.reset();
            }
            PSHRECHNE(false);
        }
    }
    pruefer_.SETCB(true);
    z_.setAktiv(QStringLiteral("PSHSAVE"), false);
    EINGABE_GEAENDERT = false;
}

bool ErfassungGP2::PSHSAVE(bool reload)
{
    z_.setAktiv(QStringLiteral("PSHSAVE"), false);
    if (pruefer_.PRUEFCBEX() || nrecno_ <= 0)
        return false;
    const std::array<const Bereichsseite*, 4> s{&seite(1), &seite(2), &seite(3), &seite(4)};
    const Speicherung r = speichernGP2(d_.besitzer, nrecno_, [&](const Satz& stored) {
        return satzGP2(stored, s, z_, panel_.lwiso, d_.besitzer);
    });
    if (r == Speicherung::Abgeschlossen) {
        if (reload)
            laden(nrecno_);
        return false;
    }
    if (r != Speicherung::Geschrieben) {
        // Nothing stored: the input, its flag and the button stay.
        z_.setAktiv(QStringLiteral("PSHSAVE"), true);
        return false;
    }
    if (d_.hinweis)
        d_.hinweis(QStringLiteral("Speichern"),
                   QStringLiteral("Geänderte Daten wurden gespeichert !"));
    EINGABE_GEAENDERT = false;
    DATEN_GEAENDERT = true;
    if (reload)
        laden(nrecno_);
    return true;
}

bool ErfassungGP2::PSHCANCEL()
{
    if (gp1::ungespeichertGewarnt(d_.besitzer, nrecno_, pruefer_, z_))
        return false;
    return true;
}

void ErfassungGP2::CLEARALL(bool enable)
{
    for (int a = 1; a <= 4; ++a)
        seite(a).CLEARGRP(enable);
    panel_.zuruecksetzen();
}

void ErfassungGP2::PSHRECHNE(bool beep)
{
    const bool vorher = EINGABE_GEAENDERT;
    // The exemption state the WiSo page shows is the one the credit and the save use.
    panel_.lwiso = seite(4).z().haken(QStringLiteral("CHK2"));
    EINGABE_GEAENDERT = true;
    for (int a = 1; a <= 4; ++a)
        if (!seite(a).uebernommen())
            seite(a).RECHNENEU(true);
    EINGABE_GEAENDERT = vorher;
    if (beep)
        ui::current().tone(800, 100);
}

bool ErfassungGP2::bereich1Vollstaendig() const
{
    const Bereichsseite& s = *seiten_[0];
    if (s.uebernommen())
        return true;
    for (int n = 1; n <= 3 * s.zeilen() && n <= 15; ++n)
        if (s.z().text(Bereichsseite::feld(n)).trimmed().isEmpty())
            return false;
    for (int n = 16; n <= 18; ++n)
        if (s.z().text(Bereichsseite::feld(n)).trimmed().isEmpty())
            return false;
    return true;
}

void ErfassungGP2::DISPLAYTEXT(int area, const QString& text)
{
    z_.setText(QStringLiteral("BEREICH%1").arg(area), text);
}

void ErfassungGP2::ENABLERECHNE()
{
    z_.setAktiv(QStringLiteral("PSHRECHNE"), true);
}

void ErfassungGP2::SETTABIMAGE(int page, int image)
{
    z_.setText(QStringLiteral("TABBILD%1").arg(page), QString::number(image));
}

void ErfassungGP2::ereignisse()
{
    if (d_.ereignisse)
        d_.ereignisse();
}

void ErfassungGP2::TABOK(bool ok, int index)
{
    if (index >= 1 && index <= 7)
        panel_.tabok[static_cast<size_t>(index - 1)] = ok;
}

QString ErfassungGP2::VERORDNUNG() const
{
    return cneu_.isEmpty() ? QStringLiteral("VO2021") : cneu_;
}

} // namespace edk::gp2
