// The texts of another program's table as an import takes them in: a note (a memo field of the
// file) is read as a note, so that one that cannot be read as it was written (its block behind
// the end of a cut memo file, lost, cut off) never arrives empty or in part unseen: it is named,
// in the form a row's protocol line names a value in (feldBefund), and holds its record back.
// The DBF import and the table browser's append of another file read through here.
#pragma once

#include <QString>
#include <QStringList>

namespace tables
{

class Db;

class Quelltexte
{
  public:
    // Finds the memo fields of `quelle` once; the table stays the caller's.
    explicit Quelltexte(Db& quelle);

    // The text of the text or memo field `feld` of the current record. `befund` is empty when
    // it was read as written, else it names the note ("Feld NOTIZ: Notiz nicht lesbar (…)"),
    // and the text is what could be read of it.
    QString text(const QString& feld, QString& befund) const;

  private:
    Db& quelle_;
    QStringList notizen_;
};

} // namespace tables
