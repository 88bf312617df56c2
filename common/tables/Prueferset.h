// Examiner sets: fixed teams of examiners joined under a set key, kept in the field SET of the
// examiner table as keys joined by "|". Keys match as whole keys and with exact case.
#pragma once

#include <QString>
#include <QStringList>
#include <array>

namespace edk
{
class RunContext;
}

namespace tables
{

// Three rows {name, group, search pattern "|key|"}; rows without an examiner are three empty texts.
using SetPruefer = std::array<std::array<QString, 3>, 3>;

// The first three examiners (in record order) carrying the key.
SetPruefer PRUEFERSET(edk::RunContext& context, const QString& key);
// Every set key in use, each once, in order of first appearance.
QStringList HOLEPRSET(edk::RunContext& context);

} // namespace tables
