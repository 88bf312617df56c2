// Which template file a print run uses: the lookup in VORLAGEN by trade area, part and kind, the
// file test in "Formular/" (any letter case, since data paths come from Windows; the other of
// .DOT/.DOTX is accepted), and the start document of a run.
//
// A stored file name is only ever looked up inside "Formular/": a name that would lead out of
// it counts as missing.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace edk
{
class RunContext;
}

namespace edk::certdesk
{

struct VorlagenAnfrage {
    QString datenpfad;      // with trailing '/'
    QString beruf;          // the setting Beruf, "1".."8"
    QStringList berufe;     // trade-area names, entry n-1 for code n
    bool teil2 = false;     // LGP_
    bool bestanden = false; // LBESTANDEN_
};

// The file in "Formular/" named `name`: the exact name first, else the only entry whose name
// equals it without regard to case. Empty when there is none or the name leaves the folder.
QString formularDatei(const QString& datenpfad, const QString& name);

// VORLAGEN of the main window: the template's file name for certificates (`zeugnis`) or
// minutes, or "" after exactly one box telling why.
QString VORLAGEN(edk::RunContext& context, QWidget* owner, const VorlagenAnfrage& a, bool zeugnis);

// The start document: "Formular/Start.dot" (+ "m" with DOCX output, in any letter case) when
// "Druck Vorlage" is ticked, else "".
QString startDokument(const QString& datenpfad, bool druckVorlage, bool docx);

} // namespace edk::certdesk
