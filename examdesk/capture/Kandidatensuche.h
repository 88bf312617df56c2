// The typed search of a capture window in the open candidate table: by exam number in the
// window's period or by the beginning of the name, with the pick list when several records
// match. Teil 1 and Teil 2 search the same way on their own period, number and lock fields.
#pragma once

#include "common/foundation/dialogs/AUSWAHL_WND.h"
#include "common/tables/Ordnungssuche.h"
#include "examdesk/capture/Steuerzustand.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace tables
{
class Db;
}

namespace edk
{
class RunContext;
}

namespace edk
{

// The name (SLE1) and number (SLE2) fields as the load of the candidate on display filled them.
// A search that loads nobody puts them back, so that the fields always name the candidate whose
// record a save writes, whatever was typed for the search.
class Suchkopf
{
  public:
    void merken(const Steuerzustand& z)
    {
        name_ = z.text(QStringLiteral("SLE1"));
        nummer_ = z.text(QStringLiteral("SLE2"));
    }
    void zeigen(Steuerzustand& z) const
    {
        z.setText(QStringLiteral("SLE1"), name_);
        z.setText(QStringLiteral("SLE2"), nummer_);
    }
    const QString& name() const { return name_; }

  private:
    QString name_, nummer_;
};

// The fields a search reads: the period, the exam number and the "record locked" flag; and the
// order of period + exam number.
struct Suchfelder {
    const char* jahr;
    const char* pnr;
    const char* gesperrt;
    const char* nummernIndex;
};
inline constexpr Suchfelder kSucheTeil1{"JAHR", "PNR", "ZU1", "INNR"};
inline constexpr Suchfelder kSucheTeil2{"JAHR_G", "PNR_G", "ZU2", "INNRG2"};
// The orders a search of part `f` attaches to `db` (its number order and INNAME).
tables::Ordnungen suchOrdnungen(const RunContext& context, tables::Db& db, const Suchfelder& f);

// The list selection; returns the chosen record number (the last row's when closed).
using Auswahl = std::function<QString(const QList<AuswahlSpalte>&, const QList<QStringList>&,
                                      const QString& hint)>;

// The pick list AUSWAHL_WND, modal over `owner`.
Auswahl auswahlFenster(RunContext& context, QWidget* owner);

// Searches `db` through `orders` (f.nummernIndex: period + number, INNAME: name key) by number
// when `nummer` is not empty, else by the beginning of `name` among the records of `period`.
// Returns the record number found or chosen; 0 when nothing matched (the "Suche" box has been
// shown) and when the order is missing or cannot be read (the box names its file instead).
int sucheKandidat(RunContext& context, QWidget* owner, tables::Db& db,
                  const tables::Ordnungen& orders, const Suchfelder& f, const QString& period,
                  const QString& name, const QString& nummer, const Auswahl& auswahl);

// The number of task-table files of part `teil` ("1" or "2") in the folder of period `jahr`
// whose names end in "_" + `key` + ".TAB" (the name key of one candidate; tables::isTaskTableOf,
// either separator); 0 when `jahr` is no valid period (it then names no folder).
int aufgabentabellenZahl(RunContext& context, const QString& teil, const QString& jahr,
                         const QString& key);

} // namespace edk
