// The result list's check of a Teil-2 candidate's weighting definition: read once per period,
// trade area and regulation; a definition that cannot be read, has no Fachgespräch weight in
// range (or no group weights) or too few lines is told once per run and its candidates are left
// out of the list without a further word (the box has said that none of them is printed). The
// definition is checked before the candidate's points, so a candidate without points under such
// a definition is not named again; the comparison of the candidate's stored weights follows for
// each candidate that is printed.
#include "common/grading/Ergebnis.h"
#include "common/grading/Gruppe.h"
#include "common/grading/Gruppensatz.h"
#include "common/grading/Wichtung.h"
#include "common/grading/Wichtungspruefung.h"
#include "common/grading/Zahl.h"
#include "common/tables/Berufe.h"
#include "examdesk/printing/Ergebnisliste.h"
#include "platform/ui/ui.h"

namespace edk::printing
{

namespace
{
const QString kCrLf = QStringLiteral("\r\n");
} // namespace

bool Ergebnisliste::pruefeTeil2(Tabelle& t)
{
    wiso_ = t.text(QStringLiteral("G4_G")).left(1) == QLatin1String("F");
    const QString vo = t.text(QStringLiteral("VERSION")).trimmed();
    GruppenAbfrage q;
    q.gruppe = QStringLiteral("1");
    q.alle = true;
    q.zeitraum = t.text(QStringLiteral("JAHR_G"));
    q.teil2 = true;
    q.beruf = t.text(QStringLiteral("BERUF"));
    q.vo = vo;
    // The whole definition is the same for every candidate of a period, trade area and
    // regulation: read once per run (a failed read is kept as told, so its box comes once).
    const QString key = q.zeitraum + QLatin1Char('|') + q.beruf + QLatin1Char('|') + vo;
    // A definition told unusable in this run leaves its candidates out without another box.
    if (gemeldet_.count(key))
        return false;
    auto it = definitionen_.find(key);
    if (it == definitionen_.end()) {
        bool abbruch = false;
        Textzeilen gelesen = HOLEGRUPPE(context_, db_, gs_, abbruch, q);
        abbruch_.requestIf(abbruch);
        // The reader has told why there is no definition: once for the run.
        if (abbruch || gelesen.empty()) {
            if (!abbruch)
                gemeldet_.insert(key);
            return false;
        }
        it = definitionen_.emplace(key, std::move(gelesen)).first;
    }
    return pruefeDefinition(t, it->second, key);
}

bool Ergebnisliste::pruefeDefinition(Tabelle& t, const Textzeilen& def, const QString& key)
{
    const QString fg = zelltext(def, 34, 1);
    gewichtFachgespraech_ = toDouble(fg);
    if (!fachgespraechImBereich(gewichtFachgespraech_)) {
        // Told once per definition and run, not once per candidate.
        if (gemeldet_.insert(key).second)
            wichtungMelden(t, def);
        return false;
    }
    aaAnteil_ = (100 - gewichtFachgespraech_) / 100;
    fgAnteil_ = 1 - aaAnteil_;
    if (def.size() < 31) {
        gemeldet_.insert(key);
        context_.ui().information(
            owner_, QStringLiteral("Fehler"),
            t.text(QStringLiteral("NAME")).trimmed() + kCrLf +
                QStringLiteral("die Gruppendefinitionsdatei enthält nicht genug Daten für den "
                               "Zeitraum der Prüfung."));
        return false;
    }
    gewichteTeil2_.clear();
    for (int r = 28; r <= 31; ++r)
        gewichteTeil2_.push_back(roundCommercial(zellwert(def, r, 3), 4));
    if (wiso_)
        gewichteTeil2_[3] = 0;
    return true;
}

void Ergebnisliste::wichtungVergleichen(Tabelle& t)
{
    // The record the run stands on and prints: compared as read, not read a second time.
    const QString diff = WICHTUNGSVERGLEICH(gewichteTeil2_, static_cast<const Satz&>(t), 4);
    if (!diff.isEmpty())
        context_.ui().information(
            owner_, QStringLiteral("Fehler im Wichtungsvergleich"),
            t.text(QStringLiteral("NAME")).trimmed() + kCrLf +
                QStringLiteral("Die Werte der Wichtungen stimmen nicht. Vermutlich wurde die "
                               "Verordnung für diesen Prüfling umgeschaltet.") +
                kCrLf + QStringLiteral("Rechnen und speichern Sie im T2-Dialog neu.") + kCrLf +
                diff);
}

void Ergebnisliste::wichtungMelden(Tabelle& t, const Textzeilen& def)
{
    const QString period = t.text(QStringLiteral("JAHR_G")).trimmed();
    const QString fg = zelltext(def, 34, 1).trimmed();
    if (toDouble(fg) != 0) {
        fachgespraechAusserhalbMelden(context_, owner_, period, fg);
        return;
    }
    // No Fachgespräch weight: the definition was never filled in; name all that it lacks.
    QStringList fehlend{QStringLiteral("Fachgespräch")};
    for (int g = 1; g <= 4; ++g)
        if (zelltext(def, 27 + g, 3).trimmed().isEmpty())
            fehlend << gruppenBezeichnung(g, zelltext(def, 27 + g, 2));
    fehlendeWichtungMelden(
        context_, owner_, period, true,
        tables::berufName(context_, t.text(QStringLiteral("BERUF")).trimmed()), fehlend,
        QStringLiteral("Ohne sie wird für die Prüflinge dieses Zeitraums keine Ergebnisliste "
                       "gedruckt."));
}

} // namespace edk::printing
