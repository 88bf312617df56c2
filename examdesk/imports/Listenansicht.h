// Small helpers the import windows share for their report lists and value texts: the rows a
// list has selected, selecting rows from a model's flags, and the white value fields.
#pragma once

#include <QString>
#include <initializer_list>
#include <vector>

class QLabel;
class QTreeWidget;
class QWidget;

namespace edk::imports
{

// One flag per row (`n` rows): selected or not.
std::vector<bool> gewaehlteZeilen(const QTreeWidget* lv, size_t n);
// Selects exactly the rows whose flag is set, without selection signals.
void waehleZeilen(QTreeWidget* lv, const std::vector<bool>& flags);
// The white background of value texts and read-only fields.
void weissHinterlegen(std::initializer_list<QWidget*> felder);
// Puts each text into its label, in order.
void setzeTexte(std::initializer_list<QLabel*> labels, std::initializer_list<QString> texte);

} // namespace edk::imports
