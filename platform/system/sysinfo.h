// Information about the running system and the user, and the tone.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace sys
{

// The name under which the current user is known to the network (the login name); empty when
// it cannot be found.
QString networkUserName();
// Free physical memory in bytes (memory available without swapping); -1 when unknown.
qint64 freeMemoryBytes();
// Total physical memory in bytes; -1 when unknown.
qint64 totalMemoryBytes();
// A line naming the operating system and its version, e.g. "Debian GNU/Linux 12 (bookworm),
// Kernel 6.1.0".
QString osVersionText();
// The number after `label` (e.g. "MemTotal:") in a /proc file of "label value kB" lines; empty
// when the file cannot be read, the label is missing or no number follows it.
std::optional<qint64> procFieldKb(const QString& file, const QByteArray& label);
// A tone of `hz` for `ms` milliseconds, through the user-interface layer (tests record it).
void tone(int hz, int ms);

} // namespace sys
