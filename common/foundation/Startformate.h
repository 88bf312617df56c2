// Start-up steps both programs run the same way: the run-wide formats, the national module, the
// brushes of the fields and the check of the installed version against the installer's entry
// `Setup`. The program-specific wording comes in as a parameter.
#pragma once

#include "common/foundation/RunContext.h"
#include <QBrush>
#include <QColor>
#include <QString>
#include <optional>

class QTranslator;
class QWidget;

namespace edk
{

// The run-wide formats: German number and date formats (decimal comma, thousands point,
// dd.mm.yyyy), and the toolkit's German texts, so that every box from the first one on (the
// login's included) has German buttons. The run's table driver comes from its data path
// (tables::useDataPathDriver).
void setRunWideFormats();
// The national module: the German texts of the toolkit's own dialogs and the German locale.
// False when the German formats could not be set.
bool loadNationalModule();
// Loads the toolkit's German texts ("Ja", "Nein", "Abbrechen", ...) into `translator`; false
// when they are not installed.
bool loadToolkitTexts(QTranslator& translator);
// The toolkit's visual styles: the themed style when on, the classic one when off (setting
// `Visual`).
void setVisualStyle(bool on);
// The brush of editable fields (light yellow).
QBrush eingabePinsel();
// Brushes of the fields: created in the start-up's order, released in the same order. Read-only
// fields take `readOnly` when given, else the toolkit's button colour.
void createBrushes(edk::RunContext& context, std::optional<QColor> readOnly = std::nullopt);
void releaseBrushes(edk::RunContext& context);

// The wording of examdesk's version-mismatch line; certdesk passes its own.
inline const QString kVersionsZeileErfassung = QStringLiteral("Diese Torvex-Programm-Version ");

// GUELTIGEVERSION: true when the setting `Setup` (user's key) names the program's version date
// (both cut to eight characters, "/" removed, read as numbers); otherwise the box
// "Programm-Versionskonflikt !" and false. A missing `Setup` (a workstation whose settings file
// was written by hand, holding only the data path) is the running version: it is stored
// quietly and the check passes. `mismatchLine` begins the line that names the mismatch.
bool GUELTIGEVERSION(edk::RunContext& context, QWidget* oOwner,
                     const QString& mismatchLine = kVersionsZeileErfassung);
// The comparison alone: true when `setup` matches `versionDate`.
bool versionMatches(const QString& versionDate, const QString& setup);

} // namespace edk
