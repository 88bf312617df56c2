// The candidate list "Prüflinge": every candidate of the table (or of one period and part of the
// current trade area) with the data blocks the user ticked, in the order of name, training
// contract, examination number, or as a ranking by the total points of both parts.
//
// The run reads the candidate table, writes nothing, and builds one print document that goes to
// the target chosen in the print dialog. A note longer than the rest of a page continues on the
// next page; equal totals of the ranking keep their record order.
#pragma once

#include "common/foundation/CancelToken.h"
#include "common/foundation/RunContext.h"
#include "common/foundation/print/PrintSettings.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace edk
{
class AUSGABE;
class PageHeadLogo;
} // namespace edk
namespace tables
{
class Db;
}

namespace edk::printing
{

struct PListeAuftrag {
    enum class Sortierung { Name, Ausbildungsvertrag, Pruefnummer, Rangfolge };
    bool alle = true;            // RDB1 (else RDB2: one period and part)
    QString zeitraum;            // DTP1 + CHK1
    bool teil2 = false;          // CHK2
    bool nurWiederholer = false; // CHK3
    bool gesperrte = false;      // CHK20
    bool kopfJedeSeite = false;  // CHK10
    bool person = true;          // CHK11
    bool firma = true;           // CHK12
    bool pruefung = true;        // CHK13
    bool notiz = false;          // CHK14
    bool escape = false;         // CHK15
    bool folge = false;          // CHK16
    Sortierung sortierung = Sortierung::Name;
    QDate druckdatum; // DTP2
};

struct PListeErgebnis {
    int anzahl = 0;
    bool ausgegeben = false;
    bool abgebrochen = false;
    bool fehler = false;
};

// HOLEDATEN of the window: all-mode (empty period) the physical record count, else the records
// of the period and part in the trade area (only repeaters with `nurWiederholer`).
int prueflingeZaehlen(edk::RunContext& context, const QString& period, bool teil2,
                      bool nurWiederholer, const QString& beruf);

class Prueflingsliste
{
  public:
    // `abbruch` is the cancel request of the window that starts the run (without one the run
    // has its own); the run takes it back at its start and end and stops before its next record
    // once it is raised.
    Prueflingsliste(edk::RunContext& context, QWidget* owner, CancelToken* abbruch = nullptr);
    ~Prueflingsliste();

    PListeErgebnis PSHDRUCK(const PListeAuftrag& auftrag);
    // Called before each record after the pending events (tests cancel through it).
    std::function<void(int)> nachEreignissen;

  private:
    int SEITENEU(bool kopf);
    // A line of an entry: its text at the left margin, wrapped to the page's width, and the text
    // at the right margin of its first line.
    struct Zeile {
        QString text;
        bool fett = false;
        QString rechts;
    };
    void zeile(const QString& text, bool fett);
    std::vector<Zeile> eintragsZeilen(tables::Db& db);
    void eintrag(tables::Db& db);
    int neueSeite();
    struct Rang;
    void rangfolge(std::vector<Rang>& liste);

    edk::RunContext& context_;
    QWidget* owner_;
    CancelToken eigenerAbbruch_;
    CancelToken& abbruch_;
    PListeAuftrag a_;
    PrintSettings ps_;
    Druckseite seite_; // the page being laid out
    std::shared_ptr<AUSGABE> doc_;
    int y_ = 0;
    int schritt_ = 40;
    int fussY_ = 0;
    int breite_ = 0;
    int seitenAnfang_ = 0; // the first line of the page being laid out
    std::unique_ptr<PageHeadLogo> logo_;
};

} // namespace edk::printing
